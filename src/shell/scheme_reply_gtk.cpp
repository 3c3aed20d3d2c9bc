/*
 * Builds a scheme reply from its parts and hands it to WebKit. The overload that takes text wraps
 * its string as a memory stream and then goes through the stream overload, so both kinds of body
 * get the same headers.
 */
#include "shell/scheme_reply_gtk.hpp"

#include <utility>

namespace orlenna::shell {

void finish_request(WebKitURISchemeRequest* request, int status, const char* reason, const char* type,
                    GInputStream* body, gint64 size, SoupMessageHeaders* headers) {
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, type);
  if (headers == nullptr) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void finish_request(WebKitURISchemeRequest* request, int status, const char* reason, const char* type,
                    std::string body, SoupMessageHeaders* headers) {
  // The bytes point into this heap string, which is deleted only when the last reference to them
  // goes, so WebKit can still read the body after this function has returned.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  finish_request(request, status, reason, type, stream, static_cast<gint64>(g_bytes_get_size(bytes)), headers);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace orlenna::shell
