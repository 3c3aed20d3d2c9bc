// WebKitGTK delivers a drop from another program to the page as an event whose dataTransfer holds
// the file's address as text but no File (file access from data transfers is off in the web view on
// this platform). The shell sees the same drop first: it opens the files of each drop and lends them
// to the page by token. Files picked in the page's file chooser are lent the same way, so that the
// program can analyse them too.
#include "shell/file_drop_gtk.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orlenna/audio_files.h"
#include "orlenna/decode.h"
#include "shell/file_requests_gtk.hpp"
#include "shell/file_services_gtk.hpp"
#include "shell/trace.hpp"

namespace orlenna::shell {
namespace {

struct DropWatch {
  FileServices* services = nullptr;
  GdkDragContext* drag = nullptr;  // the drag the files below came with; compared, never dereferenced
  std::vector<GivenFile> pending;
  bool dropped = false;  // the user let go before the web view had the data
};

// A drag that started in this program is the page's own: its data is whatever the page wrote, so a
// file address in it must never become something the page can read.
bool from_elsewhere(GdkDragContext* drag) { return gtk_drag_get_source_widget(drag) == nullptr; }

void on_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer watch_data) {
  auto& watch = *static_cast<DropWatch*>(watch_data);
  if (!from_elsewhere(drag)) return;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return;  // one of the drag's other formats
  auto files = local_files(uris);
  g_strfreev(uris);
  if (watch.drag != drag) watch.dropped = false;  // a new drag: an earlier drop waits no longer
  watch.drag = drag;
  if (watch.dropped) {
    open_given_files(*watch.services, std::move(files));  // remote addresses only: an empty drop
    watch.dropped = false;
  } else {
    watch.pending = std::move(files);
  }
}

// Runs before the web view takes the drop, so the page's listing already waits for these files
// when the page hears of the drop.
gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer watch_data) {
  auto& watch = *static_cast<DropWatch*>(watch_data);
  trace_step("drop");
  if (!from_elsewhere(drag)) {
    open_given_files(*watch.services, {});  // nor may the page's own drop reach a file dropped before it
    return FALSE;
  }
  if (watch.drag == drag && !watch.pending.empty()) {
    open_given_files(*watch.services, std::move(watch.pending));
    watch.pending.clear();
  } else {
    // The data follows; until it has come and its files are open, the page's listing waits, but
    // not for ever: a drop whose data never comes lends nothing.
    struct Late {
      FileServices* services;
      std::uint64_t batch;
    };
    auto* late = new Late{watch.services, watch.services->dropped.expect()};
    g_timeout_add_seconds_full(
        G_PRIORITY_DEFAULT, 10,
        [](gpointer data) {
          const auto& [services, batch] = *static_cast<Late*>(data);
          services->dropped.settle(batch, {});
          answer_waiting_listings(*services);
          return G_SOURCE_REMOVE;
        },
        late, [](gpointer data) { delete static_cast<Late*>(data); });
    watch.drag = drag;
    watch.pending.clear();
    watch.dropped = true;
  }
  return FALSE;  // the web view still takes the drop and tells the page
}

// A file is on its way (dragged over the window, or the chooser is open): the decoders load now,
// while the user still moves the pointer or picks, rather than after the file has arrived.
void warm_decoders(FileServices& services) { services.analyses.warm_up(prepareDecoding); }

gboolean on_drag_motion(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer watch_data) {
  if (from_elsewhere(drag)) warm_decoders(*static_cast<DropWatch*>(watch_data)->services);
  return FALSE;  // the web view still follows the drag
}

// The page's chooser: the host shows it, so that what the user picks is opened and lent like a drop
// before the page hears of the choice.
struct Chooser {
  FileServices* services;
  std::string* folder;  // where it opens: the folder of the last file picked
};

struct Choosing {
  Chooser chooser;
  WebKitFileChooserRequest* request;
};

// "*.[wW][aA][vV]": GTK's patterns match case, and files come named both ways.
std::string either_case(std::string_view extension) {
  std::string pattern = "*";
  for (const char c : extension) {
    const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
    if (lower == upper) pattern += c;
    else pattern += std::string("[") + lower + upper + "]";
  }
  return pattern;
}

// The formats the detector reads come first and are chosen; every file is one choice away.
void offer_audio_files(GtkFileChooser* dialog) {
  GtkFileFilter* audio = gtk_file_filter_new();
  gtk_file_filter_set_name(audio, "Audio files");
  for (const auto extension : AUDIO_EXTENSIONS) gtk_file_filter_add_pattern(audio, either_case(extension).c_str());
  GtkFileFilter* everything = gtk_file_filter_new();
  gtk_file_filter_set_name(everything, "All files");
  gtk_file_filter_add_pattern(everything, "*");
  gtk_file_chooser_add_filter(dialog, audio);
  gtk_file_chooser_add_filter(dialog, everything);
  gtk_file_chooser_set_filter(dialog, audio);
}

// The folder the last file was picked from while it still exists, else the user's Music folder.
void open_where_the_user_was(GtkFileChooser* dialog, const std::string& last) {
  const char* music = g_get_user_special_dir(G_USER_DIRECTORY_MUSIC);
  for (const char* folder : {last.empty() ? nullptr : last.c_str(), music}) {
    if (folder != nullptr && g_file_test(folder, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(dialog, folder);
      return;
    }
  }
}

void on_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Choosing> choosing(static_cast<Choosing*>(data));
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<GivenFile> files;
    std::vector<const gchar*> paths;
    for (GSList* item = names; item != nullptr; item = item->next) {
      auto* path = static_cast<const gchar*>(item->data);
      gchar* name = g_filename_display_basename(path);
      files.push_back({path, name});
      g_free(name);
      paths.push_back(path);
    }
    if (!paths.empty()) {
      gchar* folder = g_path_get_dirname(paths.front());
      *choosing->chooser.folder = folder;
      g_free(folder);
    }
    paths.push_back(nullptr);
    open_given_files(*choosing->chooser.services, std::move(files));
    webkit_file_chooser_request_select_files(choosing->request, paths.data());
    g_slist_free_full(names, g_free);
  } else {
    webkit_file_chooser_request_cancel(choosing->request);
  }
  g_object_unref(choosing->request);
  g_object_unref(dialog);
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer data) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Open an audio file", GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Open",
      "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), webkit_file_chooser_request_get_select_multiple(request));
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  const auto& chooser = *static_cast<Chooser*>(data);
  offer_audio_files(GTK_FILE_CHOOSER(dialog));
  open_where_the_user_was(GTK_FILE_CHOOSER(dialog), *chooser.folder);
  auto* choosing = new Choosing{chooser, WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))};
  warm_decoders(*chooser.services);
  g_signal_connect(dialog, "response", G_CALLBACK(on_chosen), choosing);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;
}

}  // namespace

FileServices* lend_files_to_page(GtkWidget* view, std::string& chooser_folder) {
  auto* services = new FileServices;
  g_object_set_data_full(G_OBJECT(view), "orlenna-file-services", services,
                         [](gpointer owned) { delete static_cast<FileServices*>(owned); });
  auto* watch = new DropWatch;
  watch->services = services;
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), watch);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), watch);
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), watch);
  auto* chooser = new Chooser{services, &chooser_folder};
  g_signal_connect_data(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), chooser,
                        [](gpointer owned, GClosure*) { delete static_cast<Chooser*>(owned); }, GConnectFlags(0));
  g_object_set_data_full(G_OBJECT(view), "orlenna-drop-watch", watch,
                         [](gpointer owned) { delete static_cast<DropWatch*>(owned); });
  return services;
}

}  // namespace orlenna::shell
