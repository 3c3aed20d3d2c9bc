// The lent files' services on GLib's threads: files are opened off the window's thread, and
// analyses that answer from their worker threads are heard of on the window's thread.
#include "shell/file_services_gtk.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "shell/file_requests_gtk.hpp"
#include "shell/trace.hpp"

namespace orlenna::shell {
namespace {

// Analyses answer from their worker threads; the page hears of them on the window's thread.
void post_to_window(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// --- opening, off the window's thread ------------------------------------------------------------

struct Opening {
  FileServices* services;
  std::uint64_t batch;
  std::vector<GivenFile> given;
  std::vector<DroppedFile> opened;
};

// Only the first file is opened: the page asks for no other (see `not_lent`).
void open_in_thread(GTask*, gpointer, gpointer data, GCancellable*) {
  auto& opening = *static_cast<Opening*>(data);
  for (auto& file : opening.given)
    opening.opened.push_back(opening.opened.empty() ? open_dropped_file(file.path, std::move(file.name))
                                                    : not_lent(std::move(file.name)));
}

void on_opened(GObject*, GAsyncResult* result, gpointer) {
  auto& opening = *static_cast<Opening*>(g_task_get_task_data(G_TASK(result)));
  FileServices& services = *opening.services;
  // The page analyses the first file of a drop or a choice: its analysis starts now rather than
  // when the page has listed the files and asked.
  DroppedFile first = opening.opened.empty() ? DroppedFile{} : opening.opened.front();
  if (services.dropped.settle(opening.batch, std::move(opening.opened)) && first.file) {
    trace_step("analysis started");
    services.analyses.prepare(first.file, first.name);
  }
  answer_waiting_listings(services);
}

}  // namespace

FileServices::FileServices() : analyses(post_to_window) {}

std::vector<GivenFile> local_files(const char* const* uris) {
  std::vector<GivenFile> files;
  for (const char* const* uri = uris; *uri != nullptr; ++uri) {
    GFile* file = g_file_new_for_uri(*uri);
    if (gchar* path = g_file_get_path(file)) {
      gchar* name = g_filename_display_basename(path);
      files.push_back({path, name});
      g_free(name);
      g_free(path);
    }
    g_object_unref(file);
  }
  return files;
}

void open_given_files(FileServices& services, std::vector<GivenFile> files) {
  auto* opening = new Opening{&services, services.dropped.expect(), std::move(files), {}};
  GTask* task = g_task_new(nullptr, nullptr, on_opened, nullptr);
  g_task_set_task_data(task, opening, [](gpointer data) { delete static_cast<Opening*>(data); });
  g_task_run_in_thread(task, open_in_thread);
  g_object_unref(task);
}

}  // namespace orlenna::shell
