// The portable functions stay within one unit in the last place of the exact value.
#include "elementary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orlenna {
namespace {

// Error in units of the last place of the double nearest to the exact value, measured
// against the C library's extended-precision functions (64-bit mantissa).
double ulpError(double ours, long double exact) {
  const double nearest = static_cast<double>(exact);
  // The unit is the gap to the next double away from zero; at a power of two that is the wider of
  // the two neighbouring gaps.
  const double ulp = std::nextafter(std::fabs(nearest), INFINITY) - std::fabs(nearest);
  // The difference is taken in extended precision against the unrounded value, because rounding it
  // to a double first could hide up to half a unit of error.
  return static_cast<double>(std::fabs(static_cast<long double>(ours) - exact) / ulp);
}

struct Sweep {
  const char* name;
  std::function<double(double)> ours;
  std::function<long double(long double)> exact;
  double from, to;
};

TEST(Elementary, WithinOneUlpOfTheExactValue) {
  // ln is swept again around 1, where its result passes through zero and a tiny absolute error
  // spans many units. The exp range ends at 700 because doubles overflow just below 710.
  const Sweep sweeps[] = {
      {"ln", portable::ln, [](long double x) { return std::log(x); }, 1e-300, 1e300},
      {"ln near 1", portable::ln, [](long double x) { return std::log(x); }, 0.5, 2},
      {"exp", portable::exp, [](long double x) { return std::exp(x); }, -700, 700},
      {"sin", portable::sin, [](long double x) { return std::sin(x); }, -20, 20},
      {"cos", portable::cos, [](long double x) { return std::cos(x); }, -20, 20},
      {"pow 1.2", [](double x) { return portable::pow(x, 1.2); }, [](long double x) { return std::pow(x, static_cast<long double>(1.2)); }, 1e-6, 1},
      {"pow of 2", [](double y) { return portable::pow(2, y); }, [](long double y) { return std::pow(2.0L, y); }, -30, 30},
  };
  for (const Sweep& s : sweeps) {
    const bool geometric = s.from > 0 && s.to / s.from > 1e5;
    double worst = 0, worstAt = 0;
    for (int i = 0; i <= 100000; ++i) {
      const double u = i / 100000.0;
      const double x = geometric ? s.from * std::pow(s.to / s.from, u) : s.from + (s.to - s.from) * u;
      const long double exact = s.exact(x);
      // At zero the unit would be the smallest subnormal and the ratio meaningless; sin reaches
      // this at its midpoint, x = 0.
      if (exact == 0) continue;
      const double e = ulpError(s.ours(x), exact);
      if (e > worst) {
        worst = e;
        worstAt = x;
      }
    }
    // A limit of 1 allows either double next to the exact value, whereas correct rounding would
    // need 0.5.
    EXPECT_LE(worst, 1.0) << s.name << " worst at " << worstAt;
  }
}

TEST(Elementary, ExactValuesAndSpecialCases) {
  EXPECT_EQ(portable::ln(1), 0.0);
  EXPECT_EQ(portable::ln(2), 0.6931471805599453);
  EXPECT_EQ(portable::ln(0), -INFINITY);
  EXPECT_TRUE(std::isnan(portable::ln(-1)));
  EXPECT_EQ(portable::exp(0), 1.0);
  // The true value, near 1e-434, is below the smallest subnormal, so the result must be a plain
  // zero.
  EXPECT_EQ(portable::exp(-1000), 0.0);
  EXPECT_EQ(portable::cos(0), 1.0);
  EXPECT_EQ(portable::sin(0), 0.0);
  EXPECT_EQ(portable::pow(0, 1.2), 0.0);
  EXPECT_EQ(portable::pow(1, 1.2), 1.0);
  EXPECT_EQ(portable::pow(2, 10), 1024.0);
  EXPECT_TRUE(std::isnan(portable::sin(1e300)));  // outside the reducible range, by design
}

}  // namespace
}  // namespace orlenna
