// The portable functions stay within one unit in the last place of the C library's, which is
// itself within about half an ulp of the exact value.
#include "elementary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

namespace orlenna {
namespace {

int64_t ulpDistance(double a, double b) {
  if (a == b) return 0;
  int64_t x = std::bit_cast<int64_t>(a), y = std::bit_cast<int64_t>(b);
  if (x < 0) x = INT64_MIN - x;
  if (y < 0) y = INT64_MIN - y;
  return x > y ? x - y : y - x;
}

struct Sweep {
  const char* name;
  std::function<double(double)> ours, reference;
  double from, to;
};

TEST(Elementary, WithinOneUlpOfTheCLibrary) {
  const Sweep sweeps[] = {
      {"ln", portable::ln, [](double x) { return std::log(x); }, 1e-300, 1e300},
      {"ln near 1", portable::ln, [](double x) { return std::log(x); }, 0.5, 2},
      {"exp", portable::exp, [](double x) { return std::exp(x); }, -700, 700},
      {"sin", portable::sin, [](double x) { return std::sin(x); }, -20, 20},
      {"cos", portable::cos, [](double x) { return std::cos(x); }, -20, 20},
      {"pow 1.2", [](double x) { return portable::pow(x, 1.2); }, [](double x) { return std::pow(x, 1.2); }, 0, 1},
      {"pow of 2", [](double y) { return portable::pow(2, y); }, [](double y) { return std::pow(2.0, y); }, -30, 30},
  };
  for (const Sweep& s : sweeps) {
    const bool geometric = s.from > 0 && s.to / s.from > 1e6;
    for (int i = 0; i <= 100000; ++i) {
      const double u = i / 100000.0;
      const double x = geometric ? s.from * std::pow(s.to / s.from, u) : s.from + (s.to - s.from) * u;
      ASSERT_LE(ulpDistance(s.ours(x), s.reference(x)), 1) << s.name << " at " << x;
    }
  }
}

TEST(Elementary, ExactValuesAndSpecialCases) {
  EXPECT_EQ(portable::ln(1), 0.0);
  EXPECT_EQ(portable::ln(2), 0.6931471805599453);
  EXPECT_EQ(portable::ln(0), -INFINITY);
  EXPECT_TRUE(std::isnan(portable::ln(-1)));
  EXPECT_EQ(portable::exp(0), 1.0);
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
