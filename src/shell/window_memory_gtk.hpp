// The window opens at the size it had last time, maximised if it was, and the file chooser in the
// folder it last took a file from (see remembered.hpp for the rules). Only shell_gtk.cpp includes this.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app_config.hpp"
#include "shell/remembered.hpp"

namespace orlenna::shell {

// Reads what the last run left in `profile_folder`, or nothing.
Remembered recall(const std::string& profile_folder);

// Gives `window` (not shown yet) its remembered size and state, follows them while it is open, and
// writes them with the rest of `remembered` into `profile_folder` when it closes. `remembered`
// must outlive the window.
void remember_window(GtkWindow* window, const WindowConfig& config, Remembered& remembered, std::string profile_folder);

}  // namespace orlenna::shell
