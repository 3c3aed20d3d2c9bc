/*
 * Renders a finished analysis as a line for people, a JSON object or a tsv row. The renderers
 * dereference the analysis result without a check, so a failed analysis must not reach them.
 * Returned strings have no final newline; the caller adds it.
 */
#include "report.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "name_escape.h"

namespace orlenna::cli {

namespace {

// The pattern must take exactly one double. snprintf cuts a result longer than 63 characters
// rather than overrunning the buffer.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

}  // namespace

std::string textLine(const FileAnalysis& file) {
  const AnalysisResult& r = *file.analysis.result;
  std::string line = escapeName(file.path) + ": " + format("%.2f", r.bpm) + " BPM";
  line += ", confidence " + format("%.0f", r.confidence * 100) + "%";
  line += ", downbeat " + std::to_string(r.downbeat);
  line += ", beat offset " + format("%.3f", r.beatOffset) + " s";
  line += r.snapped ? ", loop of " + std::to_string(r.snapped->bars) + " bars" : ", no loop fit";
  if (!r.alternatives.empty()) {
    line += ", alternatives";
    for (std::size_t i = 0; i < r.alternatives.size(); ++i) {
      // Values 64 and 256 give "alternatives 64.00 / 256.00".
      line += (i ? " / " : " ") + format("%.2f", r.alternatives[i]);
    }
  }
  if (file.tag && !file.tag->written.empty()) line += ", tagged " + file.tag->written;
  return line;
}

std::string jsonLine(const FileAnalysis& file) {
  const AnalysisResult& r = *file.analysis.result;
  // The ordered type prints fields in the order they are assigned; plain nlohmann::json would sort
  // them by name.
  nlohmann::ordered_json j;
  j["file"] = file.path;
  // The JSON string of a name that is not UTF-8 has U+FFFD in place of the odd bytes; the bytes
  // themselves come in one more field, so the name still finds the file.
  if (!isValidUtf8(file.path)) j["fileBase64"] = base64(file.path);
  j["duration"] = file.duration;
  j["bpm"] = r.bpm;
  j["beatOffset"] = r.beatOffset;
  j["downbeat"] = r.downbeat;
  j["confidence"] = r.confidence;
  j["snapped"] = r.snapped ? nlohmann::ordered_json{{"beats", r.snapped->beats},
                                                    {"bars", r.snapped->bars}}
                           : nlohmann::ordered_json(nullptr);
  j["alternatives"] = r.alternatives;
  // Three cases stay distinct: no field without a tag outcome, null when nothing was written,
  // otherwise the text written.
  if (file.tag)
    j["tag"] = file.tag->written.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(file.tag->written);
  // Indent -1 keeps the object on one line. With the default error handler, dump would throw on a
  // name that is not UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string tsvHeader(bool tagColumn) {
  return std::string("bpm\tconfidence\tdownbeat\tbeatOffset\tloopBars\talternatives\t") + (tagColumn ? "tag\t" : "") +
         "file";
}

std::string tsvRow(const FileAnalysis& file, bool tagColumn) {
  const AnalysisResult& r = *file.analysis.result;
  std::string row;
  // Confidence stays a fraction here: 0.87, where textLine prints 87%. The order of cells must
  // match tsvHeader.
  for (const std::string& cell : {format("%.2f", r.bpm), format("%.2f", r.confidence), std::to_string(r.downbeat),
                                  format("%.3f", r.beatOffset)}) {
    row += cell;
    row += '\t';
  }
  // Without a loop fit the cell is empty, but its tab still follows, so later columns keep their
  // place.
  if (r.snapped) row += std::to_string(r.snapped->bars);
  row += '\t';
  for (std::size_t i = 0; i < r.alternatives.size(); ++i) {
    if (i > 0) row += ',';
    row += format("%.2f", r.alternatives[i]);
  }
  row += '\t';
  // Must be the value given to tsvHeader, or rows and header differ by a column.
  if (tagColumn) {
    if (file.tag) row += file.tag->written;
    row += '\t';
  }
  // Last, so that nothing in a name can shift a column; escaped, so that it stays one row.
  row += escapeName(file.path);
  return row;
}

}  // namespace orlenna::cli
