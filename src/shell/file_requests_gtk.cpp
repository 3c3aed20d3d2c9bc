// The page's requests for the files lent to it: the listing of the latest drop, a file's bytes (in
// ranges, so that a media element can stream and seek in it), giving a file back, and the program's
// analysis of it. Reads go through the descriptor opened at the drop, on WebKit's reading threads.
#include <libsoup/soup.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "shell/analysis_requests_gtk.hpp"
#include "shell/file_requests_gtk.hpp"
#include "shell/file_services_gtk.hpp"
#include "shell/scheme_reply_gtk.hpp"
#include "shell/trace.hpp"

namespace orlenna::shell {
namespace {

// --- a stream of one byte range of an open file --------------------------------------------------

struct RangeStream {
  GInputStream parent;
  std::shared_ptr<const OpenFile>* file;  // kept open while the stream lives
  guint64 at;
  guint64 left;
};
struct RangeStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(RangeStream, range_stream, G_TYPE_INPUT_STREAM)

gssize range_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<RangeStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  const gsize want = static_cast<gsize>(std::min<guint64>(count, self->left));
  if (want == 0) return 0;
  for (;;) {
    const ssize_t got = ::pread((*self->file)->fd(), buffer, want, static_cast<off_t>(self->at));
    if (got >= 0) {
      self->at += static_cast<guint64>(got);
      self->left -= static_cast<guint64>(got);
      return got;
    }
    if (errno != EINTR) {
      g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(errno), g_strerror(errno));
      return -1;
    }
  }
}

void range_stream_finalize(GObject* object) {
  delete reinterpret_cast<RangeStream*>(object)->file;
  G_OBJECT_CLASS(range_stream_parent_class)->finalize(object);
}

void range_stream_class_init(RangeStreamClass* klass) {
  // Without read_async of its own, the stream is read on GIO's worker threads: a slow disk never
  // holds up the window.
  G_INPUT_STREAM_CLASS(klass)->read_fn = range_stream_read;
  G_OBJECT_CLASS(klass)->finalize = range_stream_finalize;
}

void range_stream_init(RangeStream* self) {
  self->file = nullptr;
  self->at = 0;
  self->left = 0;
}

GInputStream* range_stream_new(std::shared_ptr<const OpenFile> file, guint64 at, guint64 length) {
  auto* self = static_cast<RangeStream*>(g_object_new(range_stream_get_type(), nullptr));
  self->file = new std::shared_ptr<const OpenFile>(std::move(file));
  self->at = at;
  self->left = length;
  return G_INPUT_STREAM(self);
}

// --- replies ----------------------------------------------------------------------------------------

// Nothing the page is lent may outlive the lending in a cache.
SoupMessageHeaders* uncached(SoupMessageHeaders* headers = nullptr) {
  if (headers == nullptr) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  return headers;
}

void reply_text(WebKitURISchemeRequest* request, int status, const char* reason, const char* type, std::string text) {
  finish_request(request, status, reason, type, std::move(text), uncached());
}

void reply_json(WebKitURISchemeRequest* request, std::string json) {
  reply_text(request, 200, "OK", "application/json", std::move(json));
}

// The whole file, or the one byte range asked for.
void reply_file(WebKitURISchemeRequest* request, const DroppedFile& lent) {
  const auto& file = lent.file;
  if (const std::string why = file->changed(); !why.empty()) {
    reply_text(request, 410, "Gone", "text/plain", why);
    return;
  }
  const guint64 size = file->size();
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  if (tracing()) {
    const char* range = asked != nullptr ? soup_message_headers_get_one(asked, "Range") : nullptr;
    std::fprintf(stderr, "orlenna-calculator: lent file read (%s of %llu bytes)\n", range != nullptr ? range : "all",
                 static_cast<unsigned long long>(size));
  }
  SoupRange* ranges = nullptr;
  int count = 0;
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  if (asked != nullptr && soup_message_headers_get_ranges(asked, static_cast<goffset>(size), &ranges, &count)) {
    const auto first = static_cast<guint64>(ranges[0].start);
    const auto last = static_cast<guint64>(ranges[0].end);
    soup_message_headers_free_ranges(asked, ranges);
    soup_message_headers_set_content_range(headers, static_cast<goffset>(first), static_cast<goffset>(last),
                                           static_cast<goffset>(size));
    GInputStream* stream = range_stream_new(file, first, last - first + 1);
    finish_request(request, 206, "Partial Content", "application/octet-stream", stream,
                   static_cast<gint64>(last - first + 1), uncached(headers));
    g_object_unref(stream);
    return;
  }
  if (asked != nullptr && soup_message_headers_get_one(asked, "Range") != nullptr) {
    soup_message_headers_unref(headers);
    reply_text(request, 416, "Range Not Satisfiable", "text/plain", "no such byte range");
    return;
  }
  GInputStream* stream = range_stream_new(file, 0, size);
  finish_request(request, 200, "OK", "application/octet-stream", stream, static_cast<gint64>(size), uncached(headers));
  g_object_unref(stream);
}

void reply_listing(WebKitURISchemeRequest* request, FileServices& services) {
  trace_step("listing answered");
  reply_json(request, listing_json(services.dropped.list()));
}

void analyse(WebKitURISchemeRequest* request, const DroppedFile& lent, FileServices& services) {
  trace_step("analysis asked");
  g_object_ref(request);
  services.analyses.start(lent.file, lent.name, [request](std::string json) {
    trace_step("analysis answered");
    reply_json(request, std::move(json));
    g_object_unref(request);
  });
}

}  // namespace

void answer_waiting_listings(FileServices& services) {
  if (services.dropped.waiting()) return;
  auto waiting = std::move(services.waiting_listings);
  services.waiting_listings.clear();
  for (WebKitURISchemeRequest* request : waiting) {
    reply_listing(request, services);
    g_object_unref(request);
  }
}

bool answer_file_request(WebKitURISchemeRequest* request, std::string_view path, FileServices& services) {
  if (answer_analysis_request(request, path, services)) return true;
  const DropRequest asked = route_drop_request(path);
  if (asked.kind == DropRequestKind::not_ours) return false;
  if (asked.kind == DropRequestKind::listing) {
    // The files of the latest drop may still be opening: the answer waits for them.
    if (services.dropped.waiting())
      services.waiting_listings.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    else
      reply_listing(request, services);
    return true;
  }
  if (asked.kind == DropRequestKind::release) {
    services.dropped.release(asked.token);
    reply_text(request, 200, "OK", "text/plain", "");
    return true;
  }
  const auto lent = services.dropped.find(asked.token);
  if (!lent) {
    if (asked.kind == DropRequestKind::analysis)
      reply_text(request, 404, "Not Found", "application/json", failure_json("No such file was given to the page"));
    else
      reply_text(request, 404, "Not Found", "text/plain", "no such dropped file");
    return true;
  }
  if (asked.kind == DropRequestKind::analysis)
    analyse(request, *lent, services);
  else
    reply_file(request, *lent);
  return true;
}

}  // namespace orlenna::shell
