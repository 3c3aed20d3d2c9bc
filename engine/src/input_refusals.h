// Refusals of inputs the method has no answer for, before any work is done.
#pragma once

#include "orlenna/analyze.h"

#include <cstddef>
#include <string>

namespace orlenna {

// Sample rates accepted: below 1 kHz nothing of a rhythm's attacks survives, and rates far
// above what any audio format uses are a broken header, not audio (a low rate would also
// make the resampled signal enormous).
inline constexpr double MIN_SAMPLE_RATE = 1000;
inline constexpr double MAX_SAMPLE_RATE = 1000000;

inline constexpr const char* TOO_SHORT = "File is too short to detect a tempo";
inline constexpr const char* NO_RHYTHM = "No rhythmic content found in this file";
inline constexpr const char* BAD_RATE = "Unsupported sample rate";
inline constexpr const char* BAD_SAMPLES = "The audio contains invalid samples";

// True when no sample is a NaN or an infinity.
bool allFinite(const float* samples, std::size_t count);

// Empty when the input can be analysed, else the message of why not.
std::string checkInput(const AnalysisInput& input);

}  // namespace orlenna
