// The shell on GTK 3 and WebKitGTK (API 4.1): the window, the web view and its scheme. The other
// files that know either toolkit are named *_gtk too (see shell.hpp).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_table.hpp"
#include "shell/desktop_gtk.hpp"
#include "shell/file_drop_gtk.hpp"
#include "shell/file_requests_gtk.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/page_recovery_gtk.hpp"
#include "shell/scheme_reply_gtk.hpp"
#include "shell/shell.hpp"
#include "shell/trace.hpp"
#include "shell/window_memory_gtk.hpp"

namespace orlenna::shell {
namespace {

// The page's origin is <scheme>://<host>; the host names nothing real, it only gives the origin a
// non-empty authority so that local storage can be kept for it.
constexpr char page_scheme[] = "orlenna";
constexpr char page_host[] = "app";

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GFreeString {
  void operator()(char* text) const { g_free(text); }
};
using OwnedCString = std::unique_ptr<char, GFreeString>;

struct Shell {
  const AppConfig& config;
  assets::AssetTable page;
  std::string page_url;
  std::string profile;  // the web view's persistent data, and the window's own memory
  Remembered remembered{};
  GtkWidget* window = nullptr;
  FileServices* files = nullptr;  // the files the user gave the page, while the view exists
  GObjectPtr<WebKitWebContext> context{};
};

// --- Serving the page -------------------------------------------------------------------------

void answer_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // Another host under the same scheme is another origin; it gets nothing.
  const bool own_origin = decide_navigation(shell.page_url, uri) == Verdict::stay;
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (own_origin && path != nullptr && shell.files != nullptr && answer_file_request(request, path, *shell.files))
    return;
  assets::Reply reply = assets::serve(own_origin ? shell.page : assets::AssetTable{}, path != nullptr ? path : "");
  const std::string content_type(reply.content_type);
  const std::string reason(reply.reason);
  finish_request(request, reply.status, reason.c_str(), content_type.c_str(), std::move(reply.body));
}

// --- Where the page may go ----------------------------------------------------------------------

void open_in_browser(const Shell& shell, const char* uri) {
  if (uri == nullptr || decide_new_browsing_context(uri) != Verdict::open_in_browser) return;
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(GTK_WINDOW(shell.window), uri, GDK_CURRENT_TIME, &error)) {
    std::fprintf(stderr, "orlenna-calculator: cannot open %s in the browser: %s\n", uri, error->message);
    g_error_free(error);
  }
}

const char* target_of(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  const auto& shell = *static_cast<const Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = target_of(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A link with target="_blank": the browser gets it, the web view opens nothing.
    open_in_browser(shell, target);
    webkit_policy_decision_ignore(decision);
  } else if (target != nullptr && decide_navigation(shell.page_url, target) == Verdict::stay) {
    webkit_policy_decision_use(decision);
  } else {
    // Also what keeps a file dropped outside the page's drop zone from replacing the page.
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

// window.open() comes here without a policy decision first.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  open_in_browser(*static_cast<const Shell*>(data), target_of(action));
  return nullptr;
}

// Lets a measurement see when the page's load event has fired, against the wall clock.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  static constexpr const char* names[] = {"started", "redirected", "committed", "finished"};
  std::fprintf(stderr, "orlenna-calculator: load %s at %lld us\n", names[event], static_cast<long long>(g_get_real_time()));
}

// --- The window ---------------------------------------------------------------------------------

std::optional<RunError> set_default_icons(assets::AssetTable icons) {
  GList* pixbufs = nullptr;
  for (const auto& icon : icons) {
    const auto png = assets::decode_asset(icon);
    if (!png) return RunError{"the embedded icon " + std::string(icon.path) + " is damaged"};
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    GError* error = nullptr;
    if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()), png->size(), &error) ||
        !gdk_pixbuf_loader_close(loader.get(), &error)) {
      RunError failure{"cannot read the embedded icon " + std::string(icon.path) + ": " + error->message};
      g_error_free(error);
      g_list_free_full(pixbufs, g_object_unref);
      return failure;
    }
    pixbufs = g_list_append(pixbufs, g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader.get())));
  }
  gtk_window_set_default_icon_list(pixbufs);
  g_list_free_full(pixbufs, g_object_unref);
  return std::nullopt;
}

GdkRGBA to_gdk(Rgba colour) {
  return {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

void paint_background(GtkWidget* window, Rgba colour) {
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  // gdk_rgba_to_string writes decimals with a point whatever the locale; CSS wants nothing else.
  const GdkRGBA rgba = to_gdk(colour);
  OwnedCString value(gdk_rgba_to_string(&rgba));
  const std::string rule = std::string("window { background-color: ") + value.get() + "; }";
  gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The CSS colours only what GTK draws. Until it draws (a window just mapped, or shown again
  // while the process is busy) the X server shows the window's own background, which GTK leaves
  // unset: the contents are then undefined, black or grey. The server paints a set one at once.
  gtk_widget_realize(window);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(window), &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// The page's title texts show as GTK tooltips, which the theme draws in translucent black: only a
// compositing desktop blends that; on a display without one (a plain X server, a remote session)
// each is an opaque black box. Drawn opaque in the page's own panel colours, with square corners
// (round ones leave black corners where nothing blends them), they look the same everywhere, and
// like the page.
void style_tooltips() {
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(css.get(),
                                  "tooltip, tooltip.background { background-color: #f6f1e5; color: #26221c;"
                                  " border: 1px solid #d9d3c5; border-radius: 0; text-shadow: none; box-shadow: none; }"
                                  " tooltip * { color: #26221c; text-shadow: none; }",
                                  -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* make_window(GtkApplication* app, const WindowConfig& config) {
  GtkWidget* window = gtk_application_window_new(app);
  const std::string title(config.title);
  const std::string role(config.label);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), role.c_str());
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), config.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), config.decorated);
  paint_background(window, config.background);
  return window;
}

// --- The web view -------------------------------------------------------------------------------

std::string profile_folder(const char* base, std::string_view package_name) {
  OwnedCString path(g_build_filename(base, std::string(package_name).c_str(), nullptr));
  return path.get();
}

// The profile persists, so the page's local storage survives restarts.
GObjectPtr<WebKitWebContext> make_context(const AppConfig& config, Shell& shell) {
  const std::string cache = profile_folder(g_get_user_cache_dir(), config.package_name);
  GObjectPtr<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
      "base-data-directory", shell.profile.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(storage.get()));
  // One page that lives as long as the process: no use for a memory cache of other pages.
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  // Secure: the page is a secure context, so it has the Clipboard API. CORS-enabled: without it the
  // web view does not hand top-level navigations to the scheme's handler.
  webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
  webkit_web_context_register_uri_scheme(context.get(), page_scheme, answer_request, &shell, nullptr);
  return context;
}

GtkWidget* make_web_view(WebKitWebContext* context, Rgba background) {
  // The page's sounds start without waiting for a click, as a desktop program's do.
  GObjectPtr<WebKitWebsitePolicies> policies(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
#endif
  // Lets a test or a measurement follow what the page reports on its console.
  if (tracing())
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  // The page is flat 2D (text, a few canvases, short transitions): painted without GPU compositing
  // it needs about 130 MB less, and where the GPU is emulated in software (virtual machines, remote
  // sessions, a display without a GL driver) every repaint no longer costs a software-GL frame that
  // competes for the processor with a running analysis.
  webkit_settings_set_hardware_acceleration_policy(settings.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // WebKitGTK binds no page-zoom keys or gestures of its own, so nothing is needed to keep them off.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "website-policies",
                                            policies.get(), "settings", settings.get(), nullptr));
  const GdkRGBA colour = to_gdk(background);
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &colour);
  return view;
}

gboolean close_on_signal(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window != nullptr) {
    // Destroyed rather than asked to close: while a modal dialog (About) holds the input, GTK drops
    // a close request to the window beneath it. The page's storage is flushed as the view goes all
    // the same, and the dialog goes with its parent.
    gtk_widget_destroy(shell.window);
  } else {
    g_application_quit(g_application_get_default());
  }
  return G_SOURCE_CONTINUE;
}

// --- One instance -------------------------------------------------------------------------------

void open_main_window(GtkApplication* app, Shell& shell) {
  shell.context = make_context(shell.config, shell);
  const WindowConfig& window_config = shell.config.main_window;
  shell.window = make_window(app, window_config);
  remember_window(GTK_WINDOW(shell.window), window_config, shell.remembered, shell.profile);
  add_window_actions(GTK_APPLICATION_WINDOW(shell.window));
  g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<Shell*>(data)->window = nullptr;
                     static_cast<Shell*>(data)->files = nullptr;  // they go with the view
                   }),
                   &shell);
  GtkWidget* view = make_web_view(shell.context.get(), window_config.background);
  gtk_container_add(GTK_CONTAINER(shell.window), view);

  const std::string start = shell.page_url + std::string(window_config.start_path);
  // First, so that the buttons of its message reach it rather than the page's policy.
  recover_dying_page(WEBKIT_WEB_VIEW(view), shell.page_url, start);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(view, "create", G_CALLBACK(on_create), &shell);
  keep_context_menu_to_editing(WEBKIT_WEB_VIEW(view));
  shell.files = lend_files_to_page(view, shell.remembered.chooser_folder);
  if (tracing())
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), start.c_str());
  gtk_widget_grab_focus(view);
  gtk_widget_show_all(shell.window);
}

// The first start opens the window; every later start of the program (or of its desktop entry)
// reaches this same process through the session bus and only brings the window to the front.
void on_activate(GtkApplication* app, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (shell.window == nullptr) {
    open_main_window(app, shell);
  } else {
    gtk_window_present(GTK_WINDOW(shell.window));
  }
}

}  // namespace

std::optional<RunError> run(const AppConfig& config, assets::AssetTable page, assets::AssetTable window_icons) {
  const std::string product(config.product_name);
  const std::string identifier(config.identifier);
  // The window class on X11 and the application id on Wayland, by which the desktop finds the
  // window's entry (named after the identifier too) and its icon.
  g_set_prgname(identifier.c_str());
  g_set_application_name(product.c_str());
  // GtkApplication would open the display itself, but exits when it cannot; this way the reason is ours to give.
  if (!gtk_init_check(nullptr, nullptr)) {
    return RunError{"cannot open the display; Orlenna Calculator needs a graphical session"};
  }
  if (!g_application_id_is_valid(identifier.c_str())) return RunError{"the application id " + identifier + " is invalid"};
  if (auto failure = set_default_icons(window_icons)) return failure;
  style_tooltips();

  // Without a session bus GApplication runs on as an instance of its own, which is the best it can do.
  GObjectPtr<GtkApplication> app(gtk_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  const std::string profile = profile_folder(g_get_user_data_dir(), config.package_name);
  Shell shell{config, page, std::string(page_scheme) + "://" + page_host + "/", profile, recall(profile)};
  add_application_actions(app.get(), config);
  g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &shell);
  // A terminal's Ctrl+C or a session's SIGTERM closes the window as its close button would.
  std::vector<guint> signal_sources;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    signal_sources.push_back(g_unix_signal_add(signal, close_on_signal, &shell));

  // The command line has been read already: GApplication gets none, so it parses none of its own.
  const int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
  for (const guint source : signal_sources) g_source_remove(source);
  if (status != 0) return RunError{"the application ended with status " + std::to_string(status)};
  return std::nullopt;
}

}  // namespace orlenna::shell
