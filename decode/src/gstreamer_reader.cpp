// GStreamer for what libsndfile does not read (M4A holding AAC or ALAC, raw AAC): the file
// goes through decodebin, whatever audio it finds through audioconvert to interleaved 32-bit
// floats at the file's own rate, and an appsink hands the buffers over. An MP4 file goes
// through qtdemux first: decodebin then knows the stream's kind from its caps and loads only
// that decoder, where finding the kind of an unknown file would load every plugin that can
// recognise one (a third of a second of a five-minute file's decoding). The pipeline runs on
// GStreamer's threads; this side only waits on the sink, a little at a time, so that a
// cancellation is noticed within a fraction of a second.
#include <fcntl.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <cstring>
#include <mutex>
#include <string>

#include "block_reader.h"
#include "messages.h"
#include "orlenna/container.h"

namespace orlenna::decoding {

namespace {

constexpr GstClockTime WAIT = 50 * GST_MSECOND;
// Finding the format and the first samples never takes long; a file that has shown no
// audio after this is not one we can read.
constexpr GstClockTime FIRST_SAMPLES_LIMIT = 60 * GST_SECOND;
// Decoded and dropped before a window that a seek starts: an AAC frame is only right once the
// one before it has been decoded too.
constexpr std::uint64_t SEEK_PREROLL_FRAMES = 4096;

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    gst_init(nullptr, nullptr);
    gst_pb_utils_init();
  });
}

bool cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// The descriptor's file opened afresh through /proc, so that GStreamer reads it at an offset
// of its own; where that is not possible, a duplicate rewound to the start.
int privateDescriptor(int fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  int own = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (own < 0) {
    own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own >= 0) lseek(own, 0, SEEK_SET);
  }
  return own;
}

// Filled in on GStreamer's streaming thread as decodebin finds the streams.
struct Links {
  GstElement* pipeline = nullptr;
  GstElement* decode = nullptr;
  GstElement* convert = nullptr;
  std::atomic<bool> demuxedAudio{false};
  std::atomic<bool> linked{false};
  std::atomic<bool> noMorePads{false};
};

// Whether the pad's stream is of a kind whose name starts with `prefix`.
bool carries(GstPad* pad, const char* prefix) {
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (caps == nullptr) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const bool match = s != nullptr && g_str_has_prefix(gst_structure_get_name(s), prefix);
  gst_caps_unref(caps);
  return match;
}

void onPadAdded(GstElement*, GstPad* pad, gpointer user) {
  auto* links = static_cast<Links*>(user);
  if (links->linked || !carries(pad, "audio/x-raw")) return;  // the first audio stream only
  GstPad* sink = gst_element_get_static_pad(links->convert, "sink");
  links->linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
  gst_object_unref(sink);
}

void onNoMorePads(GstElement*, gpointer user) { static_cast<Links*>(user)->noMorePads = true; }

// qtdemux's first audio stream into decodebin; its other streams stay unlinked and are dropped.
void onDemuxedPad(GstElement*, GstPad* pad, gpointer user) {
  auto* links = static_cast<Links*>(user);
  if (links->demuxedAudio || !carries(pad, "audio/")) return;
  // decodebin joins the running pipeline only now, with its input known, as GStreamer wants
  // elements added while data flows.
  GstElement* decode = links->decode;
  gst_bin_add(GST_BIN(links->pipeline), decode);
  GstPad* sink = gst_element_get_static_pad(decode, "sink");
  links->demuxedAudio = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
  gst_object_unref(sink);
  gst_element_sync_state_with_parent(decode);
}

// A file of video or text tracks only: nothing will ever reach decodebin.
void onDemuxedAll(GstElement*, gpointer user) {
  auto* links = static_cast<Links*>(user);
  if (!links->demuxedAudio) links->noMorePads = true;
}

// What a missing-plugin message of decodebin's says is missing, for people: "No decoder for
// MPEG-4 AAC audio: install gstreamer1.0-libav". The Debian package named holds the decoders of
// the formats GStreamer reads for us.
std::string missingDecoder(GstMessage* message) {
  const GstStructure* s = gst_message_get_structure(message);
  GstCaps* caps = nullptr;
  std::string what = "this file's";
  if (s != nullptr && gst_structure_get(s, "detail", GST_TYPE_CAPS, &caps, nullptr) && caps != nullptr) {
    if (gchar* description = gst_pb_utils_get_codec_description(caps)) {
      what = description;
      g_free(description);
    }
    gst_caps_unref(caps);
  }
  // "MPEG-4 AAC" is said to be audio; "Apple Lossless Audio (ALAC)" says so itself.
  gchar* lower = g_ascii_strdown(what.c_str(), -1);
  if (g_strrstr(lower, "audio") == nullptr) what += " audio";
  g_free(lower);
  return messages::NO_DECODER + what + ": install gstreamer1.0-libav";
}

class GstreamerReader final : public BlockReader {
 public:
  ~GstreamerReader() override {
    if (pipeline_ != nullptr) {
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      // A demuxer that never found sound never handed decodebin to the pipeline.
      if (links_.decode != nullptr && GST_OBJECT_PARENT(links_.decode) == nullptr)
        gst_object_unref(gst_object_ref_sink(links_.decode));
      gst_object_unref(pipeline_);
    }
    if (current_ != nullptr) release();
    if (bus_ != nullptr) gst_object_unref(bus_);
    if (fd_ >= 0) close(fd_);
  }

  // Builds the pipeline and waits for the first samples, which fix the format. The result
  // carries no reader: the caller keeps this one when there is neither error nor cancel.
  OpenResult start(int fd, const std::atomic<bool>* cancel) {
    OpenResult out;
    cancel_ = cancel;
    fd_ = privateDescriptor(fd);
    if (fd_ < 0) return failed(std::strerror(errno));
    // filesrc on the private descriptor's /proc name reads the very file that was opened, and
    // unlike fdsrc lets a demuxer pull what it needs where it is (an MP4's index often sits
    // at its end): fdsrc only pushes, and qtdemux sometimes stalls when fed that way.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    GstElement* src = nullptr;
    struct stat st {};
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && access(self.c_str(), R_OK) == 0) {
      src = gst_element_factory_make("filesrc", nullptr);
      if (src != nullptr) g_object_set(src, "location", self.c_str(), nullptr);
    } else {
      src = gst_element_factory_make("fdsrc", nullptr);
      if (src != nullptr) g_object_set(src, "fd", fd_, nullptr);
    }
    GstElement* demux =
        sniffContainer(fd) == Container::IsoMedia ? gst_element_factory_make("qtdemux", nullptr) : nullptr;
    GstElement* decode = links_.decode = gst_element_factory_make("decodebin", nullptr);
    links_.convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    pipeline_ = gst_pipeline_new(nullptr);
    if (!src || !decode || !links_.convert || !sink || !pipeline_) {
      for (GstElement* e : {src, demux, decode, links_.convert, sink})
        if (e != nullptr) gst_object_unref(gst_object_ref_sink(e));
      links_.decode = nullptr;
      return failed(messages::GSTREAMER_MISSING);
    }
    links_.pipeline = pipeline_;
    gst_bin_add_many(GST_BIN(pipeline_), src, links_.convert, sink, nullptr);
    if (demux == nullptr) {
      gst_bin_add(GST_BIN(pipeline_), decode);
    } else {
      gst_bin_add(GST_BIN(pipeline_), demux);
      if (!gst_element_link(src, demux)) return failed(messages::PIPELINE_FAILED);
      g_signal_connect(demux, "pad-added", G_CALLBACK(onDemuxedPad), &links_);
      g_signal_connect(demux, "no-more-pads", G_CALLBACK(onDemuxedAll), &links_);
    }
    sink_ = GST_APP_SINK(sink);
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved");
    gst_app_sink_set_caps(sink_, caps);
    gst_caps_unref(caps);
    // As fast as it decodes, a few buffers ahead at most.
    g_object_set(sink, "sync", FALSE, "max-buffers", 8u, "drop", FALSE, nullptr);
    if ((demux == nullptr && !gst_element_link(src, decode)) || !gst_element_link(links_.convert, sink))
      return failed(messages::PIPELINE_FAILED);
    g_signal_connect(decode, "pad-added", G_CALLBACK(onPadAdded), &links_);
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(onNoMorePads), &links_);
    bus_ = gst_element_get_bus(pipeline_);

    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return failed(busError("GStreamer could not open the file"));
    for (GstClockTime waited = 0; current_ == nullptr; waited += WAIT) {
      if (cancelled(cancel_)) {
        out.cancelled = true;
        return out;
      }
      if (GstSample* sample = gst_app_sink_try_pull_sample(sink_, WAIT)) {
        take(sample);
        break;
      }
      std::string error = busError("");
      if (!error.empty()) return failed(error);
      if (gst_app_sink_is_eos(sink_) || (links_.noMorePads && !links_.linked))
        return failed(messages::NO_AUDIO);
      if (waited > FIRST_SAMPLES_LIMIT) return failed(messages::NO_AUDIO);
    }
    GstCaps* got = gst_sample_get_caps(current_);
    const GstStructure* s = got != nullptr ? gst_caps_get_structure(got, 0) : nullptr;
    int rate = 0;
    int channels = 0;
    if (s == nullptr || !gst_structure_get_int(s, "rate", &rate) ||
        !gst_structure_get_int(s, "channels", &channels) || rate < 1 || channels < 1)
      return failed(messages::NO_AUDIO);
    format_.sampleRate = rate;
    format_.channels = channels;
    gint64 nanoseconds = 0;
    if (gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &nanoseconds) && nanoseconds > 0) {
      format_.frames = gst_util_uint64_scale_round(static_cast<guint64>(nanoseconds),
                                                   static_cast<guint64>(rate), GST_SECOND);
    }
    return out;
  }

  AudioFormat format() const override { return format_; }

  std::size_t read(float* out, std::size_t maxFrames) override {
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(format_.channels);
    std::size_t done = 0;
    // Silence where a seek landed after the frame asked for, so that frames keep their places.
    const auto silent = static_cast<std::size_t>(std::min<std::uint64_t>(pad_, maxFrames));
    std::fill(out, out + silent * static_cast<std::size_t>(format_.channels), 0.0f);
    pad_ -= silent;
    done = silent;
    while (done < maxFrames) {
      if (current_ == nullptr && !next()) break;
      const std::size_t left = (map_.size - used_) / frameBytes;
      const std::size_t take = std::min(left, maxFrames - done);
      std::memcpy(out + done * format_.channels, map_.data + used_, take * frameBytes);
      used_ += take * frameBytes;
      done += take;
      if ((map_.size - used_) < frameBytes) release();
      // A block that has something is handed on rather than waiting for more.
      if (done > 0 && current_ == nullptr) break;
    }
    return done;
  }

  std::string error() const override { return error_; }

  // A flushing seek to the packet at or before a little ahead of `frame`; the buffers that follow
  // say by their timestamps where they begin, so that what lies before `frame` is dropped (a
  // decoder may also hand over a stray sliver after a seek, which this drops too), and a start
  // after it made up with silence.
  bool seek(std::uint64_t frame) override {
    if (pipeline_ == nullptr || format_.sampleRate < 1) return false;
    if (current_ != nullptr) release();
    pad_ = 0;
    const auto rate = static_cast<guint64>(format_.sampleRate);
    // A decoder of overlapping frames (AAC) gets a few frames before the window to settle in.
    const std::uint64_t from = frame > SEEK_PREROLL_FRAMES ? frame - SEEK_PREROLL_FRAMES : 0;
    const auto at = static_cast<gint64>(gst_util_uint64_scale(from, GST_SECOND, rate));
    if (!gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                 static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT |
                                                           GST_SEEK_FLAG_SNAP_BEFORE),
                                 at))
      return false;
    error_.clear();
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(format_.channels);
    for (;;) {
      if (!next()) return error_.empty();  // past the end: reads give nothing
      const GstClockTime pts = GST_BUFFER_PTS(gst_sample_get_buffer(current_));
      if (!GST_CLOCK_TIME_IS_VALID(pts)) return true;
      const std::uint64_t begins = gst_util_uint64_scale_round(pts, rate, GST_SECOND);
      const std::uint64_t frames = map_.size / frameBytes;
      if (begins + frames <= frame) {
        release();
        continue;
      }
      if (begins > frame) pad_ = begins - frame;
      else used_ = static_cast<std::size_t>(frame - begins) * frameBytes;
      return true;
    }
  }

 private:
  // A missing decoder is the reason, whatever else went wrong after it.
  OpenResult failed(std::string message) const {
    OpenResult out;
    out.missingDecoder = !missing_.empty();
    out.error = out.missingDecoder ? missing_ : std::move(message);
    return out;
  }

  // The bus's first error, or `fallback` when there is none; a decoder found missing comes first.
  std::string busError(const std::string& fallback) {
    std::string text = fallback;
    if (bus_ == nullptr) return text;
    const auto kinds = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT);
    while (GstMessage* message = gst_bus_pop_filtered(bus_, kinds)) {
      const bool error = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
      if (!error && gst_is_missing_plugin_message(message) && missing_.empty()) missing_ = missingDecoder(message);
      if (error) {
        GError* details = nullptr;
        gst_message_parse_error(message, &details, nullptr);
        if (details != nullptr) {
          text = details->message;
          g_error_free(details);
        }
      }
      gst_message_unref(message);
      if (error) break;
    }
    return missing_.empty() ? text : missing_;
  }

  void take(GstSample* sample) {
    current_ = sample;
    used_ = 0;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer == nullptr || !gst_buffer_map(buffer, &map_, GST_MAP_READ)) {
      map_ = GstMapInfo{};
      mapped_ = false;
    } else {
      mapped_ = true;
    }
  }

  void release() {
    if (mapped_) gst_buffer_unmap(gst_sample_get_buffer(current_), &map_);
    mapped_ = false;
    map_ = GstMapInfo{};
    gst_sample_unref(current_);
    current_ = nullptr;
  }

  // Waits for the next buffer; false at the end, on an error (kept) or on cancellation.
  bool next() {
    for (;;) {
      if (cancelled(cancel_)) return false;
      if (GstSample* sample = gst_app_sink_try_pull_sample(sink_, WAIT)) {
        take(sample);
        return true;
      }
      error_ = busError("");
      if (!error_.empty()) return false;
      if (gst_app_sink_is_eos(sink_)) return false;
    }
  }

  GstElement* pipeline_ = nullptr;
  GstBus* bus_ = nullptr;
  GstAppSink* sink_ = nullptr;
  Links links_;
  int fd_ = -1;
  const std::atomic<bool>* cancel_ = nullptr;
  AudioFormat format_;
  GstSample* current_ = nullptr;
  GstMapInfo map_{};
  bool mapped_ = false;
  std::size_t used_ = 0;
  std::uint64_t pad_ = 0;  // frames of silence owed before the next buffer's
  std::string error_;
  std::string missing_;  // the message of a decoder found missing
};

}  // namespace

void prepareGstreamer() {
  initialiseOnce();
  static std::once_flag once;
  std::call_once(once, [] {
    // What an M4A file goes through; decodebin finds the AAC or ALAC decoder among the rest.
    for (const char* name : {"qtdemux", "decodebin", "audioconvert", "appsink", "avdec_aac", "avdec_alac"}) {
      GstElementFactory* factory = gst_element_factory_find(name);
      if (factory == nullptr) continue;
      if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory))) gst_object_unref(loaded);
      gst_object_unref(factory);
    }
  });
}

OpenResult openWithGstreamer(int fd, const std::atomic<bool>* cancel) {
  initialiseOnce();
  auto reader = std::make_unique<GstreamerReader>();
  OpenResult out = reader->start(fd, cancel);
  if (out.error.empty() && !out.cancelled) out.reader = std::move(reader);
  return out;
}

}  // namespace orlenna::decoding
