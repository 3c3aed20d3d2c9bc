// What users expect of any desktop program, done with GTK's own means: Ctrl+Q quits, Ctrl+W closes
// the window, F1 shows the About dialog (the program has no menu to hold it), and the web view's
// own context menu, meant for a browser, stays away. Only shell_gtk.cpp includes this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app_config.hpp"

namespace orlenna::shell {

// The application's actions "app.quit" and "app.about" and their keys. `config` must outlive `app`.
void add_application_actions(GtkApplication* app, const AppConfig& config);

// The window's action "win.close" (its key is set by add_application_actions).
void add_window_actions(GtkApplicationWindow* window);

// Right-click shows nothing, except in a text field or over selected text, where it offers only
// the editing actions (cut, copy, paste, select all). The page's own right-click handling is untouched.
void keep_context_menu_to_editing(WebKitWebView* view);

}  // namespace orlenna::shell
