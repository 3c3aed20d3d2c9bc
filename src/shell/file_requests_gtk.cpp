// The page's requests for the files lent to it: the listing of the latest drop, a file's bytes (in
// ranges, so that a media element can stream and seek in it), giving a file back, and the program's
// analysis of it. Reads go through the descriptor opened at the drop (lent_stream_gtk.hpp).
#include <libsoup/soup.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/analysis_requests_gtk.hpp"
#include "shell/byte_ranges.hpp"
#include "shell/file_requests_gtk.hpp"
#include "shell/file_services_gtk.hpp"
#include "shell/lent_stream_gtk.hpp"
#include "shell/scheme_reply_gtk.hpp"
#include "shell/trace.hpp"

namespace orlenna::shell {
namespace {

// --- replies ----------------------------------------------------------------------------------------

// Nothing the page is lent may outlive the lending in a cache.
SoupMessageHeaders* uncached() {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  return headers;
}

void reply_text(WebKitURISchemeRequest* request, int status, const char* reason, const char* type, std::string text) {
  finish_request(request, status, reason, type, std::move(text), uncached());
}

void reply_json(WebKitURISchemeRequest* request, std::string json) {
  reply_text(request, 200, "OK", "application/json", std::move(json));
}

// The whole file, the one byte range asked for, or 416 at once; every body is streamed from the file.
void reply_file(WebKitURISchemeRequest* request, const DroppedFile& lent) {
  const auto& file = lent.file;
  if (const std::string why = file->changed(); !why.empty()) {
    reply_text(request, 410, "Gone", "text/plain", why);
    return;
  }
  const std::uint64_t size = file->size();
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* range = asked != nullptr ? soup_message_headers_get_one(asked, "Range") : nullptr;
  if (tracing())
    std::fprintf(stderr, "orlenna-calculator: lent file read (%s of %llu bytes)\n", range != nullptr ? range : "all",
                 static_cast<unsigned long long>(size));
  const RangeAnswer answer = answer_range(range != nullptr ? std::optional<std::string_view>(range) : std::nullopt, size);
  SoupMessageHeaders* headers = uncached();
  soup_message_headers_append(headers, "Accept-Ranges", "bytes");
  if (answer.verdict == RangeVerdict::unsatisfiable) {
    soup_message_headers_append(headers, "Content-Range", unsatisfied_range(size).c_str());
    finish_request(request, 416, "Range Not Satisfiable", "text/plain", std::string(), headers);
    return;
  }
  const bool part = answer.verdict == RangeVerdict::part;
  const std::uint64_t first = part ? answer.first : 0;
  const std::uint64_t length = part ? answer.length() : size;
  if (part) soup_message_headers_append(headers, "Content-Range", content_range(answer, size).c_str());
  GInputStream* stream = lent_stream_new(webkit_uri_scheme_request_get_web_view(request), file, first, length);
  finish_request(request, part ? 206 : 200, part ? "Partial Content" : "OK", "application/octet-stream", stream,
                 static_cast<gint64>(length), headers);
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
