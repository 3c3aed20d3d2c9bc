/*
 * Answers the page's requests about a file it was lent: preview audio, analysis progress,
 * cancelling and the overview. answer_analysis_request routes the path, finds the file by its
 * token and replies at once, except for previews. Those go through a GTask: decode_preview packs a
 * job, decode_in_thread fills it on a worker thread, and on_decoded sends the reply back on the
 * thread that started it.
 */
#include "shell/analysis_requests_gtk.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/analysis_routes.hpp"
#include "shell/file_analysis.hpp"
#include "shell/file_services_gtk.hpp"
#include "shell/preview_audio.hpp"
#include "shell/scheme_reply_gtk.hpp"
#include "shell/trace.hpp"

namespace orlenna::shell {
namespace {

// Answers about a lent file are the page's for the moment only: nothing of them may be cached.
void reply(WebKitURISchemeRequest* request, int status, const char* reason, const char* type, std::string body) {
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  finish_request(request, status, reason, type, std::move(body), headers);
}

void reply_json(WebKitURISchemeRequest* request, std::string json) {
  reply(request, 200, "OK", "application/json", std::move(json));
}

// Floats as bytes, in the machine's order: what the page reads into a Float32Array.
std::string float_bytes(const std::vector<float>& values) {
  // The explicit length keeps zero bytes inside the string; three floats give 12 bytes.
  return {reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float)};
}

// --- the preview, decoded off the window's thread --------------------------------------------------

struct PreviewJob {
  // Shared ownership keeps the decoder and the file alive for the worker, even if the window's
  // side lets go of them meanwhile.
  std::shared_ptr<PreviewAudio> audio;
  std::shared_ptr<const OpenFile> file;
  std::string name;
  AnalysisRequest asked;  // its token is not used off the window's thread
  std::string json;       // a format's answer
  PreviewWindow window;   // or a window's
};

// Works on the job alone and leaves the WebKit request untouched, since that belongs to the
// window's thread. The result stays in the job, not in the task's return value.
void decode_in_thread(GTask*, gpointer, gpointer data, GCancellable*) {
  auto& job = *static_cast<PreviewJob*>(data);
  if (job.asked.kind == AnalysisRequestKind::preview_format)
    job.json = job.audio->format_json(job.file, job.name);
  else
    job.window = job.audio->window(job.file, job.name, job.asked.first, job.asked.count);
  // Gives up the job's hold on the file as soon as decoding ends, not when the task deletes the
  // job.
  job.file.reset();
}

// Runs in the main context of the thread that created the task, after the worker is done, so job
// needs no lock.
void on_decoded(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto& job = *static_cast<PreviewJob*>(g_task_get_task_data(G_TASK(result)));
  if (job.asked.kind == AnalysisRequestKind::preview_format) {
    trace_step("preview opened");
    reply_json(request, std::move(job.json));
  } else if (!job.window.error.empty()) {
    // A window that could not be decoded carries its message in error, which becomes the reply's
    // body.
    reply(request, 410, "Gone", "text/plain", std::move(job.window.error));
  } else {
    reply(request, 200, "OK", "application/octet-stream", std::move(job.window.samples));
  }
  // Releases the reference taken in decode_preview, which kept the request alive while the worker
  // ran.
  g_object_unref(request);
}

void decode_preview(WebKitURISchemeRequest* request, const AnalysisRequest& asked, const DroppedFile& lent,
                    FileServices& services) {
  auto* job = new PreviewJob{services.previews, lent.file, lent.name, asked, {}, {}};
  job->asked.token = {};
  GTask* task = g_task_new(nullptr, nullptr, on_decoded, g_object_ref(request));
  // The task owns the job from here on and deletes it when it is itself freed, which is after
  // on_decoded has read it.
  g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<PreviewJob*>(data); });
  g_task_run_in_thread(task, decode_in_thread);
  // The running task holds its own reference, so this gives up only the local one.
  g_object_unref(task);
}

}  // namespace

// True means the request is answered or its answer is on the way, errors included; false means
// nothing was sent and the caller still has to reply.
bool answer_analysis_request(WebKitURISchemeRequest* request, std::string_view path, FileServices& services) {
  const AnalysisRequest asked = route_analysis_request(path);
  if (asked.kind == AnalysisRequestKind::not_ours) return false;
  // Looked up once before the switch, so an unknown token gets the same 404 whatever was asked,
  // and the cases below can rely on lent.
  const auto lent = services.dropped.find(asked.token);
  if (!lent) {
    reply(request, 404, "Not Found", "text/plain", "no such dropped file");
    return true;
  }
  switch (asked.kind) {
    case AnalysisRequestKind::preview_format:
    case AnalysisRequestKind::preview_window:
      decode_preview(request, asked, *lent, services);
      break;
    case AnalysisRequestKind::progress:
      reply_json(request, progress_json(services.analyses.progress(*lent->file)));
      break;
    case AnalysisRequestKind::cancel:
      services.analyses.cancel(*lent->file);
      reply(request, 200, "OK", "text/plain", "");
      break;
    case AnalysisRequestKind::overview:
      if (auto overview = services.analyses.overview(*lent->file))
        reply(request, 200, "OK", "application/octet-stream", float_bytes(*overview));
      else
        reply(request, 404, "Not Found", "text/plain", "no overview of this file");
      break;
    // Already returned above; listed so that the switch names this kind too.
    case AnalysisRequestKind::not_ours:
      break;
  }
  return true;
}

}  // namespace orlenna::shell
