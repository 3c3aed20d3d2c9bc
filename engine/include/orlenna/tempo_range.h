// Asking the detector for a tempo within a range, as DJs do (70-140, 85-175, ...): it then
// answers with the most plausible metrical level inside the range, or its own answer folded
// by octaves into it. A tempo already inside the range is left alone.
#pragma once

#include "orlenna/analyze.h"

namespace orlenna {

// Beats per minute, bounds included; 0 leaves that side open.
struct TempoRange {
  double min = 0;
  double max = 0;
};

Analysis analyze(const AnalysisInput& input, const TempoRange& range);
Analysis analyzeStretch(const StretchInput& input, const TempoRange& range);

}  // namespace orlenna
