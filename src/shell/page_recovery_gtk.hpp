// The GTK side of bringing a dying page back (see page_recovery.hpp). Only shell_gtk.cpp includes this.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace orlenna::shell {

// From now on, when the process behind `view` ends or hangs, the view shows a message and loads
// `start_url` again. `page_url` is the page's origin, under which the message's buttons are addressed.
// Call it before connecting any other "decide-policy" handler: it takes those buttons' navigations.
void recover_dying_page(WebKitWebView* view, const std::string& page_url, const std::string& start_url);

}  // namespace orlenna::shell
