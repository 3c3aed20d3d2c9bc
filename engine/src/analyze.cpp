// The detector, step by step: the loudest stretch at the working rate, onset envelopes, tempo
// candidates, finalists, the metrical level, loop fit or rounding, confidence, alternatives,
// grid placement.
#include "orlenna/analyze.h"

#include "orlenna/tempo_range.h"

#include "choose_level.h"
#include "constants.h"
#include "evidence.h"
#include "find_downbeat.h"
#include "input_refusals.h"
#include "loop_snap.h"
#include "loudest_stretch.h"
#include "round_tempo.h"

#include <cmath>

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
  const std::span<const float> odf = ev.odf;

  const LevelChoice choice = chooseLevel(ev, duration, {range.min, range.max});
  ScoredTempo best = choice.best;
  const std::optional<LoopFit> loop = snapToLoop(odf, ev.fps, duration, best, true);
  best = loop ? loop->tempo : roundTempo(odf, ev.fps, best);

  AnalysisResult result;
  result.bpm = best.bpm;
  result.beatOffset = static_cast<double>(signal.start) / SR + best.phase / ev.fps + LATENCY;
  result.downbeat = findDownbeat(ev.low, ev.fps, best.bpm, best.phase);
  // The strongest grid is what the search alone would have answered.
  const double strongest = ev.finals.front().bpm;
  const bool agrees = std::fabs(strongest - choice.best.bpm) / choice.best.bpm < LEVEL_DUPLICATE;
  result.confidence = levelConfidence(choice.share, best.raw, ev.mean,
                                      gridSteadiness(odf, ev.fps, best), loop.has_value(), agrees);
  if (loop) result.snapped = LoopSnap{loop->beats, loop->beats / BEATS_PER_BAR};
  result.alternatives = levelAlternatives(choice.levels, best.bpm, strongest);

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
