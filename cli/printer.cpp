#include "printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "name_escape.h"
#include "report.h"

namespace orlenna::cli {

Printer::Printer(Format format, bool showProgress, std::size_t total, bool tagColumn)
    : format_(format), tagColumn_(tagColumn), showProgress_(showProgress && total > 0), total_(total) {}

void Printer::begin() {
  if (format_ == Format::Tsv) out(tsvHeader(tagColumn_));
  drawProgress();
}

void Printer::result(const FileAnalysis& file) {
  clearProgress();
  switch (format_) {
    case Format::Text: out(textLine(file)); break;
    case Format::Tsv: out(tsvRow(file, tagColumn_)); break;
    case Format::Json: out(jsonLine(file)); break;
  }
  drawProgress();
}

void Printer::problem(const std::string& name, const std::string& why) {
  clearProgress();
  std::fprintf(stderr, "orlenna-bpm: %s: %s\n", escapeName(name).c_str(), why.c_str());
  drawProgress();
}

void Printer::progress(std::size_t done) {
  done_ = done;
  drawProgress();
}

void Printer::end() {
  clearProgress();
  showProgress_ = false;
  if (std::fflush(stdout) != 0 && !writeError_) writeError_ = errno ? errno : EIO;
}

void Printer::drawProgress() {
  if (!showProgress_) return;
  std::fprintf(stderr, "\r\033[Kanalysed %zu of %zu file%s", done_, total_, total_ == 1 ? "" : "s");
  std::fflush(stderr);
  progressShown_ = true;
}

void Printer::clearProgress() {
  if (!progressShown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  progressShown_ = false;
}

void Printer::out(const std::string& line) {
  if (writeError_) return;  // the first failure is the one reported; the rest would only repeat it
  errno = 0;
  // Flushed line by line, so that results appear as files finish even through a pipe.
  if (std::fputs(line.c_str(), stdout) < 0 || std::fputc('\n', stdout) < 0 || std::fflush(stdout) != 0)
    writeError_ = errno ? errno : EIO;
}

void holdClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is this one.
      const int held = ::open("/dev/null", O_RDONLY);
      if (held >= 0 && held != fd) ::close(held);
    }
  }
}

}  // namespace orlenna::cli
