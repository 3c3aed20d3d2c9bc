// The web view reads an answer's stream piece by piece and sends each piece on to the page's process
// at once, with nothing to slow it when that process falls behind; the pieces wait in this process
// meanwhile. So each view has a delivery window: a read waits while more than the window is in
// flight, and the page's process is asked, through the same ordered channel the pieces travel on,
// to evaluate an empty script in a world of the program's own (nothing the page can see). Its answer
// arrives only once every piece handed over before the question has reached the page's process.
#include "shell/lent_stream_gtk.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "shell/delivery_window.hpp"

namespace orlenna::shell {
namespace {

// In flight at most, over all the lent files a view's page reads: a few times what the page's
// process takes between two answers, so that a read rarely waits for one.
constexpr std::uint64_t window_bytes = 8u << 20;
// How often a waiting read looks whether the window has opened.
constexpr guint wait_ms = 5;
constexpr char pacing_key[] = "orlenna-delivery";

struct Pacing {
  DeliveryWindow window{window_bytes};
  GWeakRef view;

  explicit Pacing(WebKitWebView* page_view) { g_weak_ref_init(&view, page_view); }
  ~Pacing() { g_weak_ref_clear(&view); }
  Pacing(const Pacing&) = delete;
  Pacing& operator=(const Pacing&) = delete;
};

std::shared_ptr<Pacing> pacing_of(WebKitWebView* view) {
  using Owned = std::shared_ptr<Pacing>;
  if (auto* kept = static_cast<Owned*>(g_object_get_data(G_OBJECT(view), pacing_key))) return *kept;
  auto* kept = new Owned(std::make_shared<Pacing>(view));
  g_object_set_data_full(G_OBJECT(view), pacing_key, kept, [](gpointer owned) { delete static_cast<Owned*>(owned); });
  return *kept;
}

struct Asked {
  std::shared_ptr<Pacing> pacing;
  std::uint64_t mark;
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
  // An error (the page went away, or was reloaded) answers as well as a value does.
  if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
    g_object_unref(value);
  asked->pacing->window.answered(asked->mark);
}

void ask_if_due(const std::shared_ptr<Pacing>& pacing) {
  DeliveryWindow& window = pacing->window;
  if (!window.should_ask()) return;
  const std::uint64_t mark = window.ask();
  auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(&pacing->view));
  if (view == nullptr) {  // no page left to take anything
    window.answered(mark);
    return;
  }
  webkit_web_view_evaluate_javascript(view, "0", 1, pacing_key, nullptr, nullptr, on_answer, new Asked{pacing, mark});
  g_object_unref(view);
}

// --- the stream ---------------------------------------------------------------------------------

struct LentStream {
  GInputStream parent;
  std::shared_ptr<const OpenFile>* file;  // kept open while the stream lives
  std::shared_ptr<Pacing>* pacing;
  guint64 at;
  guint64 left;
};
struct LentStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(LentStream, lent_stream, G_TYPE_INPUT_STREAM)

gssize lent_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  auto* self = reinterpret_cast<LentStream*>(stream);
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  const gsize want = static_cast<gsize>(std::min<guint64>(count, self->left));
  if (want == 0) return 0;
  for (;;) {
    const ssize_t got = ::pread((*self->file)->fd(), buffer, want, static_cast<off_t>(self->at));
    if (got >= 0) {
      self->at += static_cast<guint64>(got);
      self->left -= static_cast<guint64>(got);
      return got;
    }
    if (errno != EINTR) {
      g_set_error_literal(error, G_IO_ERROR, g_io_error_from_errno(errno), g_strerror(errno));
      return -1;
    }
  }
}

struct Read {
  void* buffer;
  gsize count;
};

// On one of GIO's worker threads: a slow disk never holds up the window.
void read_in_thread(GTask* task, gpointer stream, gpointer data, GCancellable* cancellable) {
  const auto* read = static_cast<Read*>(data);
  GError* error = nullptr;
  const gssize got = lent_stream_read(G_INPUT_STREAM(stream), read->buffer, read->count, cancellable, &error);
  if (got < 0)
    g_task_return_error(task, error);
  else
    g_task_return_int(task, got);
}

// Reads at once while the window is open; otherwise looks again shortly. Takes the task.
gboolean read_when_open(gpointer data) {
  auto* task = G_TASK(data);
  if (g_task_return_error_if_cancelled(task)) {
    g_object_unref(task);
    return G_SOURCE_REMOVE;
  }
  auto* self = reinterpret_cast<LentStream*>(g_task_get_source_object(task));
  if (!(*self->pacing)->window.open()) return G_SOURCE_CONTINUE;
  g_task_run_in_thread(task, read_in_thread);
  g_object_unref(task);
  return G_SOURCE_REMOVE;
}

void lent_stream_read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                            GAsyncReadyCallback callback, gpointer user_data) {
  // The web view asks for the next piece only once it has sent the last one on: a question asked
  // now travels behind every piece handed over.
  ask_if_due(*reinterpret_cast<LentStream*>(stream)->pacing);
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_priority(task, priority);
  g_task_set_task_data(task, new Read{buffer, count}, [](gpointer read) { delete static_cast<Read*>(read); });
  if (read_when_open(task) == G_SOURCE_CONTINUE) g_timeout_add_full(priority, wait_ms, read_when_open, task, nullptr);
}

gssize lent_stream_read_finish(GInputStream* stream, GAsyncResult* result, GError** error) {
  const gssize got = g_task_propagate_int(G_TASK(result), error);
  if (got > 0) (*reinterpret_cast<LentStream*>(stream)->pacing)->window.handed_over(static_cast<std::uint64_t>(got));
  return got;
}

void lent_stream_finalize(GObject* object) {
  auto* self = reinterpret_cast<LentStream*>(object);
  delete self->file;
  delete self->pacing;
  G_OBJECT_CLASS(lent_stream_parent_class)->finalize(object);
}

void lent_stream_class_init(LentStreamClass* klass) {
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(klass);
  stream->read_fn = lent_stream_read;
  stream->read_async = lent_stream_read_async;
  stream->read_finish = lent_stream_read_finish;
  G_OBJECT_CLASS(klass)->finalize = lent_stream_finalize;
}

void lent_stream_init(LentStream* self) {
  self->file = nullptr;
  self->pacing = nullptr;
  self->at = 0;
  self->left = 0;
}

}  // namespace

GInputStream* lent_stream_new(WebKitWebView* view, std::shared_ptr<const OpenFile> file, std::uint64_t first,
                              std::uint64_t length) {
  auto* self = static_cast<LentStream*>(g_object_new(lent_stream_get_type(), nullptr));
  self->file = new std::shared_ptr<const OpenFile>(std::move(file));
  // A request the web view cannot tie to a view has no page to ask; its window only ever opens.
  self->pacing = new std::shared_ptr<Pacing>(view != nullptr ? pacing_of(view) : std::make_shared<Pacing>(nullptr));
  self->at = first;
  self->left = length;
  return G_INPUT_STREAM(self);
}

}  // namespace orlenna::shell
