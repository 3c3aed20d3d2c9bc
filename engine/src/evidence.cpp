/*
 * Collects what the later stages work from: normalised onset envelopes, chroma, the mean of the
 * main envelope and the finalist tempos. The steps build on each other, and a failure sets `error`
 * and returns with the later fields unfilled, so callers must test `error` first.
 */
#include "evidence.h"

#include "acf_candidates.h"
#include "constants.h"
#include "expand_octaves.h"
#include "finalists.h"
#include "input_refusals.h"
#include "normalize.h"
#include "onset_envelope.h"

#include <numeric>
#include <utility>

namespace orlenna {

Evidence gatherEvidence(const WorkingSignal& signal) {
  Evidence out;
  if (signal.length < MIN_SAMPLES) {
    out.error = TOO_SHORT;
    return out;
  }
  OnsetEnvelope env = onsetEnvelope(signal.x, SR);
  out.fps = env.fps;
  out.odf = normalize(env.odf, out.fps);
  out.low = normalize(env.low, out.fps);
  out.mid = normalize(env.mid, out.fps);
  out.chroma = std::move(env.chroma);
  out.mean = std::accumulate(out.odf.begin(), out.odf.end(), 0.0) / static_cast<double>(out.odf.size());
  // Negated so that a NaN mean, as an empty envelope would give, is refused too.
  if (!(out.mean > 0)) {
    out.error = NO_RHYTHM;
    return out;
  }
  const std::vector<double> cands = expandOctaves(acfCandidates(out.odf, out.fps));
  if (cands.empty()) {
    out.error = NO_RHYTHM;
    return out;
  }
  out.finals = pickFinalists(out.odf, out.fps, cands);
  addHalfAndDouble(out.odf, out.fps, out.finals);
  return out;
}

}  // namespace orlenna
