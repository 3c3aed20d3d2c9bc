/*
 * Precomputes the cosine and sine tables, then runs the half-size transform in place over the
 * caller's arrays and builds each requested bin from entry k and its mirror n/2 - k.
 */
#include "real_fft.h"

#include "elementary.h"

#include <algorithm>
#include <numbers>

namespace orlenna {

RealFFT::RealFFT(int size) : n(size), half_(size / 2) {
  for (int k = 0; k <= n / 2; ++k) {
    const double angle = 2 * std::numbers::pi * k / n;
    cos_.push_back(portable::cos(angle));
    sin_.push_back(portable::sin(angle));
  }
}

void RealFFT::forward(double* even, double* odd, int bins, double* re, double* im) const {
  half_.forwardBitReversedExactQuarters(even, odd);
  const int h = n / 2;
  // Bins 0 and n/2 from Z[0] alone: the sum of the even samples and of the odd ones.
  if (bins > 0) {
    re[0] = even[0] + odd[0];
    im[0] = 0;
  }
  if (bins > h) {
    re[h] = even[0] - odd[0];
    im[h] = 0;
  }
  const int last = std::min(bins, h);
  for (int k = 1; k < last; ++k) {
    // re and im must not overlap even and odd: entry k is read again as the mirror of bin h - k.
    const double zr = even[k], zi = odd[k], cr = even[h - k], ci = odd[h - k];
    const double er = 0.5 * (zr + cr), ei = 0.5 * (zi - ci);
    const double orr = 0.5 * (zi + ci), oi = 0.5 * (cr - zr);
    const double c = cos_[k], s = sin_[k];
    re[k] = er + (c * orr + s * oi);
    im[k] = ei + (c * oi - s * orr);
  }
}

}  // namespace orlenna
