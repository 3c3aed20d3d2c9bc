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
  for (int i = 0; i < n; ++i) {
    uint32_t j = revBits(static_cast<uint32_t>(i), levels);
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

void FFT::forward(double* re, double* im) const {
  for (std::size_t s = 0; s < swaps_.size(); s += 2) {
    std::swap(re[swaps_[s]], re[swaps_[s + 1]]);
    std::swap(im[swaps_[s]], im[swaps_[s + 1]]);
  }
  const double* stageCos = stageCos_.data();
  const double* stageSin = stageSin_.data();
  for (int size = 2; size <= n; size *= 2) {
    const int half = size / 2;
    for (int i = 0; i < n; i += size) {
      double* __restrict reJ = re + i;
      double* __restrict imJ = im + i;
      double* __restrict reL = re + i + half;
      double* __restrict imL = im + i + half;
      for (int k = 0; k < half; ++k) {
        const double c = stageCos[k], s = stageSin[k];
        const double tre = reL[k] * c + imL[k] * s;
        const double tim = -reL[k] * s + imL[k] * c;
        reL[k] = reJ[k] - tre;
        imL[k] = imJ[k] - tim;
        reJ[k] += tre;
        imJ[k] += tim;
      }
    }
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
