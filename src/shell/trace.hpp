// The program's trace for tests and measurements: with ORLENNA_TRACE_LOAD set in the environment,
// the host writes each step of loading the page and of handling a file on standard error, and the
// web view copies the page's console there too.
#pragma once

namespace orlenna::shell {

// Whether ORLENNA_TRACE_LOAD is set (read once, at the first call).
bool tracing();

// When tracing, writes "orlenna-calculator: <what> at <wall clock µs> us" on standard error, so that
// a test or a measurement can follow a file from the drop to the answer against the wall clock.
void trace_step(const char* what);

}  // namespace orlenna::shell
