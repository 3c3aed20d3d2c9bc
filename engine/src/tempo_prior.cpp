/*
 * Computes both weights with the portable maths functions: one from a distance in octaves, one
 * from a power.
 */
#include "tempo_prior.h"

#include "elementary.h"

namespace orlenna {

double tempoPrior(double bpm) {
  // At 250 BPM the distance is one octave, so d is 1 / 0.9, about 1.11, and the weight about 0.54.
  const double d = (portable::ln(bpm / PRIOR_CENTRE_BPM) / portable::ln(2)) / PRIOR_WIDTH_OCTAVES;
  return portable::exp(-0.5 * d * d);
}

double altPenalty(std::optional<double> alt) {
  return portable::pow(alt.value_or(1.0), ALT_EXPONENT);
}

}  // namespace orlenna
