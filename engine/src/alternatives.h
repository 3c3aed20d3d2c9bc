// Other plausible tempos to offer beside the result.
#pragma once

#include <cstddef>

namespace orlenna {

inline constexpr std::size_t MAX_ALTERNATIVES = 3;
// An alternative differs from the result by more than this.
inline constexpr double ALTERNATIVE_DISTANCE = 0.02;

}  // namespace orlenna
