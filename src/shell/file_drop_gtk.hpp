// The GTK side of lending dropped files to the page (see dropped_files.hpp). Only shell_gtk.cpp
// includes this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

#include "shell/dropped_files.hpp"

namespace orlenna::shell {

// From now on, every file another program drops on `view` is offered in `files`, which must outlive it.
void collect_dropped_files(GtkWidget* view, DroppedFiles& files);

// Answers the page's requests under dropped_prefix; false when `path` is not one of them.
bool answer_dropped_file_request(WebKitURISchemeRequest* request, std::string_view path, DroppedFiles& files);

}  // namespace orlenna::shell
