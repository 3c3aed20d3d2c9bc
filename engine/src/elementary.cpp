// The algorithms and coefficients below are those of fdlibm, which carries this notice:
// ====================================================
// Copyright (C) 1993, 2004 by Sun Microsystems, Inc. All rights reserved.
//
// Developed at SunSoft, a Sun Microsystems, Inc. business.
// Permission to use, copy, modify, and distribute this
// software is freely granted, provided that this notice
// is preserved.
// ====================================================
#include "elementary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orlenna::portable {
namespace {

// IEEE words: fdlibm reasons about the upper 32 bits (sign, exponent, top of the mantissa).
int32_t highWord(double x) { return static_cast<int32_t>(std::bit_cast<uint64_t>(x) >> 32); }
uint32_t lowWord(double x) { return static_cast<uint32_t>(std::bit_cast<uint64_t>(x)); }
double fromWords(uint32_t hi, uint32_t lo) {
  return std::bit_cast<double>((static_cast<uint64_t>(hi) << 32) | lo);
}
double withHighWord(double x, int32_t hi) { return fromWords(static_cast<uint32_t>(hi), lowWord(x)); }
// With `lo` = 0 at most 21 significant bits remain, so the product of two such values is exact in
// a double. ln and exp do not need this, but pow builds its two-piece arithmetic on it.
double withLowWord(double x, uint32_t lo) { return fromWords(static_cast<uint32_t>(highWord(x)), lo); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ln 2 split so that k * LN2_HI is exact for |k| < 2000.
constexpr double LN2_HI = 6.93147180369123816490e-01;  // 3fe62e42 fee00000
constexpr double LN2_LO = 1.90821492927058770002e-10;  // 3dea39ef 35793c76
constexpr double TWO54 = 1.80143985094819840000e+16;

// exp: Remez polynomial for r (e^r + 1) / (e^r - 1) on [0, ln2 / 2].
constexpr double EXP_P1 = 1.66666666666666019037e-01;
constexpr double EXP_P2 = -2.77777777770155933842e-03;
constexpr double EXP_P3 = 6.61375632143793436117e-05;
constexpr double EXP_P4 = -1.65339022054652515390e-06;
constexpr double EXP_P5 = 4.13813679705723846039e-08;

// Polynomial on [-pi/4, pi/4] for sin(x)/x - 1 and cos(x) - 1 + x^2/2.
double kernelSin(double x, double y, bool hasTail) {
  constexpr double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
                   S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
                   S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  double z = x * x;
  double w = z * z;
  double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  double v = z * x;
  // The tail y is the part of the reduced argument that did not fit into x; without one the
  // shorter formula does.
  if (!hasTail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double kernelCos(double x, double y) {
  constexpr double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
                   C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
                   C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  double z = x * x;
  double w = z * z;
  double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  double hz = 0.5 * z;
  // 1 - hz rounds; (1 - w) - hz below recovers what was lost, and x * y corrects for the tail,
  // since cos(x + y) is close to cos x - x y.
  w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

// x = n * pi/2 + (y0 + y1) with |y0 + y1| <= pi/4, for |x| < 2^20 * pi/2. Pi/2 comes in
// three 33-bit pieces, used as far as cancellation demands.
int reducePiOver2(double x, double& y0, double& y1) {
  constexpr double INV_PIO2 = 6.36619772367581382433e-01;
  constexpr double PIO2_1 = 1.57079632673412561417e+00, PIO2_1T = 6.07710050650619224932e-11;
  constexpr double PIO2_2 = 6.07710050630396597660e-11, PIO2_2T = 2.02226624879595063154e-21;
  constexpr double PIO2_3 = 2.02226624871116645580e-21, PIO2_3T = 8.47842766036889956997e-32;
  constexpr double ROUNDER = 0x1.8p52;  // adding and subtracting it rounds to an integer
  // fn is the nearest whole number of quarter turns: x = 3 gives 1.91, so n = 2 and the remainder
  // is 3 - pi, about -0.14. This needs round-to-nearest mode and a compiler that does not simplify
  // the pair of operations away.
  double fn = x * INV_PIO2 + ROUNDER;
  fn = fn - ROUNDER;
  int n = static_cast<int>(fn);
  double r = x - fn * PIO2_1;
  double w = fn * PIO2_1T;
  // Comparing the exponents of x and y0 tells how many leading bits the subtraction cancelled.
  int32_t j = (highWord(x) & 0x7fffffff) >> 20;
  y0 = r - w;
  int32_t i = j - ((highWord(y0) >> 20) & 0x7ff);
  // More than 16 bits cancelled: the first piece of pi/2 is too short, so the remainder is taken
  // again with the second.
  if (i > 16) {
    double t = r;
    w = fn * PIO2_2;
    r = t - w;
    w = fn * PIO2_2T - ((t - r) - w);
    y0 = r - w;
    i = j - ((highWord(y0) >> 20) & 0x7ff);
    // More than 49 bits cancelled, as happens very close to a multiple of pi/2: the third piece is
    // needed too.
    if (i > 49) {
      t = r;
      w = fn * PIO2_3;
      r = t - w;
      w = fn * PIO2_3T - ((t - r) - w);
      y0 = r - w;
    }
  }
  // y1 keeps what rounding dropped from y0; the kernels take it as their tail.
  y1 = (r - y0) - w;
  return n;
}

constexpr int32_t PIO4_HIGH = 0x3fe921fb;          // |x| <= pi/4 needs no reduction
constexpr int32_t REDUCIBLE_HIGH = 0x413921fb;     // 2^20 * pi/2

}  // namespace

// Splits x into 2^k * m with m near 1, then adds k ln 2 to ln m. With f = m - 1 and s = f / (2 +
// f), ln m is a series in odd powers of s, which converges fast. For x = 10, k = 3, m = 1.25, f =
// 0.25 and s is about 0.111.
double ln(double x) {
  constexpr double Lg1 = 6.666666666666735130e-01, Lg2 = 3.999999999940941908e-01,
                   Lg3 = 2.857142874366239149e-01, Lg4 = 2.222219843214978396e-01,
                   Lg5 = 1.818357216161805012e-01, Lg6 = 1.531383769920937332e-01,
                   Lg7 = 1.479819860511658591e-01;
  int32_t hx = highWord(x);
  uint32_t lx = lowWord(x);
  int32_t k = 0;
  if (hx < 0x00100000) {  // zero, negative or subnormal
    if (((hx & 0x7fffffff) | static_cast<int32_t>(lx)) == 0) return -kInf;
    if (hx < 0) return kNaN;
    // A subnormal has no implicit leading bit, so it is scaled by 2^54 into the normal range and k
    // takes the 54 back.
    k -= 54;
    x *= TWO54;
    hx = highWord(x);
  }
  // Infinity comes back as infinity and NaN as NaN.
  if (hx >= 0x7ff00000) return x + x;
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  // The addition carries into bit 20 when the mantissa is about sqrt(2) or more; x is then halved
  // and k raised by one. So 3 = 1.5 * 2 becomes 0.75 * 4, with k = 2.
  int32_t i = (hx + 0x95f64) & 0x100000;
  x = withHighWord(x, hx | (i ^ 0x3ff00000));  // x or x/2 into [sqrt(2)/2, sqrt(2)]
  k += (i >> 20);
  double f = x - 1.0;
  // Adding 2 wraps the mantissas just below a power of two round to 0 and 1, while a mantissa of 0
  // becomes 2, so one test covers both sides of f = 0.
  if ((0x000fffff & (2 + hx)) < 3) {  // |f| < 2^-20
    if (f == 0.0) {
      if (k == 0) return 0.0;
      double dk = k;
      return dk * LN2_HI + dk * LN2_LO;
    }
    double R = f * f * (0.5 - 0.33333333333333333 * f);
    if (k == 0) return f - R;
    double dk = k;
    return dk * LN2_HI - ((R - dk * LN2_LO) - f);
  }
  double s = f / (2.0 + f);
  double dk = k;
  double z = s * s;
  i = hx - 0x6147a;
  double w = z * z;
  int32_t j = 0x6b851 - hx;
  double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  // The OR is positive only when neither i nor j is negative, which is a mantissa between about
  // 1.38 and 1.42. There f * f / 2 is split off to keep the rounding error small.
  i |= j;
  double R = t2 + t1;
  if (i > 0) {
    double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    // dk * LN2_HI is exact and the largest term, so the small corrections are summed among
    // themselves before they meet it.
    return dk * LN2_HI - ((hfsq - (s * (hfsq + R) + dk * LN2_LO)) - f);
  }
  if (k == 0) return f - s * (f - R);
  return dk * LN2_HI - ((s * (f - R) - dk * LN2_LO) - f);
}

// Writes x as k ln 2 + r with |r| at most about ln 2 / 2, approximates e^r by a rational function
// and scales by 2^k. For x = 1, k = 1 and r is about 0.307; e^r is about 1.359, and doubling it
// gives 2.718.
double exp(double x) {
  constexpr double O_THRESHOLD = 7.09782712893383973096e+02;
  constexpr double U_THRESHOLD = -7.45133219101941108420e+02;
  constexpr double INV_LN2 = 1.44269504088896338700e+00;
  constexpr double TWOM1000 = 9.33263618503218878990e-302;
  int32_t hx = highWord(x);
  int xsb = (hx >> 31) & 1;
  hx &= 0x7fffffff;
  if (hx >= 0x40862E42) {  // |x| >= 709.78, or not finite
    if (hx >= 0x7ff00000) {
      // NaN stays NaN; the next line gives infinity for +infinity and 0 for -infinity.
      if (((hx & 0xfffff) | static_cast<int32_t>(lowWord(x))) != 0) return x + x;
      return xsb == 0 ? x : 0.0;
    }
    if (x > O_THRESHOLD) return kInf;
    if (x < U_THRESHOLD) return 0.0;
  }
  double hi = 0.0, lo = 0.0;
  int32_t k = 0;
  if (hx > 0x3fd62e42) {  // |x| > ln2 / 2: x = k ln2 + r
    // Below 1.5 ln 2 in magnitude k can only be 1 or -1, so no multiplication is needed.
    if (hx < 0x3FF0A2B2) {
      hi = xsb == 0 ? x - LN2_HI : x + LN2_HI;
      lo = xsb == 0 ? LN2_LO : -LN2_LO;
      k = 1 - xsb - xsb;
    } else {
      // Adding half with the sign of x before truncating rounds to the nearest integer: x = 10
      // gives 14.43 + 0.5, so k = 14.
      k = static_cast<int32_t>(INV_LN2 * x + (xsb == 0 ? 0.5 : -0.5));
      double t = k;
      hi = x - t * LN2_HI;
      lo = t * LN2_LO;
    }
    // r rounded to one double; hi and lo are kept because the final formula uses them to win back
    // the lost bits.
    x = hi - lo;
  } else if (hx < 0x3e300000) {  // |x| < 2^-28
    return 1.0 + x;
  }
  double t = x * x;
  // 2^k is built directly in the exponent field. Below -1021 the result may be subnormal, so the
  // exponent is raised by 1000 here and the last line of the function multiplies by 2^-1000.
  double twopk = k >= -1021 ? fromWords(static_cast<uint32_t>(0x3ff00000 + (k << 20)), 0)
                            : fromWords(static_cast<uint32_t>(0x3ff00000 + ((k + 1000) << 20)), 0);
  double c = x - t * (EXP_P1 + t * (EXP_P2 + t * (EXP_P3 + t * (EXP_P4 + t * EXP_P5))));
  if (k == 0) return 1.0 - ((x * c) / (c - 2.0) - x);
  double y = 1.0 - ((lo - (x * c) / (2.0 - c)) - hi);
  if (k >= -1021) {
    // 2^1024 is not a finite double and twopk would be infinity here, yet y * 2^1024 can still be
    // finite, so the scaling is done in two steps.
    if (k == 1024) return y * 2.0 * 0x1p1023;
    return y * twopk;
  }
  return y * twopk * TWOM1000;
}

double sin(double x) {
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= PIO4_HIGH) {
    if (ix < 0x3e500000) return x;  // sin x = x to the last bit
    return kernelSin(x, 0.0, false);
  }
  // Infinities and NaN have larger high words still, so they end here too.
  if (ix >= REDUCIBLE_HIGH) return kNaN;
  double y0, y1;
  // The low two bits of n name the quadrant, for negative n as well: n = -1 gives 3, and sin(r -
  // pi/2) is -cos r.
  switch (reducePiOver2(x, y0, y1) & 3) {
    case 0: return kernelSin(y0, y1, true);
    case 1: return kernelCos(y0, y1);
    case 2: return -kernelSin(y0, y1, true);
    default: return -kernelCos(y0, y1);
  }
}

double cos(double x) {
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= PIO4_HIGH) {
    if (ix < 0x3e46a09e) return 1.0;  // cos x = 1 to the last bit
    return kernelCos(x, 0.0);
  }
  if (ix >= REDUCIBLE_HIGH) return kNaN;
  double y0, y1;
  // The same quadrants shifted by a quarter turn: n = 1 gives cos(r + pi/2) = -sin r.
  switch (reducePiOver2(x, y0, y1) & 3) {
    case 0: return kernelCos(y0, y1);
    case 1: return -kernelSin(y0, y1, true);
    case 2: return -kernelCos(y0, y1);
    default: return kernelSin(y0, y1, true);
  }
}

// x^y = 2^(y log2 x): log2 x is carried in two pieces with about 80 bits, the product with y
// split the same way, then 2^(integer + fraction) is formed as exp of the fraction.
double pow(double x, double y) {
  constexpr double BP[] = {1.0, 1.5};
  // log2 of each entry of BP, as a high and a low part.
  constexpr double DP_H[] = {0.0, 5.84962487220764160156e-01};
  constexpr double DP_L[] = {0.0, 1.35003920212974897128e-08};
  constexpr double TWO53 = 9007199254740992.0;
  constexpr double L1 = 5.99999999999994648725e-01, L2 = 4.28571428578550184252e-01,
                   L3 = 3.33333329818377432918e-01, L4 = 2.72728123808534006489e-01,
                   L5 = 2.30660745775561754067e-01, L6 = 2.06975017800338417784e-01;
  constexpr double LG2 = 6.93147180559945286227e-01;
  constexpr double LG2_H = 6.93147182464599609375e-01;
  constexpr double LG2_L = -1.90465429995776804525e-09;
  constexpr double OVT = 8.0085662595372944372e-17;
  // CP is 2 / (3 ln 2), the factor that turns the series below into log2; CP_H and CP_L are its
  // two pieces.
  constexpr double CP = 9.61796693925975554329e-01;
  constexpr double CP_H = 9.61796700954437255859e-01;
  constexpr double CP_L = -7.02846165095275826516e-09;
  constexpr double IVLN2 = 1.44269504088896338700e+00;
  constexpr double IVLN2_H = 1.44269502162933349609e+00;
  constexpr double IVLN2_L = 1.92596299112661746887e-08;

  int32_t hx = highWord(x), hy = highWord(y);
  uint32_t lx = lowWord(x), ly = lowWord(y);
  int32_t ix = hx & 0x7fffffff, iy = hy & 0x7fffffff;

  // This test and the next come before the NaN check, so x^0 and 1^y are 1 even when the other
  // argument is NaN.
  if ((iy | static_cast<int32_t>(ly)) == 0) return 1.0;
  if (hx == 0x3ff00000 && lx == 0) return 1.0;
  if (ix > 0x7ff00000 || (ix == 0x7ff00000 && lx != 0) || iy > 0x7ff00000 ||
      (iy == 0x7ff00000 && ly != 0))
    return kNaN;

  // For x < 0: 0 when y is not an integer, 1 for an odd integer, 2 for an even one.
  int32_t yisint = 0;
  if (hx < 0) {
    // From 2^53 on, every double is an even integer.
    if (iy >= 0x43400000) {
      yisint = 2;
    } else if (iy >= 0x3ff00000) {
      int32_t k = (iy >> 20) - 0x3ff;
      if (k > 20) {
        // Shifting the fraction bits out and back leaves the word unchanged only for an integer;
        // the lowest bit of j then tells odd from even.
        uint32_t j = ly >> (52 - k);
        if ((j << (52 - k)) == ly) yisint = 2 - static_cast<int32_t>(j & 1);
      } else if (ly == 0) {
        // For y = 3 the shift is 19 and j is 0x801: odd, so yisint is 1.
        int32_t j = iy >> (20 - k);
        if ((j << (20 - k)) == iy) yisint = 2 - (j & 1);
      }
    }
  }

  if (ly == 0) {
    if (iy == 0x7ff00000) {  // y = +-inf
      // Only x = -1 gets this far with |x| = 1. Otherwise the power grows without bound or falls
      // to 0, depending on which side of 1 |x| lies.
      if (((ix - 0x3ff00000) | static_cast<int32_t>(lx)) == 0) return 1.0;
      if (ix >= 0x3ff00000) return hy >= 0 ? y : 0.0;
      return hy < 0 ? -y : 0.0;
    }
    // Exponents of 1, -1, 2 and 0.5 take one basic operation at most, rounded once, instead of
    // going through the logarithm.
    if (iy == 0x3ff00000) return hy < 0 ? 1.0 / x : x;
    if (hy == 0x40000000) return x * x;
    if (hy == 0x3fe00000 && hx >= 0) return std::sqrt(x);
  }

  double ax = std::fabs(x);
  if (lx == 0 && (ix == 0x7ff00000 || ix == 0 || ix == 0x3ff00000)) {  // +-0, +-inf, +-1
    double z = ax;
    // A negative exponent inverts: 0 becomes infinity and infinity becomes 0.
    if (hy < 0) z = 1.0 / z;
    if (hx < 0) {
      if (((ix - 0x3ff00000) | yisint) == 0) return kNaN;
      // An odd exponent keeps the sign of x, also for -0 and -infinity.
      if (yisint == 1) z = -z;
    }
    return z;
  }

  // n is 0 for negative x and -1 otherwise, so the ORs below can be zero only for a negative base.
  int32_t n = static_cast<int32_t>((static_cast<uint32_t>(hx) >> 31) - 1);
  if ((n | yisint) == 0) return kNaN;  // negative base, fractional exponent
  double sign = ((n | (yisint - 1)) == 0) ? -1.0 : 1.0;

  double t1, t2;
  if (iy > 0x41e00000) {  // |y| > 2^31
    // Beyond 2^64 even the doubles next to 1 overflow or vanish. Every such y is even, so no sign
    // is applied.
    if (iy > 0x43f00000) {
      if (ix <= 0x3fefffff) return hy < 0 ? kInf : 0.0;
      if (ix >= 0x3ff00000) return hy > 0 ? kInf : 0.0;
    }
    // With |y| above 2^31, a base further than about 2^-20 from 1 already overflows or underflows.
    if (ix < 0x3fefffff) return hy < 0 ? sign * kInf : sign * 0.0;
    if (ix > 0x3ff00000) return hy > 0 ? sign * kInf : sign * 0.0;
    double t = ax - 1.0;  // |1 - x| < 2^-20: a short series for log2
    double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
    double u = IVLN2_H * t;
    double v = t * IVLN2_L - w * IVLN2;
    // t1 is log2 |x| cut to its upper word and t2 the rest; both branches must leave the pair in
    // this form for the product below.
    t1 = withLowWord(u + v, 0);
    t2 = v - (t1 - u);
  } else {
    n = 0;
    if (ix < 0x00100000) {  // subnormal
      ax *= TWO53;
      n -= 53;
      ix = highWord(ax);
    }
    n += (ix >> 20) - 0x3ff;
    int32_t j = ix & 0x000fffff;
    ix = j | 0x3ff00000;
    int k;
    // Picks the nearer reference point: 1 below sqrt(1.5), 1.5 up to sqrt(3). Above that the
    // mantissa is halved and n raised, so 1.8 becomes 0.9 * 2 and is measured from 1 again.
    if (j <= 0x3988E) {
      k = 0;
    } else if (j < 0xBB67A) {
      k = 1;
    } else {
      k = 0;
      n += 1;
      ix -= 0x00100000;
    }
    ax = withHighWord(ax, ix);

    // ss = s_h + s_l = (x - 1) / (x + 1) or (x - 1.5) / (x + 1.5)
    double u = ax - BP[k];
    double v = 1.0 / (ax + BP[k]);
    double ss = u * v;
    double s_h = withLowWord(ss, 0);
    // t_h is ax + BP[k] cut short, assembled from the bits; t_l is what it leaves out.
    double t_h = fromWords(static_cast<uint32_t>(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18)), 0);
    double t_l = ax - (t_h - BP[k]);
    // The remainder of the division, u - s_h * (t_h + t_l), gives the low part of the quotient.
    double s_l = v * ((u - s_h * t_h) - s_h * t_l);
    double s2 = ss * ss;
    double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
    r += s_l * (s_h + ss);
    s2 = s_h * s_h;
    t_h = withLowWord(3.0 + s2 + r, 0);
    t_l = r - ((t_h - 3.0) - s2);
    u = s_h * t_h;
    v = s_l * t_h + t_l * ss;
    double p_h = withLowWord(u + v, 0);
    double p_l = v - (p_h - u);
    double z_h = CP_H * p_h;
    double z_l = CP_L * p_h + p_l * CP + DP_L[k];
    double t = n;
    // log2 |x| is the sum of n, log2 BP[k] and the scaled series; t2 collects what the truncation
    // drops.
    t1 = withLowWord(((z_h + z_l) + DP_H[k]) + t, 0);
    t2 = z_l - (((t1 - t) - DP_H[k]) - z_h);
  }

  // (y1 + y2) * (t1 + t2)
  double y1 = withLowWord(y, 0);
  // y1 * t1 is exact because both have their low words cleared; all the inexact products go into
  // p_l.
  double p_l = (y - y1) * t1 + y * t2;
  double p_h = y1 * t1;
  double z = p_l + p_h;
  int32_t j = highWord(z);
  int32_t i = static_cast<int32_t>(lowWord(z));
  if (j >= 0x40900000) {  // z >= 1024
    // Above 1024 the result overflows; at exactly 1024 the low part decides.
    if (((j - 0x40900000) | i) != 0) return sign * kInf;
    if (p_l + OVT > z - p_h) return sign * kInf;
  } else if ((j & 0x7fffffff) >= 0x4090cc00) {  // z <= -1075
    // The same at the lower end: under -1075 nothing is left, not even a subnormal.
    if (((j - static_cast<int32_t>(0xc090cc00)) | i) != 0) return sign * 0.0;
    if (p_l <= z - p_h) return sign * 0.0;
  }

  // 2^(p_h + p_l)
  i = j & 0x7fffffff;
  int32_t k = (i >> 20) - 0x3ff;
  n = 0;
  if (i > 0x3fe00000) {  // |z| > 0.5: n = [z + 0.5]
    // Adds one half to |z| in its bit pattern. This can carry into the exponent, as 3.7 + 0.5 =
    // 4.2 does, so k is worked out again before the fraction is masked off.
    n = j + (0x00100000 >> (k + 1));
    k = ((n & 0x7fffffff) >> 20) - 0x3ff;
    double t = fromWords(static_cast<uint32_t>(n & ~(0x000fffff >> k)), 0);
    n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
    if (j < 0) n = -n;
    // Leaves a fraction of at most about one half: z = 3.3 gives n = 3 and 0.3.
    p_h -= t;
  }
  // Cutting t makes t * LG2_H exact; the next lines turn the fraction into z + w, its product with
  // ln 2.
  double t = withLowWord(p_l + p_h, 0);
  double u = t * LG2_H;
  double v = (p_l - (t - p_h)) * LG2 + t * LG2_L;
  z = u + v;
  double w = v - (z - u);
  t = z * z;
  t1 = z - t * (EXP_P1 + t * (EXP_P2 + t * (EXP_P3 + t * (EXP_P4 + t * EXP_P5))));
  double r = (z * t1) / (t1 - 2.0) - (w + z * w);
  z = 1.0 - (r - z);
  j = highWord(z);
  // Multiplies by 2^n by adding n to the exponent field, which works only while the result stays
  // normal.
  j += static_cast<int32_t>(static_cast<uint32_t>(n) << 20);
  if ((j >> 20) <= 0) {
    z = std::ldexp(z, n);  // subnormal result; ldexp is exact
  } else {
    z = withHighWord(z, j);
  }
  return sign * z;
}

}  // namespace orlenna::portable
