#include "tag_writer_cleanup.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace orlenna::cli::cleanup {

namespace {

// One slot per copy that has a name; as many as files can be tagged at once.
constexpr int SLOTS = 1024;
struct Slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name to remove
  int folder = -1;
  char name[32] = {};
};
Slot slots[SLOTS];

std::atomic<int> deferred{0};
std::atomic<int> waiting{0};  // the signal that arrived while deferred, 0 for none

constexpr int HANDLED[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls from here on.
void endOf(int signal) {
  for (Slot& slot : slots)
    if (slot.state.load() == 2) ::unlinkat(slot.folder, slot.name, 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

void onSignal(int signal) {
  waiting.store(signal);
  if (deferred.load() > 0) return;
  endOf(signal);
}

}  // namespace

void install() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const int signal : HANDLED) {
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
      struct sigaction handler {};
      handler.sa_handler = onSignal;
      ::sigemptyset(&handler.sa_mask);
      ::sigaction(signal, &handler, nullptr);
    }
  });
}

int remember(int folder, const char* name) {
  if (std::strlen(name) >= sizeof Slot::name) return -1;
  for (int i = 0; i < SLOTS; ++i) {
    int free = 0;
    if (!slots[i].state.compare_exchange_strong(free, 1)) continue;
    slots[i].folder = folder;
    std::strcpy(slots[i].name, name);
    slots[i].state.store(2);
    return i;
  }
  return -1;
}

void forget(int ticket) {
  if (ticket >= 0 && ticket < SLOTS) slots[ticket].state.store(0);
}

Deferred::Deferred() { deferred.fetch_add(1); }

Deferred::~Deferred() {
  if (deferred.fetch_sub(1) == 1)
    if (const int signal = waiting.load(); signal != 0) endOf(signal);
}

}  // namespace orlenna::cli::cleanup
