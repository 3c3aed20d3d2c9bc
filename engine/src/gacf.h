// Generalised autocorrelation: the spectrum is compressed to |X|^0.5 instead of |X|^2
// before transforming back, which evens out loud and quiet attacks and makes the peaks
// over lag markedly sharper.
#pragma once

#include <span>
#include <vector>

namespace orlenna {

// maxLag + 1 values; each lag is divided by the number of overlapping frames.
std::vector<double> gacf(std::span<const float> signal, std::size_t maxLag);

}  // namespace orlenna
