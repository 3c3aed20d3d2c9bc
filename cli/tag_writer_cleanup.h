// What Ctrl+C, SIGTERM or SIGHUP must neither interrupt nor leave behind while tags are written:
// a temporary copy's name is removed before the program ends of the signal, and a file being
// written in place is finished (or put back) first, the signal taking effect just after.
#pragma once

namespace orlenna::cli::cleanup {

// Installs the handlers, once; signals the program was started to ignore stay ignored.
void install();

// Removes the name `name` in the folder open at `folder` if a signal ends the program before
// forget() is called with the returned ticket. `name` is at most 31 bytes. -1 when the table is
// full (the caller then removes the name on its own way out only).
int remember(int folder, const char* name);
void forget(int ticket);

// While one of these lives, the signals above wait; the last to go lets a waiting one through.
class Deferred {
 public:
  Deferred();
  ~Deferred();
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;
};

}  // namespace orlenna::cli::cleanup
