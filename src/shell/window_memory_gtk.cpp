/*
 * Restores the window's size and state before it is shown, copies later changes into the caller's
 * Remembered as GTK signals them, and writes it to the profile folder on destroy. The handlers
 * share one heap WindowMemory that refers to that Remembered, so values set there elsewhere, such
 * as the chooser's folder, are written too.
 */
#include "shell/window_memory_gtk.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace orlenna::shell {
namespace {

struct WindowMemory {
  Remembered& remembered;
  std::string profile_folder;
};

std::string file_in(const std::string& folder) {
  gchar* path = g_build_filename(folder.c_str(), remembered_file_name, nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

std::vector<WindowSize> work_areas() {
  std::vector<WindowSize> areas;
  GdkDisplay* display = gdk_display_get_default();
  // Without a display the list stays empty, and size_to_open() gets no monitor to cut the size
  // down to.
  for (int i = 0; display != nullptr && i < gdk_display_get_n_monitors(display); ++i) {
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &area);
    if (area.width > 0 && area.height > 0) areas.push_back({area.width, area.height});
  }
  return areas;
}

// A maximised or tiled window has the size the desktop gave it; the size to come back to is the one
// the user chose before.
constexpr auto not_chosen_size = GdkWindowState(GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN |
                                                GDK_WINDOW_STATE_TILED);

void on_size_allocate(GtkWidget* widget, GdkRectangle*, gpointer data) {
  auto& memory = *static_cast<WindowMemory*>(data);
  GdkWindow* shown = gtk_widget_get_window(widget);
  if (shown != nullptr && (gdk_window_get_state(shown) & not_chosen_size) != 0) return;
  WindowSize size;
  gtk_window_get_size(GTK_WINDOW(widget), &size.width, &size.height);
  memory.remembered.size = size;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& memory = *static_cast<WindowMemory*>(data);
  // This event reports other state changes as well, so the flag is touched only when the maximised
  // bit itself changed.
  if ((event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED) != 0)
    memory.remembered.maximised = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& memory = *static_cast<WindowMemory*>(data);
  // The web view makes the profile folder once it stores something; a first run may not have yet.
  if (g_mkdir_with_parents(memory.profile_folder.c_str(), 0700) != 0 ||
      !write_remembered(file_in(memory.profile_folder), memory.remembered))
    std::fprintf(stderr, "orlenna-calculator: cannot keep the window's size in %s\n", memory.profile_folder.c_str());
}

}  // namespace

Remembered recall(const std::string& profile_folder) { return read_remembered(file_in(profile_folder)); }

void remember_window(GtkWindow* window, const WindowConfig& config, Remembered& remembered, std::string profile_folder) {
  const auto areas = work_areas();
  const WindowSize size = size_to_open(remembered, config, areas);
  // Set even for a window about to be maximised: it is the size to go back to when the user
  // unmaximises it.
  gtk_window_set_default_size(window, size.width, size.height);
  if (remembered.maximised) gtk_window_maximize(window);
  auto* memory = new WindowMemory{remembered, std::move(profile_folder)};
  g_signal_connect(window, "size-allocate", G_CALLBACK(on_size_allocate), memory);
  g_signal_connect(window, "window-state-event", G_CALLBACK(on_state), memory);
  // This connection owns the memory: its notifier deletes it once the closure goes, after
  // on_destroy() has used it. The other two connections only borrow the pointer.
  g_signal_connect_data(window, "destroy", G_CALLBACK(on_destroy), memory,
                        [](gpointer data, GClosure*) { delete static_cast<WindowMemory*>(data); }, GConnectFlags(0));
}

}  // namespace orlenna::shell
