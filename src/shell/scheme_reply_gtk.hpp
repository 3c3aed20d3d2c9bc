// Every answer to a request of the program's own URL scheme is built here: status, Content-Type
// (also as a header, or fetch() on the page sees none), any further headers, then the body.
#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

namespace orlenna::shell {

// Finishes `request` with `body` (`size` bytes, or -1 when unknown). Takes `headers` when given;
// the stream stays the caller's.
void finish_request(WebKitURISchemeRequest* request, int status, const char* reason, const char* type,
                    GInputStream* body, gint64 size, SoupMessageHeaders* headers = nullptr);

// The same with a body held in memory.
void finish_request(WebKitURISchemeRequest* request, int status, const char* reason, const char* type,
                    std::string body, SoupMessageHeaders* headers = nullptr);

}  // namespace orlenna::shell
