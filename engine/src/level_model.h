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
    0.984155, 0.240999, -0.238637, -0.0972714, -0.0366838, 0.00462802, -0.228427, -0.0347100, 0.269479, 0.225683, -0.197043, 0.346782, 0.214526, -0.286587, -0.0694278, 0.0447552, -0.316622, -0.273294, -0.0182110, -0.289285, 0.0188600, -0.0728418, 0.00193371, -0.145917, 0.00812679, 0.0505260, -0.331457,
};
inline constexpr int LEVEL_UNITS = 5;
inline constexpr std::array<std::array<double, LEVEL_FEATURES>, LEVEL_UNITS> LEVEL_HIDDEN = {{
    {-0.453750, -0.630440, 0.353178, 0.416166, -0.244748, 0.114049, 0.339592, 0.129533, 0.228981, -0.107891, -0.0780081, -0.573644, 0.108235, 0.0689673, 0.0668320, 0.167867, 0.131805, 0.0302375, 0.0479620, -0.00561809, -0.141247, -0.00795431, -0.169949, -0.0117792, -0.0548517, -0.194277, 0.284969},
    {-0.395852, -0.303228, 0.347512, 0.428972, -0.504315, -0.264851, -0.0382399, -0.124063, 0.136714, -0.108181, 0.0325257, -0.0447935, -0.0792956, -0.0637179, -0.00137750, 0.00593882, 0.111610, -0.0363012, 0.0188691, -0.0981172, -0.180517, 0.0572410, -0.189427, -0.0892658, -0.130023, -0.379741, 0.290082},
    {-0.473977, -0.630737, 0.279420, 0.441520, -0.239688, 0.0342393, 0.314116, 0.0863572, 0.211621, -0.137870, -0.0971410, -0.517011, 0.0980623, 0.0667899, 0.0977846, 0.127643, 0.145707, 0.0198044, 0.0594217, -0.0345020, -0.156705, -0.0100912, -0.164732, -0.0415078, -0.0574179, -0.251188, 0.272253},
    {-0.442862, 0.522797, -0.221161, 0.00598787, 0.389245, -0.115440, -0.211384, 0.0429543, -0.597619, 0.0283872, 0.350386, 0.333692, 0.0267335, -0.0687172, 0.0364082, -0.154317, 0.0672171, 0.454152, 0.175579, 0.0875735, 0.301627, 0.294020, 0.0489981, 0.304331, 0.167244, 0.0736896, -0.0395856},
    {-0.388785, 0.531053, -0.0166290, -0.0667258, 0.496014, -0.377507, -0.322180, 0.0300167, -0.152347, -0.241529, -0.138294, -0.479985, -0.0807018, 0.0289029, 0.133091, -0.0702437, 0.178365, 0.135379, 0.0851168, -0.115656, 0.0556994, -0.699241, -0.0791609, 0.0166930, -0.190896, -0.151274, -0.0826851},
}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_BIAS = {-0.278689, -0.148777, -0.201963, -0.0445297, 0.910134};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_OUT = {-1.39771, -1.21432, -1.36591, -1.52355, -1.79903};

// Confidence = logistic(bias + margin x ln(p / (1 - p)) + sharpness x ln(raw / mean)
//                       + loop x [snapped] + strongest x [the strongest grid]), p the chosen
// level's share; times the steadiness gate (choose_level.h), which this script does not set.
inline constexpr double CONFIDENCE_BIAS = 0.0387782;
inline constexpr double CONFIDENCE_MARGIN = 1.45095;
inline constexpr double CONFIDENCE_SHARPNESS = 0.0206190;
inline constexpr double CONFIDENCE_LOOP = 0.546964;
inline constexpr double CONFIDENCE_STRONGEST = -0.535038;

}  // namespace orlenna
