// The weights of the level choice and of the confidence. Written by
// bench/level_model/train.mjs from the development corpus (bench/corpus/build.sh); edit
// the script and run it again rather than the numbers.
#pragma once

#include "metrical_levels.h"

#include <array>

namespace orlenna {

// Standardisation of each LevelFeature: (feature - centre) / scale.
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_CENTRE = {
    -1.01292, -0.295996, 0.606783, 1.71836, 0.328598, 0.413937, 0.448991, 0.554868, 0.507443, 0.642603, 0.520180, 0.579525, 0.134174, 0.398500, 0.670825, 0.516188, 0.248641, 0.354609, 0.209434, 0.289462, 0.391088, 0.291839, 0.280069, 0.374793, 0.274248,
};
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_SCALE = {
    0.655417, 0.720534, 0.639359, 1.84879, 0.276153, 0.364180, 0.460984, 0.368068, 0.370906, 0.471782, 0.440953, 0.407529, 0.340840, 0.379757, 0.589645, 0.366863, 0.292133, 0.558483, 0.797401, 0.290595, 0.542507, 0.780752, 0.286870, 0.553214, 0.782762,
};
// A level's logit: LINEAR . x + sum over h of OUT[h] x tanh(HIDDEN[h] . x + BIAS[h]).
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_LINEAR = {
    5.25551, 1.17805, -0.996461, -0.890617, -0.857986, 1.65605, -0.414265, 0.360998, 0.297345, 0.820282, 0.620413, 1.58627, 0.271421, -0.960869, -0.499314, 0.136607, -1.00348, -1.22939, 0.278798, -0.508910, 1.10597, 0.0000217947, 1.06999, 0.0823092, -0.0504399,
};
inline constexpr int LEVEL_UNITS = 0;
inline constexpr std::array<std::array<double, LEVEL_FEATURES>, LEVEL_UNITS> LEVEL_HIDDEN = {{

}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_BIAS = {};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_OUT = {};

// Confidence = logistic(bias + margin x ln(p / (1 - p)) + sharpness x ln(raw / mean)
//                       + loop x [snapped] + strongest x [the strongest grid]), p the chosen
// level's share.
inline constexpr double CONFIDENCE_BIAS = -0.668061;
inline constexpr double CONFIDENCE_MARGIN = 0.827150;
inline constexpr double CONFIDENCE_SHARPNESS = 0.187487;
inline constexpr double CONFIDENCE_LOOP = 0.0507708;
inline constexpr double CONFIDENCE_STRONGEST = -0.264707;

}  // namespace orlenna
