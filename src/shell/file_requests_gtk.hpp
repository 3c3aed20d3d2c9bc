// The page's requests for the files lent to it (see dropped_files.hpp): the listing of the latest
// drop, a file's bytes, giving a file back, and the program's analysis of it.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace orlenna::shell {

struct FileServices;

// Answers the page's requests for lent files and their analysis; false when `path` is none of them.
bool answer_file_request(WebKitURISchemeRequest* request, std::string_view path, FileServices& files);

// The page's listings that waited for the latest files to open.
void answer_waiting_listings(FileServices& services);

}  // namespace orlenna::shell
