// The GTK side of lending the user's files to the page (see dropped_files.hpp): files dropped on the
// web view from other programs and files picked in the page's file chooser, opened off the window's
// thread, read and analysed by token. Only shell_gtk.cpp includes this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace orlenna::shell {

struct FileServices;

// From now on, every file another program drops on `view` and every file the user picks in the
// page's file chooser is lent to the page. The services live as long as the view.
FileServices* lend_files_to_page(GtkWidget* view);

// Answers the page's requests for lent files and their analysis; false when `path` is none of them.
bool answer_file_request(WebKitURISchemeRequest* request, std::string_view path, FileServices& files);

}  // namespace orlenna::shell
