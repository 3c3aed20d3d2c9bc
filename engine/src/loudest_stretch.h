// For a long file, the start of its most energetic MAX_ANALYSIS seconds: the middle of a
// track tells more than its intro, and analysing all of it is unnecessary.
#pragma once

#include <cstddef>
#include <span>

namespace orlenna {

// First sample of the stretch to analyse (a whole second at the working rate), 0 when the
// signal is not longer than the cap.
std::size_t loudestStretch(std::span<const float> x);

}  // namespace orlenna
