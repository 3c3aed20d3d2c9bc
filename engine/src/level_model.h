// The weights of the level choice and of the confidence. Written by
// bench/level_model/train.mjs from the development corpus (bench/corpus/build.sh); edit
// the script and run it again rather than the numbers.
#pragma once

#include "metrical_levels.h"

#include <array>

namespace orlenna {

// Standardisation of each LevelFeature: (feature - centre) / scale.
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_CENTRE = {
    -1.00737, -0.297780, 0.607200, 1.71436, 0.328494, 0.416086, 0.449944, 0.557730, 0.512513, 0.649191, 0.518488, 0.572200, 0.126441, 0.400759, 0.673499, 0.521591, 0.247345, 0.358883, 0.209632, 0.287049, 0.394546, 0.289034, 0.277265, 0.378681, 0.272555,
};
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_SCALE = {
    0.651643, 0.720088, 0.640919, 1.83705, 0.270900, 0.362824, 0.457773, 0.365658, 0.369979, 0.473125, 0.442511, 0.404175, 0.332345, 0.378115, 0.583513, 0.366425, 0.289026, 0.556312, 0.789150, 0.288948, 0.541837, 0.776795, 0.285630, 0.551607, 0.775688,
};
// A level's logit: LINEAR . x + sum over h of OUT[h] x tanh(HIDDEN[h] . x + BIAS[h]).
inline constexpr std::array<double, LEVEL_FEATURES> LEVEL_LINEAR = {
    1.35836, -0.149206, -0.0299830, 0.0929229, -0.132720, 0.598832, 0.259064, 0.136734, 0.289078, 0.284707, -0.386483, 0.418345, 0.256510, 0.0797217, -0.0518484, 0.298263, -0.350404, -0.457596, 0.106802, -0.145735, -0.0849042, 0.124994, -0.0551217, -0.258869, 0.0626643,
};
inline constexpr int LEVEL_UNITS = 3;
inline constexpr std::array<std::array<double, LEVEL_FEATURES>, LEVEL_UNITS> LEVEL_HIDDEN = {{
    {-0.661136, -0.372005, 0.0860346, 0.556730, -0.432914, -0.721734, -0.0820874, -0.137627, 0.0479118, -0.227760, -0.154908, -0.0451271, -0.160047, -0.0978666, 0.113749, 0.0630998, 0.115251, -0.0324664, -0.00137431, -0.0867769, -0.337309, 0.0661028, -0.209242, -0.183019, -0.207979},
    {-0.650303, 0.161763, 0.482115, 0.261999, 0.543891, 0.0523135, 0.199204, 0.114823, -0.504799, -0.242102, -0.229903, -0.252603, 0.0859439, 0.562288, 0.257072, 0.323351, 0.150439, 0.229150, 0.133464, 0.110243, -0.199078, -0.110646, -0.163786, 0.108272, 0.0612521},
    {0.587946, 0.954479, -0.268111, -0.573615, 0.285030, 0.0813580, -0.392914, -0.134506, -0.492820, 0.220235, 0.147558, 0.866109, -0.0985892, -0.0140135, -0.106561, -0.163632, -0.186469, -0.0372485, -0.0967208, 0.0000544630, 0.234437, 0.0574682, 0.231983, 0.0186511, 0.00858445},
}};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_BIAS = {-0.199190, -0.367227, 0.674529};
inline constexpr std::array<double, LEVEL_UNITS> LEVEL_OUT = {-1.56909, -1.52536, 2.22808};

// Confidence = logistic(bias + margin x ln(p / (1 - p)) + sharpness x ln(raw / mean)
//                       + loop x [snapped] + strongest x [the strongest grid]), p the chosen
// level's share.
inline constexpr double CONFIDENCE_BIAS = -0.109523;
inline constexpr double CONFIDENCE_MARGIN = 1.41076;
inline constexpr double CONFIDENCE_SHARPNESS = 0.271516;
inline constexpr double CONFIDENCE_LOOP = 0.217329;
inline constexpr double CONFIDENCE_STRONGEST = -0.587933;

}  // namespace orlenna
