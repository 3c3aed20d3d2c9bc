// The detector, step by step: the loudest stretch at the working rate, onset envelopes, tempo
// candidates, finalists, loop fit or rounding, confidence, alternatives, grid placement.
#include "orlenna/analyze.h"

#include "acf_candidates.h"
#include "alternatives.h"
#include "confidence.h"
#include "constants.h"
#include "expand_octaves.h"
#include "find_downbeat.h"
#include "finalists.h"
#include "input_check.h"
#include "loop_snap.h"
#include "loudest_stretch.h"
#include "normalize.h"
#include "onset_envelope.h"
#include "round_tempo.h"

#include <numeric>

namespace orlenna {
namespace {

Analysis failure(std::string message) {
  Analysis out;
  out.error = std::move(message);
  return out;
}

// An envelope frame describes a window centred FFT_N / 2 samples after its start, and the
// flux compares it with the frame one HOP earlier; without this the grid would be drawn
// 35 ms ahead of the beats.
constexpr double LATENCY = (FFT_N / 2 + HOP) / SR;

// Everything after the choice of the stretch.
Analysis analyzeWorking(const WorkingSignal& signal, double duration) {
  if (signal.length < MIN_SAMPLES) return failure(TOO_SHORT);
  const std::size_t start = signal.start;

  const OnsetEnvelope env = onsetEnvelope(signal.x, SR);
  const double fps = env.fps;
  const std::vector<float> odf = normalize(env.odf, fps);
  const std::vector<float> low = normalize(env.low, fps);
  const double mean = std::accumulate(odf.begin(), odf.end(), 0.0) / static_cast<double>(odf.size());
  if (!(mean > 0)) return failure(NO_RHYTHM);

  const std::vector<double> peaks = acfCandidates(odf, fps);
  const std::vector<double> cands = expandOctaves(peaks);
  if (cands.empty()) return failure(NO_RHYTHM);

  std::vector<ScoredTempo> finals = pickFinalists(odf, fps, cands);
  addHalfAndDouble(odf, fps, finals);
  ScoredTempo best = finals.front();
  const double rival = rivalScore(finals, best);

  const std::optional<LoopFit> loop = snapToLoop(odf, fps, duration, best);
  best = loop ? loop->tempo : roundTempo(odf, fps, best);

  AnalysisResult result;
  result.bpm = best.bpm;
  result.beatOffset = static_cast<double>(start) / SR + best.phase / fps + LATENCY;
  result.downbeat = findDownbeat(low, fps, best.bpm, best.phase);
  result.confidence = confidence(best.raw, rival, mean);
  if (loop) result.snapped = LoopSnap{loop->beats, loop->beats / BEATS_PER_BAR};
  result.alternatives = alternatives(finals, best.bpm);

  Analysis out;
  out.result = std::move(result);
  return out;
}

}  // namespace

Analysis analyze(const AnalysisInput& input) {
  if (std::string refusal = checkInput(input); !refusal.empty()) return failure(refusal);
  std::vector<float> storage;
  return analyzeWorking(workingSignal({input.samples, input.count}, input.sampleRate, storage),
                        input.duration);
}

Analysis analyzeStretch(const StretchInput& input) {
  if (std::string refusal = checkInput({input.samples, input.count, SR, input.duration});
      !refusal.empty()) {
    return failure(refusal);
  }
  return analyzeWorking({{input.samples, input.count}, input.start, input.length}, input.duration);
}

}  // namespace orlenna
