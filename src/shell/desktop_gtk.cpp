#include "shell/desktop_gtk.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orlenna::shell {
namespace {

void close_every_window(GSimpleAction*, GVariant*, gpointer app) {
  // Closing, rather than g_application_quit, takes the same path as the close button: the page's
  // storage is flushed as the web view goes, and the application ends with its last window.
  GList* windows = g_list_copy(gtk_application_get_windows(GTK_APPLICATION(app)));
  for (GList* window = windows; window != nullptr; window = window->next) gtk_window_close(GTK_WINDOW(window->data));
  g_list_free(windows);
}

// "Orlenna Calculator — offline music calculator" says under the name: "offline music calculator".
std::string summary_of(std::string_view description) {
  constexpr std::string_view dash = "— ";
  const auto at = description.find(dash);
  return std::string(at == std::string_view::npos ? description : description.substr(at + dash.size()));
}

// The largest of the window icons, at the size GNOME's About dialogs show: 128 px.
GdkPixbuf* about_logo() {
  constexpr int size = 128;
  GList* icons = gtk_window_get_default_icon_list();
  GdkPixbuf* largest = nullptr;
  for (GList* icon = icons; icon != nullptr; icon = icon->next)
    if (largest == nullptr || gdk_pixbuf_get_width(GDK_PIXBUF(icon->data)) > gdk_pixbuf_get_width(largest))
      largest = GDK_PIXBUF(icon->data);
  GdkPixbuf* logo = largest == nullptr                           ? nullptr
                    : gdk_pixbuf_get_width(largest) <= size ? GDK_PIXBUF(g_object_ref(largest))
                                                            : gdk_pixbuf_scale_simple(largest, size, size, GDK_INTERP_BILINEAR);
  g_list_free(icons);
  return logo;
}

void show_about(GSimpleAction*, GVariant*, gpointer data) {
  const auto& config = *static_cast<const AppConfig*>(data);
  GtkWindow* parent = gtk_application_get_active_window(GTK_APPLICATION(g_application_get_default()));
  const std::string name(config.product_name);
  const std::string title = "About " + name;
  const std::string version(config.version);
  const std::string summary = summary_of(config.description);
  const std::string copyright = "© " + std::string(config.maker);
  // The licence's own text behind the dialog's License button. GTK's sentence for a licence it
  // knows by type names the MIT licence "the The MIT License (MIT)".
  const std::string licence(config.licence_text);
  GdkPixbuf* logo = about_logo();
  // gtk_show_about_dialog keeps one dialog per parent and brings it back on the next call.
  gtk_show_about_dialog(parent, "title", title.c_str(), "program-name", name.c_str(), "version", version.c_str(),
                        "comments", summary.c_str(), "copyright", copyright.c_str(), "logo", logo, "license",
                        licence.c_str(), "wrap-license", TRUE, nullptr);
  if (logo != nullptr) g_object_unref(logo);
}

void close_window(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

constexpr std::array editing_actions{
    WEBKIT_CONTEXT_MENU_ACTION_CUT,        WEBKIT_CONTEXT_MENU_ACTION_COPY,
    WEBKIT_CONTEXT_MENU_ACTION_PASTE,      WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT,
    WEBKIT_CONTEXT_MENU_ACTION_DELETE,     WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL,
};

bool is_editing(WebKitContextMenuItem* item) {
  const auto action = webkit_context_menu_item_get_stock_action(item);
  return std::find(editing_actions.begin(), editing_actions.end(), action) != editing_actions.end();
}

// Leaves the editing actions, with a separator only where one stood between two of them.
void keep_editing_items(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> unwanted;
  bool after_item = false, separator_pending = false;
  for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
    if (webkit_context_menu_item_is_separator(item)) {
      if (after_item && !separator_pending) {
        separator_pending = true;
        continue;
      }
      unwanted.push_back(item);
    } else if (is_editing(item)) {
      after_item = true;
      separator_pending = false;
    } else {
      unwanted.push_back(item);
    }
  }
  for (auto* item : unwanted) webkit_context_menu_remove(menu, item);
  // A separator that nothing followed is now the last item.
  const guint count = webkit_context_menu_get_n_items(menu);
  if (count > 0) {
    auto* last = webkit_context_menu_get_item_at_position(menu, count - 1);
    if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
  }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  const bool editing = webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit);
  if (!editing) return TRUE;
  keep_editing_items(menu);
  return webkit_context_menu_get_n_items(menu) == 0;
}

}  // namespace

void add_application_actions(GtkApplication* app, const AppConfig& config) {
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(close_every_window), app);
  GSimpleAction* about = g_simple_action_new("about", nullptr);
  g_signal_connect(about, "activate", G_CALLBACK(show_about), const_cast<AppConfig*>(&config));
  for (GSimpleAction* action : {quit, about}) {
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(action));
    g_object_unref(action);
  }
  static constexpr const char* quit_keys[] = {"<Primary>q", nullptr};
  static constexpr const char* close_keys[] = {"<Primary>w", nullptr};
  static constexpr const char* about_keys[] = {"F1", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", quit_keys);
  gtk_application_set_accels_for_action(app, "win.close", close_keys);
  gtk_application_set_accels_for_action(app, "app.about", about_keys);
}

void add_window_actions(GtkApplicationWindow* window) {
  GSimpleAction* close = g_simple_action_new("close", nullptr);
  g_signal_connect(close, "activate", G_CALLBACK(close_window), window);
  g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(close));
  g_object_unref(close);
}

void keep_context_menu_to_editing(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace orlenna::shell
