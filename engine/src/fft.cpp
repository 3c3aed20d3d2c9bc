#include "fft.h"

#include "elementary.h"
#include "rounding.h"

#include <numbers>
#include <utility>

namespace orlenna {

uint32_t revBits(uint32_t x, int bits) {
  uint32_t r = 0;
  for (int b = 0; b < bits; ++b) {
    r = (r << 1) | (x & 1);
    x >>= 1;
  }
  return r;
}

FFT::FFT(int size) : n(size) {
  levels = static_cast<int>(roundHalfUp(portable::ln(n) / portable::ln(2)));
  const int half = n / 2;
  cosT.resize(half);
  sinT.resize(half);
  for (int i = 0; i < half; ++i) {
    double angle = 2 * std::numbers::pi * i / n;
    cosT[i] = portable::cos(angle);
    sinT[i] = portable::sin(angle);
  }
  order_.resize(n);
  for (int i = 0; i < n; ++i) {
    uint32_t j = revBits(static_cast<uint32_t>(i), levels);
    order_[i] = j;
    if (j > static_cast<uint32_t>(i)) {
      swaps_.push_back(static_cast<uint32_t>(i));
      swaps_.push_back(j);
    }
  }
  // Pass of block size `size` uses twiddles k = 0, stride, 2 stride, ... (half of them);
  // the copies hold the very same values, only in the order the loop reads them.
  for (int size = 2; size <= n; size *= 2) {
    int stride = n / size;
    for (int k = 0; k < size / 2; ++k) {
      stageCos_.push_back(cosT[k * stride]);
      stageSin_.push_back(sinT[k * stride]);
    }
  }
}

namespace {

// One pass's butterflies over a block: element l = j + half is turned by the twiddle and
// combined with element j. Separate non-aliasing pointers let the compiler process several
// k at once; every element still sees exactly the same operations in the same order.
inline void butterflies(double* __restrict reJ, double* __restrict imJ, double* __restrict reL,
                        double* __restrict imL, const double* __restrict cosK,
                        const double* __restrict sinK, int half) {
  for (int k = 0; k < half; ++k) {
    const double c = cosK[k], s = sinK[k];
    const double tre = reL[k] * c + imL[k] * s;
    const double tim = -reL[k] * s + imL[k] * c;
    reL[k] = reJ[k] - tre;
    imL[k] = imJ[k] - tim;
    reJ[k] += tre;
    imJ[k] += tim;
  }
}

// Two passes at once, of block sizes s and 2s, over one block of 2s: the four quarters
// a, b, c, d (each s/2 long) first go through the size-s butterflies (a with b, c with d,
// twiddles tw1), then through the size-2s ones (a with c under tw2lo, b with d under tw2hi).
// Each element sees exactly the operations of the two separate passes in the same order;
// the data only makes one trip through the registers instead of two.
inline void butterflyPair(double* __restrict reA, double* __restrict imA, double* __restrict reB,
                          double* __restrict imB, double* __restrict reC, double* __restrict imC,
                          double* __restrict reD, double* __restrict imD,
                          const double* __restrict cos1, const double* __restrict sin1,
                          const double* __restrict cos2lo, const double* __restrict sin2lo,
                          const double* __restrict cos2hi, const double* __restrict sin2hi,
                          int quarter) {
  for (int k = 0; k < quarter; ++k) {
    const double c1 = cos1[k], s1 = sin1[k];
    double ar = reA[k], ai = imA[k], br = reB[k], bi = imB[k];
    double cr = reC[k], ci = imC[k], dr = reD[k], di = imD[k];
    double tre = br * c1 + bi * s1, tim = -br * s1 + bi * c1;
    br = ar - tre;
    bi = ai - tim;
    ar += tre;
    ai += tim;
    tre = dr * c1 + di * s1;
    tim = -dr * s1 + di * c1;
    dr = cr - tre;
    di = ci - tim;
    cr += tre;
    ci += tim;

    const double c2 = cos2lo[k], s2 = sin2lo[k];
    tre = cr * c2 + ci * s2;
    tim = -cr * s2 + ci * c2;
    reC[k] = ar - tre;
    imC[k] = ai - tim;
    reA[k] = ar + tre;
    imA[k] = ai + tim;
    const double c3 = cos2hi[k], s3 = sin2hi[k];
    tre = dr * c3 + di * s3;
    tim = -dr * s3 + di * c3;
    reD[k] = br - tre;
    imD[k] = bi - tim;
    reB[k] = br + tre;
    imB[k] = bi + tim;
  }
}

}  // namespace

void FFT::forward(double* re, double* im) const {
  for (std::size_t s = 0; s < swaps_.size(); s += 2) {
    std::swap(re[swaps_[s]], re[swaps_[s + 1]]);
    std::swap(im[swaps_[s]], im[swaps_[s + 1]]);
  }
  forwardBitReversed(re, im);
}

void FFT::forwardBitReversed(double* re, double* im) const {
  const double* stageCos = stageCos_.data();
  const double* stageSin = stageSin_.data();
  int size = 2;
  if (n >= 4) {
    // The passes of block size 2 and 4 together, four elements at a time: their inner loops
    // would run only once or twice per block. Each element goes through the very same
    // butterflies in the same order as in the general loop below.
    const double c0 = stageCos[0], s0 = stageSin[0];            // size 2, k = 0
    const double c40 = stageCos[1], s40 = stageSin[1];          // size 4, k = 0
    const double c41 = stageCos[2], s41 = stageSin[2];          // size 4, k = 1
    for (int i = 0; i < n; i += 4) {
      double* r = re + i;
      double* m = im + i;
      butterflies(r, m, r + 1, m + 1, &c0, &s0, 1);
      butterflies(r + 2, m + 2, r + 3, m + 3, &c0, &s0, 1);
      butterflies(r, m, r + 2, m + 2, &c40, &s40, 1);
      butterflies(r + 1, m + 1, r + 3, m + 3, &c41, &s41, 1);
    }
    size = 8;
  }
  passesFrom(size, re, im);
}

void FFT::forwardBitReversedExactQuarters(double* re, double* im) const {
  if (n < 4) {
    forwardBitReversed(re, im);
    return;
  }
  for (int i = 0; i < n; i += 4) {
    double* r = re + i;
    double* m = im + i;
    // Size 2: a +- b. Size 4: (a0 + a2, a0 - a2) and, under -i, (a1 - i a3, a1 + i a3).
    const double r0 = r[0] + r[1], i0 = m[0] + m[1], r1 = r[0] - r[1], i1 = m[0] - m[1];
    const double r2 = r[2] + r[3], i2 = m[2] + m[3], r3 = r[2] - r[3], i3 = m[2] - m[3];
    r[0] = r0 + r2;
    m[0] = i0 + i2;
    r[2] = r0 - r2;
    m[2] = i0 - i2;
    r[1] = r1 + i3;
    m[1] = i1 - r3;
    r[3] = r1 - i3;
    m[3] = i1 + r3;
  }
  passesFrom(8, re, im);
}

// The passes from block size `size` on, two at a time where two remain.
void FFT::passesFrom(int size, double* re, double* im) const {
  // Each pass of size s uses s/2 twiddles, so those of sizes 2 .. size/2 come first.
  const double* stageCos = stageCos_.data() + (size / 2 - 1);
  const double* stageSin = stageSin_.data() + (size / 2 - 1);
  for (; 2 * size <= n; size *= 4) {
    const int quarter = size / 2;
    const double* cos2 = stageCos + quarter;  // the pass of size 2s follows the one of size s
    const double* sin2 = stageSin + quarter;
    for (int i = 0; i < n; i += 2 * size) {
      butterflyPair(re + i, im + i, re + i + quarter, im + i + quarter, re + i + size,
                    im + i + size, re + i + size + quarter, im + i + size + quarter, stageCos,
                    stageSin, cos2, sin2, cos2 + quarter, sin2 + quarter, quarter);
    }
    stageCos += quarter + size;
    stageSin += quarter + size;
  }
  for (; size <= n; size *= 2) {
    const int half = size / 2;
    for (int i = 0; i < n; i += size)
      butterflies(re + i, im + i, re + i + half, im + i + half, stageCos, stageSin, half);
    stageCos += half;
    stageSin += half;
  }
}

void FFT::inverse(double* re, double* im) const {
  forward(im, re);
  for (int i = 0; i < n; ++i) {
    re[i] /= n;
    im[i] /= n;
  }
}

}  // namespace orlenna
