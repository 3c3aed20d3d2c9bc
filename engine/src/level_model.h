// The weights of the level choice and of the confidence. Written by
// bench/level_model/train.mjs from the development corpus (bench/corpus/build.sh); edit
// the script and run it again rather than the numbers.
#pragma once

#include "metrical_levels.h"

#include <array>

namespace orlenna {

// Standardisation of each LevelFeature: (feature - centre) / scale.
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_CENTRE = {
    -1.00737, -0.297780, 0.607200, 1.71436, 0.328494, 0.416086, 0.449944, 0.557730, 0.512513, 0.649191, 0.518488, 0.572200, 0.126441, 0.400759, 0.673499, 0.521591, 0.247345, 0.358883, 0.209632, 0.287049, 0.394546, 0.289034, 0.277265, 0.378681, 0.272555, -0.329400, -0.372184,
};
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_SCALE = {
    0.651643, 0.720088, 0.640919, 1.83705, 0.270900, 0.362824, 0.457773, 0.365658, 0.369979, 0.473125, 0.442511, 0.404175, 0.332345, 0.378115, 0.583513, 0.366425, 0.289026, 0.556312, 0.789150, 0.288948, 0.541837, 0.776795, 0.285630, 0.551607, 0.775688, 1.85122, 1.84058,
};
// A level's logit: LINEAR . x + sum over h of OUT[h] x tanh(HIDDEN[h] . x + BIAS[h]).
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_LINEAR = {
    1.19070, -0.0412677, -0.202540, 0.0536788, -0.238576, 0.133485, -0.0223445, -0.0459197, 0.230596, 0.329191, -0.108864, 0.678382, 0.243139, -0.319315, -0.100512, 0.0255563, -0.372916, -0.296143, 0.0621954, -0.121498, 0.0428526, 0.277629, 0.117025, -0.177148, 0.141894, 0.106935, -0.324011,
};
inline constexpr int LEVEL_UNITS = 3;
inline constexpr std::array<std::array<double, LEVEL_FEATURES>, LEVEL_UNITS> LEVEL_HIDDEN = {{
    {-0.522982, 0.573130, -0.304173, -0.0660582, 0.453002, -0.148007, -0.211780, 0.00299650, -0.568447, 0.0428790, 0.261864, 0.377477, 0.00316582, -0.100558, 0.00408252, -0.214591, 0.0522231, 0.429024, 0.171434, -0.0179646, 0.291868, 0.270559, 0.0390623, 0.304395, 0.196174, 0.165076, 0.00157699},
    {0.528454, 0.343156, -0.352565, -0.635402, 0.544844, 0.328390, 0.0202207, 0.206666, -0.171615, 0.162043, 0.0927392, 0.0986621, 0.0724839, 0.0399781, -0.0376044, -0.00266633, -0.143102, 0.000989512, -0.0585660, 0.0652639, 0.233490, -0.00163149, 0.282541, 0.0742545, 0.204314, 0.494014, -0.254354},
    {0.606595, 0.890478, -0.339420, -0.587141, 0.234648, -0.212186, -0.419474, -0.286810, -0.162174, 0.220075, 0.0943890, 0.922829, -0.141837, -0.0776494, -0.160946, -0.186919, -0.140982, -0.0541597, -0.133240, -0.0487957, 0.185402, 0.0917653, 0.176005, 0.00287597, 0.0125577, 0.277071, -0.401846},
}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_BIAS = {-0.0418884, 0.142591, 0.357944};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_OUT = {-1.60988, 1.60002, 2.12283};

// Confidence = logistic(bias + margin x ln(p / (1 - p)) + sharpness x ln(raw / mean)
//                       + loop x [snapped] + strongest x [the strongest grid]), p the chosen
// level's share; times the steadiness gate (choose_level.h), which this script does not set.
inline constexpr double CONFIDENCE_BIAS = 0.434778;
inline constexpr double CONFIDENCE_MARGIN = 1.48622;
inline constexpr double CONFIDENCE_SHARPNESS = 0.306302;
inline constexpr double CONFIDENCE_LOOP = 0.140294;
inline constexpr double CONFIDENCE_STRONGEST = -0.580794;

}  // namespace orlenna
