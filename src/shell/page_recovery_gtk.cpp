#include "shell/page_recovery_gtk.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "shell/page_recovery.hpp"

namespace orlenna::shell {
namespace {

struct Watch {
  WebKitWebView* view;
  std::string page_url;
  std::string start_url;
  PageRecovery recovery{};
  bool stuck = false;           // the view shows the message with its buttons
  bool reload_pending = false;  // the page comes back once the message has been shown for a moment
  guint reload_source = 0;
  guint hang_source = 0;

  void cancel_timers() {
    for (guint* source : {&reload_source, &hang_source}) {
      if (*source != 0) g_source_remove(*source);
      *source = 0;
    }
  }
};

void say(const char* what) { std::fprintf(stderr, "orlenna-calculator: %s\n", what); }

void load_page(Watch& watch) {
  watch.stuck = false;
  watch.reload_pending = false;
  webkit_web_view_load_uri(watch.view, watch.start_url.c_str());
}

// The message stands in for the page at the page's own address, so the address the view reports stays put.
void show_message(Watch& watch, const std::string& html) {
  webkit_web_view_load_alternate_html(watch.view, html.c_str(), watch.start_url.c_str(), nullptr);
}

gboolean reload_after_message(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  watch.reload_source = 0;
  load_page(watch);
  return G_SOURCE_REMOVE;
}

const char* what_ended(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "the page's process crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "the page's process ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the page's process was ended for not responding";
  }
  return "the page's process ended";
}

void on_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  watch.cancel_timers();
  watch.reload_pending = false;
  say(what_ended(reason));
  if (watch.recovery.on_death(RecoveryClock::now()) == AfterDeath::reload) {
    say("showing a message, then loading the page again");
    show_message(watch, reloading_message_html());
    watch.reload_pending = true;
  } else {
    say("it ended again soon after the last reload: the message stays until the user chooses");
    watch.stuck = true;
    show_message(watch, stuck_message_html(watch.page_url));
  }
}

// The message's time starts when it is there to be read, however long the new process took to show it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !watch.reload_pending || watch.reload_source != 0) return;
  watch.reload_source = g_timeout_add(message_time.count(), reload_after_message, &watch);
}

gboolean end_hung_process(gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  watch.hang_source = 0;
  say("the page has not answered for too long; ending its process");
  webkit_web_view_terminate_web_process(watch.view);  // reported back as an ended process
  return G_SOURCE_REMOVE;
}

void on_responsiveness(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (webkit_web_view_get_is_web_process_responsive(view)) {
    if (watch.hang_source == 0) return;
    say("the page answers again");
    g_source_remove(watch.hang_source);
    watch.hang_source = 0;
  } else if (watch.hang_source == 0) {
    say("the page is not answering");
    watch.hang_source = g_timeout_add_seconds(hang_limit.count(), end_hung_process, &watch);
  }
}

// --- Starting afresh ----------------------------------------------------------------------------

void on_data_cleared(GObject* manager, GAsyncResult* result, gpointer data) {
  auto* view = static_cast<WebKitWebView*>(data);  // held for this call
  GError* error = nullptr;
  if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error)) {
    std::fprintf(stderr, "orlenna-calculator: cannot forget the saved settings: %s\n", error->message);
    g_error_free(error);
  }
  if (auto* watch = static_cast<Watch*>(g_object_get_data(G_OBJECT(view), "orlenna-recovery")))
    if (gtk_widget_get_parent(GTK_WIDGET(view)) != nullptr) load_page(*watch);
  g_object_unref(view);
}

void on_confirmation(GtkDialog* dialog, gint response, gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (response != GTK_RESPONSE_ACCEPT) return;
  say("starting afresh: forgetting the saved settings");
  watch.recovery.on_reload(RecoveryClock::now());
  webkit_website_data_manager_clear(webkit_web_view_get_website_data_manager(watch.view), WEBKIT_WEBSITE_DATA_ALL, 0,
                                    nullptr, on_data_cleared, g_object_ref(watch.view));
}

void confirm_start_afresh(Watch& watch) {
  auto* parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(watch.view)));
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "Start afresh?");
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialog),
      "The calculator forgets everything it saved: the tempo, every tool's settings and the progression. "
      "This cannot be undone.");
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  GtkWidget* accept = gtk_dialog_add_button(GTK_DIALOG(dialog), "_Start Afresh", GTK_RESPONSE_ACCEPT);
  gtk_style_context_add_class(gtk_widget_get_style_context(accept), GTK_STYLE_CLASS_DESTRUCTIVE_ACTION);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect(dialog, "response", G_CALLBACK(on_confirmation), &watch);
  gtk_widget_show(dialog);
}

// The message's buttons are links; their navigations end here, and only while the message shows.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& watch = *static_cast<Watch*>(data);
  if (!watch.stuck || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const auto chosen = recovery_action(watch.page_url, target != nullptr ? target : "");
  if (!chosen) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (*chosen == RecoveryAction::try_again) {
    say("trying again, as the user asked");
    watch.recovery.on_reload(RecoveryClock::now());
    load_page(watch);
  } else {
    confirm_start_afresh(watch);
  }
  return TRUE;
}

void on_destroy(GtkWidget*, gpointer data) { static_cast<Watch*>(data)->cancel_timers(); }

// --- What cannot be recovered --------------------------------------------------------------------

// The web view reports what it cannot survive (above all, a page process that dies before telling
// the web view who it is) as a fatal error in no log domain, after which GLib would end the program
// with a trap and a core dump (status 133). This says what happened in the program's own words and
// ends it as any other failure does. It runs inside the web view's own code, half way through what
// failed, so nothing more may run: no clean-up, and there is nothing to save (the page's state was
// saved with its every change).
void end_on_web_view_failure(const gchar*, GLogLevelFlags, const gchar* message, gpointer) {
  const std::string said =
      "error while running Orlenna Calculator: " + web_view_fatal_message(message != nullptr ? message : "") + "\n";
  std::fputs(said.c_str(), stderr);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

void recover_dying_page(WebKitWebView* view, const std::string& page_url, const std::string& start_url) {
  static const guint web_view_failures = g_log_set_handler(
      nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
      end_on_web_view_failure, nullptr);
  (void)web_view_failures;
  auto* watch = new Watch{view, page_url, start_url};
  g_object_set_data_full(G_OBJECT(view), "orlenna-recovery", watch, [](gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    watch->cancel_timers();
    delete watch;
  });
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_ended), watch);
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), watch);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), watch);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), watch);
  g_signal_connect(view, "destroy", G_CALLBACK(on_destroy), watch);
}

}  // namespace orlenna::shell
