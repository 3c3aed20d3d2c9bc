// The GTK side of lending the user's files to the page (see dropped_files.hpp): files dropped on the
// web view from other programs and files picked in the page's file chooser. The page then reads and
// analyses them by token (file_requests_gtk.hpp). Only shell_gtk.cpp includes this.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace orlenna::shell {

struct FileServices;

// From now on, every file another program drops on `view` and every file the user picks in the
// page's file chooser is lent to the page. The services live as long as the view. The chooser opens
// in `chooser_folder` (or the user's Music folder while it is empty) and keeps there the folder of
// the last file picked; it must outlive the view.
FileServices* lend_files_to_page(GtkWidget* view, std::string& chooser_folder);

}  // namespace orlenna::shell
