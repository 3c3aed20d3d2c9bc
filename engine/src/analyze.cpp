// The detector, step by step: the loudest stretch at the working rate, onset envelopes, tempo
// candidates, finalists, the metrical level, loop fit or rounding, confidence, alternatives,
// grid placement.
#include "orlenna/analyze.h"

#include "orlenna/tempo_range.h"

#include "alternatives.h"
#include "choose_level.h"
#include "confidence.h"
#include "constants.h"
#include "evidence.h"
#include "find_downbeat.h"
#include "input_refusals.h"
#include "loudest_stretch.h"
#include "settle_level.h"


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
Analysis analyzeWorking(const WorkingSignal& signal, double duration, const TempoRange& range) {
  const Evidence ev = gatherEvidence(signal);
  if (!ev.error.empty()) return failure(ev.error);

  const LevelChoice choice = chooseLevel(ev, duration, {range.min, range.max});
  const SettledTempo answer = settleLevel(ev, duration, choice.levels.front());
  const ScoredTempo& best = answer.tempo;

  AnalysisResult result;
  result.bpm = best.bpm;
  result.beatOffset = static_cast<double>(signal.start) / SR + best.phase / ev.fps + LATENCY;
  result.downbeat = findDownbeat(ev.low, ev.fps, best.bpm, best.phase);
  result.confidence = levelConfidence(confidenceInputs(ev, choice.share, choice.levels.front(), answer));
  if (answer.loop) result.snapped = LoopSnap{answer.loop->beats, answer.loop->beats / BEATS_PER_BAR};
  // The strongest grid is what the search alone would have answered.
  result.alternatives =
      roundAlternatives(ev.odf, ev.fps, best, answer.loop.has_value(),
                        levelAlternatives(choice.levels, best.bpm, ev.finals.front().bpm));

  Analysis out;
  out.result = std::move(result);
  return out;
}

}  // namespace

Analysis analyze(const AnalysisInput& input) { return analyze(input, TempoRange{}); }

Analysis analyze(const AnalysisInput& input, const TempoRange& range) {
  if (std::string refusal = checkInput(input); !refusal.empty()) return failure(refusal);
  std::vector<float> storage;
  return analyzeWorking(workingSignal({input.samples, input.count}, input.sampleRate, storage),
                        input.duration, range);
}

Analysis analyzeStretch(const StretchInput& input) { return analyzeStretch(input, TempoRange{}); }

Analysis analyzeStretch(const StretchInput& input, const TempoRange& range) {
  if (std::string refusal = checkInput({input.samples, input.count, SR, input.duration});
      !refusal.empty()) {
    return failure(refusal);
  }
  return analyzeWorking({{input.samples, input.count}, input.start, input.length}, input.duration,
                        range);
}

}  // namespace orlenna
