// WebKitGTK delivers a drop from another program to the page as an event whose dataTransfer holds
// the file's address as text but no File (file access from data transfers is off in the web view on
// this platform). The shell sees the same drop first: it keeps the files of each drop and lends them
// to the page by token.
#include "shell/file_drop_gtk.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orlenna::shell {
namespace {

struct DropWatch {
  DroppedFiles* files = nullptr;
  GdkDragContext* drag = nullptr;  // the drag the files below came with; compared, never dereferenced
  std::vector<DroppedFile> pending;
  bool dropped = false;  // the user let go before the web view had the data
};

// Only local, regular files: a folder or a remote address has nothing for the page to read.
std::vector<DroppedFile> files_in(GtkSelectionData* data) {
  std::vector<DroppedFile> files;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return files;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    GFile* file = g_file_new_for_uri(*uri);
    gchar* path = g_file_get_path(file);
    if (path != nullptr && g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
      gchar* name = g_filename_display_basename(path);
      files.push_back({path, name});
      g_free(name);
    }
    g_free(path);
    g_object_unref(file);
  }
  g_strfreev(uris);
  return files;
}

// A drag that started in this program is the page's own: its data is whatever the page wrote, so a
// file address in it must never become something the page can read.
bool from_elsewhere(GdkDragContext* drag) { return gtk_drag_get_source_widget(drag) == nullptr; }

void on_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint,
                      gpointer watch_data) {
  auto& watch = *static_cast<DropWatch*>(watch_data);
  if (!from_elsewhere(drag)) return;
  auto files = files_in(data);
  if (files.empty()) return;                      // one of the drag's other formats
  if (watch.drag != drag) watch.dropped = false;  // a new drag: an earlier drop waits no longer
  watch.drag = drag;
  watch.pending = std::move(files);
  if (watch.dropped) {
    watch.files->offer(std::move(watch.pending));
    watch.dropped = false;
  }
}

// Runs before the web view takes the drop, so the files are offered before the page hears of it.
gboolean on_drop(GtkWidget*, GdkDragContext* drag, gint, gint, guint, gpointer watch_data) {
  auto& watch = *static_cast<DropWatch*>(watch_data);
  if (!from_elsewhere(drag)) {
    watch.files->offer({});  // nor may the page's own drop reach a file dropped before it
    return FALSE;
  }
  if (watch.drag == drag && !watch.pending.empty()) {
    watch.files->offer(std::move(watch.pending));
    watch.pending.clear();
  } else {
    watch.files->offer({});  // whatever was lent before is no longer the latest drop
    watch.drag = drag;
    watch.pending.clear();
    watch.dropped = true;
  }
  return FALSE;  // the web view still takes the drop and tells the page
}

void reply(WebKitURISchemeRequest* request, int status, const char* reason, const char* type, GInputStream* body,
           gint64 size) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void reply_text(WebKitURISchemeRequest* request, int status, const char* reason, const char* type, std::string text) {
  auto* body = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  reply(request, status, reason, type, stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void reply_file(WebKitURISchemeRequest* request, const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_SIZE,
                                      G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  // Streamed from the disk rather than read whole: a long recording is tens of megabytes.
  GFileInputStream* stream = nullptr;
  if (info != nullptr && g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR)
    stream = g_file_read(file, nullptr, nullptr);
  if (stream != nullptr) {
    reply(request, 200, "OK", "application/octet-stream", G_INPUT_STREAM(stream), g_file_info_get_size(info));
    g_object_unref(stream);
  } else {
    reply_text(request, 410, "Gone", "text/plain", "the dropped file can no longer be read");
  }
  if (info != nullptr) g_object_unref(info);
  g_object_unref(file);
}

}  // namespace

void collect_dropped_files(GtkWidget* view, DroppedFiles& files) {
  auto* watch = new DropWatch;
  watch->files = &files;
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), watch);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), watch);
  g_object_set_data_full(G_OBJECT(view), "orlenna-drop-watch", watch,
                         [](gpointer owned) { delete static_cast<DropWatch*>(owned); });
}

bool answer_dropped_file_request(WebKitURISchemeRequest* request, std::string_view path, DroppedFiles& files) {
  const DropRequest asked = route_drop_request(path);
  switch (asked.kind) {
    case DropRequestKind::not_ours:
      return false;
    case DropRequestKind::listing:
      reply_text(request, 200, "OK", "application/json", listing_json(files.list()));
      return true;
    case DropRequestKind::file:
      if (const auto dropped = files.take(asked.token))
        reply_file(request, *dropped);
      else
        reply_text(request, 404, "Not Found", "text/plain", "no such dropped file");
      return true;
  }
  return false;
}

}  // namespace orlenna::shell
