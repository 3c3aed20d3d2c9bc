// Build-time tool: writes the C++ source of an asset table.
//
//   orlenna-embed --out FILE.cpp --name FUNCTION (--folder DIR | --file PATH=/KEY)...
//
// Prints each file's raw and stored size, so the build log shows what the program carries.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "embed/pack.hpp"

namespace {

// What the arguments add up to; files are already read and compressed by the time parse returns.
struct Options {
  std::string out;
  std::string name;
  std::vector<orlenna::embed::PackedFile> files;
};

// Takes the arguments in pairs of flag and value. --folder and --file may repeat and add to the
// table in the order given, while a repeated --out or --name replaces the earlier value.
Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    // Checked before the flag is recognised, so an unknown flag in last place is reported as
    // lacking its value.
    if (i + 1 >= argc) throw std::runtime_error("missing value after " + std::string(flag));
    const std::string value = argv[++i];
    if (flag == "--out") {
      options.out = value;
    } else if (flag == "--name") {
      options.name = value;
    } else if (flag == "--folder") {
      auto packed = orlenna::embed::pack_folder(value);
      for (auto& file : packed) options.files.push_back(std::move(file));
    } else if (flag == "--file") {
      const auto eq = value.find('=');
      // Splits at the first "=", so "icons/a.png=/64" gives the file "icons/a.png" and the key
      // "/64". With nothing after the "=", compare sees an empty piece and the argument is
      // refused.
      if (eq == std::string::npos || value.compare(eq + 1, 1, "/") != 0)
        throw std::runtime_error("--file wants PATH=/KEY, got " + value);
      options.files.push_back(orlenna::embed::pack_file(value.substr(0, eq), value.substr(eq + 1)));
    } else {
      throw std::runtime_error("unknown option " + std::string(flag));
    }
  }
  if (options.out.empty() || options.name.empty()) throw std::runtime_error("--out and --name are required");
  if (options.files.empty()) throw std::runtime_error("no files to embed");
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parse(argc, argv);
    // The source is built in memory first, so a failure while packing or generating it leaves an
    // existing output file untouched.
    std::ostringstream source;
    orlenna::embed::write_table_source(source, options.files, options.name);
    std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
    out << source.str();
    // Closing flushes the buffer, so the check below also catches a write that fails only at that
    // point, such as on a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + options.out);
    for (const auto& file : options.files) {
      std::printf("embedded %s: %zu bytes, %zu stored\n", file.path.c_str(), file.raw_size, file.stored.size());
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orlenna-embed: %s\n", error.what());
    return 1;
  }
}
