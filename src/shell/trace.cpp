/*
 * Keeps the result of the first environment lookup in a static, so changing the variable later has
 * no effect and an untraced step costs one test.
 */
#include "shell/trace.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace orlenna::shell {

bool tracing() {
  static const bool on = std::getenv("ORLENNA_TRACE_LOAD") != nullptr;
  return on;
}

void trace_step(const char* what) {
  if (!tracing()) return;
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  std::fprintf(stderr, "orlenna-calculator: %s at %lld us\n", what, static_cast<long long>(now.count()));
}

}  // namespace orlenna::shell
