// Keeping only the loudest stretch while a long signal streams in must end with exactly the
// samples, start and answer that analyze finds on the whole signal.
#include "stretch_keeper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "constants.h"
#include "loudest_stretch.h"
#include "orlenna/analyze.h"
#include "signals.h"

namespace orlenna {
namespace {

// A noise whose level follows `level(second)`, at the working rate.
template <class Level>
std::vector<float> shaped(double seconds, Level level) {
  testsignals::Noise gen(7);
  std::vector<float> x(static_cast<std::size_t>(seconds * SR));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = gen.next() * level(static_cast<double>(i) / SR);
  return x;
}

struct Kept {
  std::vector<float> stretch;
  std::size_t start;
  std::uint64_t length;
};

Kept keep(const std::vector<float>& x, std::size_t piece) {
  StretchKeeper keeper;
  keeper.reserve(x.size());
  for (std::size_t from = 0; from < x.size(); from += piece)
    keeper.append(x.data() + from, std::min(piece, x.size() - from));
  const std::size_t start = keeper.start();
  const std::uint64_t length = keeper.length();
  return {keeper.takeStretch(), start, length};
}

void expectWholeSignalChoice(const std::vector<float>& x, const char* what) {
  const std::size_t start = loudestStretch(x);
  const std::size_t count = std::min(x.size() - start, MAX_SAMPLES);
  for (std::size_t piece : {std::size_t{4096}, std::size_t{65537}, std::size_t{1} << 20}) {
    const Kept kept = keep(x, piece);
    EXPECT_EQ(kept.start, start) << what << ", pieces of " << piece;
    EXPECT_EQ(kept.length, x.size()) << what;
    ASSERT_EQ(kept.stretch.size(), count) << what << ", pieces of " << piece;
    EXPECT_EQ(std::memcmp(kept.stretch.data(), x.data() + start, count * sizeof(float)), 0)
        << what << ", pieces of " << piece;
  }
}

TEST(StretchKeeper, EndsWithTheStretchTheWholeSignalGives) {
  // Short enough to keep whole; just over the cap (no full window beyond the first); the
  // loudest minutes early (kept aside while the rest streams past), late, in a crescendo
  // (a new leader every second), and two loud stretches at the same level far apart.
  expectWholeSignalChoice(shaped(200, [](double) { return 0.5; }), "200 s");
  expectWholeSignalChoice(shaped(300.5, [](double t) { return t < 100 ? 0.2 : 0.5; }), "300.5 s");
  expectWholeSignalChoice(shaped(1000, [](double t) { return t > 50 && t < 350 ? 0.9 : 0.3; }), "loud early");
  expectWholeSignalChoice(shaped(800, [](double t) { return t > 480 ? 0.9 : 0.3; }), "loud late");
  expectWholeSignalChoice(shaped(900, [](double t) { return 0.1 + t / 1000; }), "crescendo");
  expectWholeSignalChoice(shaped(1300, [](double t) {
    return (t >= 10 && t < 310) || (t >= 700 && t < 1000) ? 0.8 : 0.2;
  }), "two loud stretches");
}

TEST(StretchKeeper, AnalysingTheKeptStretchAnswersAsTheWholeSignal) {
  // Beats in the loudest part only, far from the start, so that the beat offset must count
  // the skipped samples.
  std::vector<float> x = testsignals::kickHat(124, 700, SR);
  for (std::size_t i = 0; i < x.size(); ++i)
    if (i < 350 * 22050 || i > 660 * 22050) x[i] *= 0.1f;
  const Analysis whole = analyze({x.data(), x.size(), SR, 700});
  const Kept kept = keep(x, 65536);
  const Analysis part = analyzeStretch({kept.stretch.data(), kept.stretch.size(), kept.start, kept.length, 700});
  ASSERT_TRUE(whole.ok() && part.ok()) << whole.error << part.error;
  EXPECT_GT(kept.start, 0u);
  EXPECT_EQ(part.result->bpm, whole.result->bpm);
  EXPECT_EQ(part.result->beatOffset, whole.result->beatOffset);
  EXPECT_EQ(part.result->downbeat, whole.result->downbeat);
  EXPECT_EQ(part.result->confidence, whole.result->confidence);
  EXPECT_EQ(part.result->alternatives, whole.result->alternatives);

  // Refusals keep their words: an empty stretch is too short, an invalid sample is invalid.
  EXPECT_EQ(analyzeStretch({nullptr, 0, 0, 0, 0}).error, "File is too short to detect a tempo");
  const float bad[] = {0.1f, NAN, 0.2f};
  EXPECT_EQ(analyzeStretch({bad, 3, 0, 3, 0}).error, "The audio contains invalid samples");
}

}  // namespace
}  // namespace orlenna
