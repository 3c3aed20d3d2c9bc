// The two weights that steer the choice between tempos besides the grid itself.
#pragma once

#include <optional>

namespace orlenna {

// Centre and width (in octaves) of the tempo prior.
inline constexpr double PRIOR_CENTRE_BPM = 125;
inline constexpr double PRIOR_WIDTH_OCTAVES = 0.9;
// Exponent of the alternation penalty (set by trial runs over 40 synthetic rhythms, each with
// a realistic and with a prominent hi-hat).
inline constexpr double ALT_EXPONENT = 1.2;

// A soft log-normal weight around 125 BPM: it cannot overturn a clear grid by itself, but it
// settles ties such as 87 against 174 BPM.
double tempoPrior(double bpm);

// alt^1.2; an absent alt counts as 1.
double altPenalty(std::optional<double> alt);

}  // namespace orlenna
