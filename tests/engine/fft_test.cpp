/*
 * Checks the complex transform against a directly computed sum and by a round trip, and the
 * half-size real transform against the complex one. A transform object is built for one length and
 * then works in place on separate real and imaginary arrays. Input goes in either in natural order
 * or already scattered to bit-reversed slots; the real transform takes its even and odd samples in
 * that scattered form and writes its bins to separate arrays.
 */
#include "fft.h"
#include "real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace orlenna {
namespace {

TEST(Fft, RevBitsReversesTheLowBits) {
  struct Case { uint32_t x; int bits; uint32_t expected; };
  // Bits above the given width are ignored: 5 is 101 in binary, and a width of 1 keeps only its
  // last bit.
  const Case cases[] = {{0, 3, 0}, {1, 3, 4}, {3, 3, 6}, {6, 3, 3}, {1, 10, 512},
                        {0b1011, 4, 0b1101}, {5, 1, 1}, {1023, 10, 1023}};
  for (const Case& c : cases) EXPECT_EQ(revBits(c.x, c.bits), c.expected) << c.x << "/" << c.bits;
}

TEST(Fft, TablesHoldTheTwiddles) {
  const FFT fft(1024);
  EXPECT_EQ(fft.levels, 10);
  ASSERT_EQ(fft.cosT.size(), 512u);
  EXPECT_EQ(fft.cosT[0], 1.0);
  EXPECT_EQ(fft.sinT[0], 0.0);
  // Entry i holds the angle 2 pi i / 1024, so 256 is a quarter turn and 128 an eighth. The
  // tolerance is below the spacing of doubles here, about 1.1e-16, so the values must match
  // exactly.
  EXPECT_NEAR(fft.sinT[256], 1.0, 1e-16);
  EXPECT_NEAR(fft.cosT[128], std::sqrt(0.5), 1e-16);
}

TEST(Fft, ForwardMatchesADirectTransform) {
  for (int n : {2, 4, 8, 16, 64, 256}) {
    std::vector<double> re(n), im(n);
    for (int t = 0; t < n; ++t) {
      re[t] = std::sin(0.37 * t * t + 1) + 0.25 * t / n;
      im[t] = std::cos(1.3 * t) - 0.5;
    }
    std::vector<double> dre(n, 0), dim(n, 0);
    for (int k = 0; k < n; ++k)
      for (int t = 0; t < n; ++t) {
        // The minus sign fixes the forward direction, and the sum is left unscaled.
        const double a = -2 * M_PI * k * t / n;
        dre[k] += re[t] * std::cos(a) - im[t] * std::sin(a);
        dim[k] += re[t] * std::sin(a) + im[t] * std::cos(a);
      }
    const FFT fft(n);
    fft.forward(re.data(), im.data());
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(re[k], dre[k], 1e-9 * n) << "n " << n << " bin " << k;
      EXPECT_NEAR(im[k], dim[k], 1e-9 * n) << "n " << n << " bin " << k;
    }
  }
}

TEST(Fft, BitReversedEntryGivesTheSameBits) {
  const int n = 1024;
  const FFT fft(n);
  std::vector<double> re(n), im(n, 0.0), re2(n), im2(n, 0.0);
  for (int t = 0; t < n; ++t) {
    re[t] = std::sin(0.01 * t * t) - 0.3;
    // Sample t goes to slot order()[t], which replaces the reordering that forward does for
    // itself.
    re2[fft.order()[t]] = re[t];
  }
  fft.forward(re.data(), im.data());
  fft.forwardBitReversed(re2.data(), im2.data());
  // Comparing bytes is stricter than ==, since it also tells -0.0 from 0.0.
  EXPECT_EQ(std::memcmp(re.data(), re2.data(), n * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(im.data(), im2.data(), n * sizeof(double)), 0);
}

// A real input through the half-size transform gives the complex transform's values, to
// rounding, at every bin from 0 to n/2, and exact zeros (of either sign) give zeros.
TEST(Fft, RealInputByTheHalfSizeTransform) {
  for (int n : {4, 8, 16, 1024}) {
    const FFT full(n);
    const RealFFT real(n);
    std::vector<double> re(n), im(n, 0.0), even(n / 2), odd(n / 2), xr(n / 2 + 1), xi(n / 2 + 1);
    for (int t = 0; t < n; ++t) {
      // Every fifth sample is a zero, negative at odd t and positive at even t, so both halves
      // contain exact zeros.
      const double x = t % 5 == 0 ? (t % 2 ? -0.0 : 0.0) : std::sin(0.01 * t * t) - 0.3;
      re[t] = x;
      (t % 2 ? odd : even)[real.halfOrder()[t / 2]] = x;
    }
    full.forward(re.data(), im.data());
    real.forward(even.data(), odd.data(), n / 2 + 1, xr.data(), xi.data());
    // Bins above n/2 are complex conjugates of those below for real input, so n/2 + 1 bins
    // describe the whole spectrum.
    for (int k = 0; k <= n / 2; ++k) {
      EXPECT_NEAR(xr[k], re[k], 1e-12 * n) << "n = " << n << ", bin " << k;
      EXPECT_NEAR(xi[k], im[k], 1e-12 * n) << "n = " << n << ", bin " << k;
    }

    std::fill(even.begin(), even.end(), -0.0);
    std::fill(odd.begin(), odd.end(), 0.0);
    real.forward(even.data(), odd.data(), n / 2 + 1, xr.data(), xi.data());
    // == accepts a zero of either sign but no rounding residue.
    for (int k = 0; k <= n / 2; ++k) EXPECT_TRUE(xr[k] == 0 && xi[k] == 0) << "n = " << n << ", bin " << k;
  }
}

TEST(Fft, InverseUndoesForward) {
  for (int n : {2, 32, 1024, 65536}) {
    std::vector<double> re(n), im(n);
    for (int t = 0; t < n; ++t) {
      re[t] = std::sin(0.001 * t * t) * 3;
      im[t] = (t % 7) - 3.0;
    }
    const std::vector<double> re0 = re, im0 = im;
    const FFT fft(n);
    fft.forward(re.data(), im.data());
    // The inverse has to include the factor 1/n, because forward is unscaled and nothing is
    // divided here afterwards.
    fft.inverse(re.data(), im.data());
    for (int t = 0; t < n; ++t) {
      // ASSERT stops at the first mismatch, so a failure at 65536 points does not print thousands
      // of lines.
      ASSERT_NEAR(re[t], re0[t], 1e-9) << "n " << n << " at " << t;
      ASSERT_NEAR(im[t], im0[t], 1e-9) << "n " << n << " at " << t;
    }
  }
}

}  // namespace
}  // namespace orlenna
