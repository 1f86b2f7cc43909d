#include "platform/media/Video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/SharedLibrary.h"
#include "platform/core/Time.h"

namespace pl {
namespace {

// FFmpeg is opened with the first clip, not linked into the executable: its libraries bring over
// a hundred more with them, which took about 40 ms of every start-up, and most runs never play a
// video. Each function below is looked up once; the names used in this file then call through
// the table (the macros after it), so the decoding code reads as plain FFmpeg calls.
#define PL_FFMPEG_FUNCTIONS(X)                                                                      \
  X(av_strerror) X(av_log_set_level) X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free)      \
  X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_unref) X(av_guess_frame_rate)          \
  X(av_interleaved_write_frame) X(av_packet_alloc) X(av_packet_free) X(av_packet_rescale_ts)         \
  X(av_packet_unref) X(av_read_frame) X(av_seek_frame) X(av_write_trailer) X(avcodec_alloc_context3) \
  X(avcodec_find_encoder) X(avcodec_find_decoder) X(avcodec_flush_buffers) X(avcodec_free_context)   \
  X(avcodec_open2) X(avcodec_parameters_from_context) X(avcodec_parameters_to_context)               \
  X(avcodec_receive_frame) X(avcodec_receive_packet) X(avcodec_send_frame) X(avcodec_send_packet)    \
  X(avformat_alloc_context) X(avformat_alloc_output_context2) X(avformat_close_input) X(avformat_find_stream_info)             \
  X(avformat_free_context) X(avformat_new_stream) X(avformat_open_input) X(avformat_write_header)    \
  X(avio_closep) X(avio_open) X(sws_freeContext) X(sws_getContext) X(sws_getCachedContext) X(sws_scale)

// decltype takes each pointer's type from FFmpeg's own declaration, so signatures cannot drift
// from the headers. A new function needs an entry in the list above and, to be called by its plain
// name, a macro below.
struct Ffmpeg {
#define PL_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  PL_FFMPEG_FUNCTIONS(PL_FFMPEG_POINTER)
#undef PL_FFMPEG_POINTER
  std::string missing;  // why the libraries could not be used; empty once they are
};

// The libraries of the FFmpeg version the code was built against, loaded on first use.
// Never destroyed: a worker still closing its clip at exit may call through it.
const Ffmpeg& ffmpeg() {
  static const Ffmpeg& lib = *new Ffmpeg([] {
    Ffmpeg f;
    std::vector<void*> handles;
    for (const char* name : {libs::kAvutil, libs::kSwscale, libs::kAvcodec, libs::kAvformat}) {
      void* h = openSharedLibrary(name, f.missing);
      if (!h) return f;
      handles.push_back(h);
    }
    auto find = [&](const char* symbol) -> void* {
      for (void* h : handles)
        if (void* p = dlsym(h, symbol)) return p;
      if (f.missing.empty()) f.missing = std::string("FFmpeg has no ") + symbol;
      return nullptr;
    };
#define PL_FFMPEG_FIND(name) f.name = reinterpret_cast<decltype(&::name)>(find(#name));
    PL_FFMPEG_FUNCTIONS(PL_FFMPEG_FIND)
#undef PL_FFMPEG_FIND
    if (!f.missing.empty()) return f;
    // FFmpeg's own log lines stay quiet unless something is badly wrong; our errors say enough.
    f.av_log_set_level(AV_LOG_FATAL);
    return f;
  }());
  return lib;
}

// Whether FFmpeg can be used; logs once why not.
bool ffmpegReady(std::string& why) {
  const Ffmpeg& f = ffmpeg();
  if (f.missing.empty()) return true;
  static std::once_flag logged;
  std::call_once(logged, [&] { log::error("video: " + f.missing + "; clips cannot be played or written"); });
  // Each failed call gets the reason, although the log receives it once, so every open can report
  // it.
  why = "video libraries unavailable: " + f.missing;
  return false;
}

}  // namespace

// From here on the FFmpeg names call through the table loaded above.
#define PL_FFMPEG_CALL(name) (ffmpeg().name)
#define av_strerror PL_FFMPEG_CALL(av_strerror)
#define av_find_best_stream PL_FFMPEG_CALL(av_find_best_stream)
#define av_frame_alloc PL_FFMPEG_CALL(av_frame_alloc)
#define av_frame_free PL_FFMPEG_CALL(av_frame_free)
#define av_frame_get_buffer PL_FFMPEG_CALL(av_frame_get_buffer)
#define av_frame_make_writable PL_FFMPEG_CALL(av_frame_make_writable)
#define av_frame_unref PL_FFMPEG_CALL(av_frame_unref)
#define av_guess_frame_rate PL_FFMPEG_CALL(av_guess_frame_rate)
#define av_interleaved_write_frame PL_FFMPEG_CALL(av_interleaved_write_frame)
#define av_packet_alloc PL_FFMPEG_CALL(av_packet_alloc)
#define av_packet_free PL_FFMPEG_CALL(av_packet_free)
#define av_packet_rescale_ts PL_FFMPEG_CALL(av_packet_rescale_ts)
#define av_packet_unref PL_FFMPEG_CALL(av_packet_unref)
#define av_read_frame PL_FFMPEG_CALL(av_read_frame)
#define av_seek_frame PL_FFMPEG_CALL(av_seek_frame)
#define av_write_trailer PL_FFMPEG_CALL(av_write_trailer)
#define avcodec_alloc_context3 PL_FFMPEG_CALL(avcodec_alloc_context3)
#define avcodec_find_encoder PL_FFMPEG_CALL(avcodec_find_encoder)
#define avcodec_find_decoder PL_FFMPEG_CALL(avcodec_find_decoder)
#define avcodec_flush_buffers PL_FFMPEG_CALL(avcodec_flush_buffers)
#define avcodec_free_context PL_FFMPEG_CALL(avcodec_free_context)
#define avcodec_open2 PL_FFMPEG_CALL(avcodec_open2)
#define avcodec_parameters_from_context PL_FFMPEG_CALL(avcodec_parameters_from_context)
#define avcodec_parameters_to_context PL_FFMPEG_CALL(avcodec_parameters_to_context)
#define avcodec_receive_frame PL_FFMPEG_CALL(avcodec_receive_frame)
#define avcodec_receive_packet PL_FFMPEG_CALL(avcodec_receive_packet)
#define avcodec_send_frame PL_FFMPEG_CALL(avcodec_send_frame)
#define avcodec_send_packet PL_FFMPEG_CALL(avcodec_send_packet)
#define avformat_alloc_context PL_FFMPEG_CALL(avformat_alloc_context)
#define avformat_alloc_output_context2 PL_FFMPEG_CALL(avformat_alloc_output_context2)
#define avformat_close_input PL_FFMPEG_CALL(avformat_close_input)
#define avformat_find_stream_info PL_FFMPEG_CALL(avformat_find_stream_info)
#define avformat_free_context PL_FFMPEG_CALL(avformat_free_context)
#define avformat_new_stream PL_FFMPEG_CALL(avformat_new_stream)
#define avformat_open_input PL_FFMPEG_CALL(avformat_open_input)
#define avformat_write_header PL_FFMPEG_CALL(avformat_write_header)
#define avio_closep PL_FFMPEG_CALL(avio_closep)
#define avio_open PL_FFMPEG_CALL(avio_open)
#define sws_freeContext PL_FFMPEG_CALL(sws_freeContext)
#define sws_getContext PL_FFMPEG_CALL(sws_getContext)
#define sws_getCachedContext PL_FFMPEG_CALL(sws_getCachedContext)
#define sws_scale PL_FFMPEG_CALL(sws_scale)

namespace {
std::atomic<long long> gStarted{0}, gFrames{0}, gFramesOffWorker{0};
thread_local bool tClipWorker = false;

// FFmpeg asks this during a slow open (probing, reading stream info): non-zero gives up.
int cancelled(void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

// Goes through the table itself, so it may be used only after ffmpegReady has returned true.
std::string avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return buf;
}
}  // namespace

// Packs the bytes as 0xRRGGBBAA, so opaque red is 0xFF0000FF. A position outside the picture, or a
// buffer too small for the stated size, gives 0, which is also what a fully transparent black
// pixel gives. The size_t casts keep the products from overflowing int.
uint32_t VideoFrame::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height || rgba.size() < size_t(width) * height * 4) return 0;
  const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// ---------------------------------------------------------------- decoder

struct VideoDecoder::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  SwsContext* sws = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  // Index of the chosen video stream; packets of other streams are read and dropped.
  int stream = -1;
  AVRational timeBase{1, 25};
  // The stream's first timestamp, in timeBase units. It is subtracted from frame timestamps so
  // that numbering starts at 0 even when the file's clock does not.
  int64_t startPts = 0;
  double fps = 25;
  double duration = 0;
  // Size of the pictures handed out, which differs from the decoder's own size when open was asked
  // to scale.
  int outW = 0, outH = 0;
  bool drained = false;   // the end of the input was handed to the decoder
  int64_t counter = 0;    // index of the next frame when timestamps are missing
  // Packets the decoder has refused since open.
  int badPackets = 0;

  // These FFmpeg calls accept null pointers, so a partly built Impl can be destroyed at whatever
  // step open gave up.
  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
  }
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::close() { impl_.reset(); }
bool VideoDecoder::isOpen() const { return impl_ != nullptr; }
int VideoDecoder::width() const { return impl_ ? impl_->outW : 0; }
int VideoDecoder::height() const { return impl_ ? impl_->outH : 0; }
// Is 0 with no clip open. The player divides by this rate, and its prepared_ checks keep it from
// doing so without a clip.
double VideoDecoder::frameRate() const { return impl_ ? impl_->fps : 0; }
double VideoDecoder::duration() const { return impl_ ? impl_->duration : 0; }

VideoDecoder::Counts VideoDecoder::counts() { return Counts{gStarted, gFrames, gFramesOffWorker}; }
void VideoDecoder::markWorkerThread() { tClipWorker = true; }

bool VideoDecoder::open(const std::string& path, int outWidth, int outHeight, const std::atomic<bool>* cancel) {
  close();
  error_.clear();
  auto fail = [&](const std::string& why) {
    error_ = why;
    impl_.reset();
    return false;
  };
  if (std::string why; !ffmpegReady(why)) return fail(why);
  if (path.empty()) return fail("no file given");
  auto im = std::make_unique<Impl>();
  im->fmt = avformat_alloc_context();
  if (!im->fmt) return fail("out of memory");
  if (cancel) im->fmt->interrupt_callback = AVIOInterruptCB{cancelled, const_cast<std::atomic<bool>*>(cancel)};
  int ret = avformat_open_input(&im->fmt, path.c_str(), nullptr, nullptr);
  if (ret < 0) return fail("cannot open " + path + ": " + avError(ret));
  // Clips come from the network: only video containers, and only pictures of a size we show,
  // are decoded at all (a small file can hold a huge picture that takes seconds per frame).
  // The container's header gives the type and size without decoding anything.
  const std::string container = im->fmt->iformat && im->fmt->iformat->name ? im->fmt->iformat->name : "";
  if (container.find("mp4") == std::string::npos && container.find("matroska") == std::string::npos)
    return fail(path + " is not a video clip (" + (container.empty() ? "unknown" : container) + " data)");
  for (unsigned i = 0; i < im->fmt->nb_streams; ++i) {
    const AVCodecParameters* par = im->fmt->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    if (par->width > kMaxClipSide || par->height > kMaxClipSide ||
        static_cast<long long>(par->width) * par->height > kMaxClipPixels)
      return fail(path + ": a picture of " + std::to_string(par->width) + "x" + std::to_string(par->height) +
                  " is larger than a clip may be (" + std::to_string(kMaxClipSide) + " a side, " +
                  std::to_string(kMaxClipPixels) + " pixels)");
  }
  if (im->fmt->duration > static_cast<int64_t>(kMaxClipSeconds) * AV_TIME_BASE)
    return fail(path + ": " + std::to_string(im->fmt->duration / AV_TIME_BASE) + " s is longer than a clip may be (" +
                std::to_string(kMaxClipSeconds) + " s)");
  ret = avformat_find_stream_info(im->fmt, nullptr);
  if (ret < 0) return fail("cannot read " + path + ": " + avError(ret));
  const AVCodec* codec = nullptr;
  im->stream = av_find_best_stream(im->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (im->stream < 0 || !codec) return fail(path + " has no video stream that can be decoded");
  AVStream* st = im->fmt->streams[im->stream];
  im->dec = avcodec_alloc_context3(codec);
  if (!im->dec) return fail("out of memory");
  if ((ret = avcodec_parameters_to_context(im->dec, st->codecpar)) < 0) return fail(path + ": " + avError(ret));
  im->dec->thread_count = 1;  // the same frames on every run and machine
  if ((ret = avcodec_open2(im->dec, codec, nullptr)) < 0) return fail(path + ": cannot start the decoder: " + avError(ret));
  if (im->dec->width <= 0 || im->dec->height <= 0) return fail(path + ": the video has no size");
  if (im->dec->width > kMaxClipSide || im->dec->height > kMaxClipSide ||
      static_cast<long long>(im->dec->width) * im->dec->height > kMaxClipPixels)
    return fail(path + ": a picture of " + std::to_string(im->dec->width) + "x" + std::to_string(im->dec->height) +
                " is larger than a clip may be");
  im->timeBase = st->time_base;
  im->startPts = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  const AVRational rate = av_guess_frame_rate(im->fmt, st, nullptr);
  im->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
  if (!(im->fps > 0 && im->fps < 1000)) im->fps = 25.0;
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    im->duration = st->duration * av_q2d(st->time_base);
  else if (im->fmt->duration > 0)
    im->duration = double(im->fmt->duration) / AV_TIME_BASE;
  // A frame never holds more pixels than a clip may have, whatever size is asked for.
  const bool scaled = outWidth > 0 && outHeight > 0 && outWidth <= kMaxClipSide && outHeight <= kMaxClipSide &&
                      static_cast<long long>(outWidth) * outHeight <= kMaxClipPixels;
  im->outW = scaled ? outWidth : im->dec->width;
  im->outH = scaled ? outHeight : im->dec->height;
  im->frame = av_frame_alloc();
  im->pkt = av_packet_alloc();
  if (!im->frame || !im->pkt) return fail("out of memory");
  impl_ = std::move(im);
  ++gStarted;
  return true;
}

// Decodes the next frame. The picture is converted only when the frame's index reaches
// `convertFrom`; out->index is set either way.
bool VideoDecoder::decodeOne(int64_t convertFrom, VideoFrame* out, int64_t* index) {
  if (!impl_) {
    if (error_.empty()) error_ = "no clip open";
    return false;
  }
  Impl& im = *impl_;
  for (;;) {
    int ret = avcodec_receive_frame(im.dec, im.frame);
    if (ret == 0) {
      ++gFrames;
      if (!tClipWorker) ++gFramesOffWorker;
      int64_t idx = im.counter;
      const int64_t ts = im.frame->best_effort_timestamp;
      if (ts != AV_NOPTS_VALUE) idx = std::llround(double(ts - im.startPts) * av_q2d(im.timeBase) * im.fps);
      if (idx < 0) idx = 0;
      im.counter = idx + 1;
      if (index) *index = idx;
      if (out && idx >= convertFrom) {
        out->index = idx;
        {
          im.sws = sws_getCachedContext(im.sws, im.frame->width, im.frame->height, AVPixelFormat(im.frame->format), im.outW,
                                        im.outH, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
          if (!im.sws) {
            av_frame_unref(im.frame);
            error_ = "cannot convert the video's pictures";
            return false;
          }
          out->width = im.outW;
          out->height = im.outH;
          out->rgba.resize(size_t(im.outW) * im.outH * 4);
          uint8_t* dst[4] = {out->rgba.data(), nullptr, nullptr, nullptr};
          int dstStride[4] = {im.outW * 4, 0, 0, 0};
          sws_scale(im.sws, im.frame->data, im.frame->linesize, 0, im.frame->height, dst, dstStride);
        }
      }
      av_frame_unref(im.frame);
      return true;
    }
    if (ret == AVERROR_EOF) return false;  // the end of the clip
    if (ret != AVERROR(EAGAIN)) {
      error_ = "decoding failed: " + avError(ret);
      return false;
    }
    if (im.drained) return false;
    ret = av_read_frame(im.fmt, im.pkt);
    if (ret < 0) {
      // The end of the file, or a file cut short: what was read so far still plays.
      avcodec_send_packet(im.dec, nullptr);
      im.drained = true;
      continue;
    }
    if (im.pkt->stream_index == im.stream) {
      ret = avcodec_send_packet(im.dec, im.pkt);
      if (ret < 0 && ret != AVERROR(EAGAIN) && ++im.badPackets > 100) {
        av_packet_unref(im.pkt);
        error_ = "the video data is damaged: " + avError(ret);
        return false;
      }
    }
    av_packet_unref(im.pkt);
  }
}

// Indexes are never below 0, so a limit of 0 converts every frame.
bool VideoDecoder::next(VideoFrame& out) { return decodeOne(0, &out, nullptr); }
// Without an output frame nothing is converted; the decoder just moves on by one frame.
bool VideoDecoder::skip(int64_t* index) { return decodeOne(0, nullptr, index); }
bool VideoDecoder::nextFrom(int64_t convertFrom, VideoFrame& out, int64_t& index) { return decodeOne(convertFrom, &out, &index); }

bool VideoDecoder::rewind() {
  if (!impl_) return false;
  Impl& im = *impl_;
  const int ret = av_seek_frame(im.fmt, im.stream, im.startPts, AVSEEK_FLAG_BACKWARD);
  if (ret < 0) {
    error_ = "cannot go back to the start: " + avError(ret);
    return false;
  }
  // Drops frames buffered from the old position and ends draining. The drained flag must be
  // cleared with it, or decodeOne would report the end at the decoder's first request for input.
  avcodec_flush_buffers(im.dec);
  im.drained = false;
  im.counter = 0;
  return true;
}

bool VideoDecoder::seek(double seconds, VideoFrame& out) {
  if (!impl_) return false;
  Impl& im = *impl_;
  // Written as a negated test so that NaN becomes 0 along with negative times.
  if (!(seconds >= 0)) seconds = 0;
  // The small addition rescues products that land just under a whole number: 0.29 * 100 computes
  // as slightly less than 29 and would otherwise give frame 28.
  const int64_t target = int64_t(std::floor(seconds * im.fps + 1e-6));
  // Turns the frame number back into stream ticks: frame 50 at 25 frames a second is 2 s, or 25600
  // ticks of 1/12800 s, plus the start offset.
  const int64_t ts = im.startPts + std::llround(double(target) / im.fps / av_q2d(im.timeBase));
  // If the file cannot seek to that point, decoding starts again from the beginning, which is
  // slower but reaches the same frame.
  if (av_seek_frame(im.fmt, im.stream, ts, AVSEEK_FLAG_BACKWARD) < 0 && !rewind()) return false;
  avcodec_flush_buffers(im.dec);
  im.drained = false;
  im.counter = 0;
  // From the key frame before the target, decode forward to it; only the target is converted.
  for (;;) {
    int64_t idx = -1;
    // Also false when the clip ends before the target; setTime then goes back to the start.
    if (!decodeOne(target, &out, &idx)) return false;
    // If the exact index does not occur in the clip, the first later frame is taken.
    if (idx >= target) return true;
  }
}

// ---------------------------------------------------------------- writer

struct VideoWriter::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* enc = nullptr;
  AVStream* st = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* pkt = nullptr;
  SwsContext* sws = nullptr;
  // Frame number and timestamp at once, because the encoder's time base is one frame long.
  int64_t nextPts = 0;
  int w = 0, h = 0;
  bool headerWritten = false;

  ~Impl() {
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&enc);
    if (fmt) {
      // The file handle was opened separately by avio_open, and freeing the context does not close
      // it, so it is closed first.
      if (fmt->pb) avio_closep(&fmt->pb);
      avformat_free_context(fmt);
    }
  }
};

VideoWriter::VideoWriter() = default;
// Destroying a writer without finish() closes the file without its trailer, and an mp4 file keeps
// its index there.
VideoWriter::~VideoWriter() = default;

bool VideoWriter::open(const std::string& path, int width, int height, int framesPerSecond) {
  impl_.reset();
  error_.clear();
  auto fail = [&](const std::string& why) {
    error_ = why;
    impl_.reset();
    return false;
  };
  if (std::string why; !ffmpegReady(why)) return fail(why);
  // YUV420P stores one colour sample for each 2x2 block of pixels, hence the even sides.
  if (width < 16 || height < 16 || width % 2 || height % 2 || width > 4096 || height > 4096)
    return fail("bad clip size " + std::to_string(width) + "x" + std::to_string(height));
  if (framesPerSecond <= 0 || framesPerSecond > 240) return fail("bad frame rate");
  auto im = std::make_unique<Impl>();
  im->w = width;
  im->h = height;
  int ret = avformat_alloc_output_context2(&im->fmt, nullptr, "mp4", path.c_str());
  if (ret < 0 || !im->fmt) return fail("cannot make an mp4 file: " + avError(ret));
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!codec) return fail("this FFmpeg has no MPEG-4 encoder");
  im->st = avformat_new_stream(im->fmt, nullptr);
  im->enc = avcodec_alloc_context3(codec);
  if (!im->st || !im->enc) return fail("out of memory");
  AVCodecContext* e = im->enc;
  e->width = width;
  e->height = height;
  // One tick is one frame: at 30 frames a second, frame 45 is shown at 1.5 s.
  e->time_base = AVRational{1, framesPerSecond};
  e->framerate = AVRational{framesPerSecond, 1};
  e->pix_fmt = AV_PIX_FMT_YUV420P;
  // A key frame at least every 10 frames keeps seeking short, since decoding has to start from
  // one.
  e->gop_size = 10;
  // Without B-frames, packets leave the encoder in display order.
  e->max_b_frames = 0;
  e->thread_count = 1;
  // Makes the encoder hold the constant quality set in global_quality instead of aiming at a bit
  // rate.
  e->flags |= AV_CODEC_FLAG_QSCALE;
  e->global_quality = FF_QP2LAMBDA * 2;  // near-lossless: colours read back within a few steps
  // Containers such as mp4 keep the codec's setup data in the file header, not in the stream. The
  // flag takes effect only if set before avcodec_open2.
  if (im->fmt->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((ret = avcodec_open2(e, codec, nullptr)) < 0) return fail("cannot start the encoder: " + avError(ret));
  // Copied after the encoder has started, because starting it fills in the setup data that the
  // file header needs.
  if ((ret = avcodec_parameters_from_context(im->st->codecpar, e)) < 0) return fail(avError(ret));
  // Only a suggestion: avformat_write_header may choose another time base, which is why encode()
  // rescales timestamps.
  im->st->time_base = e->time_base;
  im->st->avg_frame_rate = e->framerate;
  // The file is created only after the size, rate and encoder have been accepted, so a refusal
  // before this leaves any existing file untouched.
  if ((ret = avio_open(&im->fmt->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return fail("cannot write " + path + ": " + avError(ret));
  if ((ret = avformat_write_header(im->fmt, nullptr)) < 0) return fail("cannot write " + path + ": " + avError(ret));
  im->headerWritten = true;
  im->frame = av_frame_alloc();
  im->pkt = av_packet_alloc();
  if (!im->frame || !im->pkt) return fail("out of memory");
  im->frame->format = AV_PIX_FMT_YUV420P;
  im->frame->width = width;
  im->frame->height = height;
  // The buffers are sized from the format, width and height, so those must be set first.
  if ((ret = av_frame_get_buffer(im->frame, 0)) < 0) return fail(avError(ret));
  im->sws = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                           nullptr);
  if (!im->sws) return fail("cannot convert pictures for the encoder");
  impl_ = std::move(im);
  return true;
}

// Writes out all packets the encoder has ready. It returns true when the encoder wants another
// frame or is fully flushed. impl_ must be set, which write() and finish() check.
bool VideoWriter::encode() {
  Impl& im = *impl_;
  for (;;) {
    int ret = avcodec_receive_packet(im.enc, im.pkt);
    if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
    if (ret < 0) {
      error_ = "encoding failed: " + avError(ret);
      return false;
    }
    // With a stream time base of 1/12800 s, timestamp 3 at 25 frames a second becomes 1536.
    av_packet_rescale_ts(im.pkt, im.enc->time_base, im.st->time_base);
    im.pkt->stream_index = im.st->index;
    ret = av_interleaved_write_frame(im.fmt, im.pkt);
    av_packet_unref(im.pkt);
    if (ret < 0) {
      error_ = "cannot write the clip: " + avError(ret);
      return false;
    }
  }
}

// rgba must point to width * height * 4 bytes with no padding between rows: 921600 bytes for
// 640x360. One call adds one frame, so timing depends only on the number of calls.
bool VideoWriter::write(const uint8_t* rgba) {
  if (!impl_ || !rgba) {
    if (error_.empty()) error_ = "no clip open";
    return false;
  }
  Impl& im = *impl_;
  // The encoder may still hold the buffers of the previous picture. In that case this gives the
  // frame new ones, so the conversion below cannot overwrite a picture being encoded.
  if (av_frame_make_writable(im.frame) < 0) {
    error_ = "out of memory";
    return false;
  }
  const uint8_t* src[4] = {rgba, nullptr, nullptr, nullptr};
  const int srcStride[4] = {im.w * 4, 0, 0, 0};
  sws_scale(im.sws, src, srcStride, 0, im.h, im.frame->data, im.frame->linesize);
  im.frame->pts = im.nextPts++;
  const int ret = avcodec_send_frame(im.enc, im.frame);
  if (ret < 0) {
    error_ = "encoding failed: " + avError(ret);
    return false;
  }
  return encode();
}

bool VideoWriter::finish() {
  if (!impl_) return false;
  // A null frame tells the encoder that no more will come, and encode() then writes whatever it
  // still held.
  bool ok = avcodec_send_frame(impl_->enc, nullptr) >= 0 && encode();
  // The trailer call stands before ok, so it runs even when flushing failed and the frames already
  // written get their index.
  if (impl_->headerWritten) ok = av_write_trailer(impl_->fmt) >= 0 && ok;
  // The writer is closed whatever the result, so a second finish() returns false.
  impl_.reset();
  return ok;
}

// ---------------------------------------------------------------- run-time textures

namespace runtimeTextures {
namespace {
// Guards both the table and the version counter.
std::mutex gMutex;
// A function-local static is built on first use, so the table exists even if another file's static
// initialiser asks for it.
std::map<std::string, Entry>& table() {
  static std::map<std::string, Entry> t;
  return t;
}
// One counter serves all names, so a texture that is removed and set again gets a new number and
// not one seen before.
uint64_t gVersion = 0;
}  // namespace

void set(const std::string& name, std::shared_ptr<const VideoFrame> frame) {
  std::lock_guard lock(gMutex);
  table()[name] = Entry{std::move(frame), ++gVersion};
}
// Returns a copy of the entry, so the picture stays alive for the caller even if the name is
// replaced or removed after the lock is released.
Entry get(const std::string& name) {
  std::lock_guard lock(gMutex);
  auto it = table().find(name);
  return it == table().end() ? Entry{} : it->second;
}
void remove(const std::string& name) {
  std::lock_guard lock(gMutex);
  table().erase(name);
}
bool has(const std::string& name) {
  std::lock_guard lock(gMutex);
  return table().count(name) > 0;
}
}  // namespace runtimeTextures

// ---------------------------------------------------------------- player

PL_REGISTER(VideoPlayer) {
  c.field("url", &VideoPlayer::url);
  c.field("targetTexture", &VideoPlayer::targetTexture);
  c.field("isLooping", &VideoPlayer::isLooping);
  c.field("width", &VideoPlayer::width);
  c.field("height", &VideoPlayer::height);
  c.op("play", &VideoPlayer::play);
  c.op("pause", &VideoPlayer::pause);
  c.op("stop", &VideoPlayer::stop);
}

namespace {
constexpr int kDecodeBudget = 6;  // frames one update may decode in place
std::atomic<bool> gOpenInBackground{false};
std::atomic<int> gWorkers{0};

// Workers told to stop that may still be finishing a frame: the frame does not wait for them.
// They are joined once done (by any player's update), and at exit whatever is left.
struct Retired {
  std::thread thread;
  std::shared_ptr<const std::atomic<bool>> finished;
};
struct RetiredWorkers {
  std::mutex mutex;
  std::vector<Retired> list;
  void add(Retired r) {
    std::lock_guard lock(mutex);
    list.push_back(std::move(r));
  }
  void reap(bool wait) {
    std::vector<Retired> done;
    {
      std::lock_guard lock(mutex);
      for (size_t i = 0; i < list.size();)
        if (wait || *list[i].finished) {
          done.push_back(std::move(list[i]));
          list.erase(list.begin() + long(i));
        } else {
          ++i;
        }
    }
    for (Retired& r : done) r.thread.join();
  }
  ~RetiredWorkers() { reap(true); }
} gRetired;

bool takeWorkerSlot() {
  int n = gWorkers.load();
  while (n < VideoPlayer::kMaxWorkers)
    if (gWorkers.compare_exchange_weak(n, n + 1)) return true;
  return false;
}

// Frame `index` of pass `pass` comes before (or is) frame `index2` of pass `pass2`.
bool notAfter(int pass, int64_t index, int pass2, int64_t index2) {
  return pass < pass2 || (pass == pass2 && index <= index2);
}
}  // namespace

void VideoPlayer::setOpenInBackground(bool on) { gOpenInBackground = on; }
bool VideoPlayer::openInBackground() { return gOpenInBackground; }

// What the player and its worker share. The worker owns its decoder; the player only reads the
// ready frames (in order of pass, then index) and posts seeks, the wanted frame and the stop.
struct VideoPlayer::Worker {
  struct Ready {
    std::shared_ptr<const VideoFrame> frame;
    int generation = 0, pass = 0;
  };
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> stop{false};
  std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);  // run() is over
  // From the player.
  int seekGeneration = 0;
  double seekTo = 0;
  bool looping = true;
  int wantPass = 0;        // the frame due now: frames before it need not be converted
  int64_t wantIndex = 0;
  // From the worker.
  std::deque<Ready> ready;
  std::string error;
  bool failed = false;
  double fps = 25;
  int64_t frameCount = 0;  // known once the worker has reached the end

  void run(const std::string& path, int w, int h);
};

void VideoPlayer::Worker::run(const std::string& path, int w, int h) {
  VideoDecoder::markWorkerThread();
  VideoDecoder dec;
  auto fail = [&](std::string why) {
    std::lock_guard lock(mutex);
    error = std::move(why);
    failed = true;
  };
  if (!dec.open(path, w, h, &stop)) return fail(dec.error());
  {
    std::lock_guard lock(mutex);
    fps = dec.frameRate();
  }
  int generation = 0, pass = 0;
  int64_t last = -1;       // the highest index decoded in this pass
  bool atEnd = false;      // a clip that does not loop is through: wait for a seek
  bool seekNext = false;
  double seekTarget = 0;
  for (;;) {
    int64_t convertFrom = 0;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] {
        return stop || seekGeneration != generation || (!atEnd && ready.size() < size_t(kReadyFrames));
      });
      if (stop) return;
      if (seekGeneration != generation) {
        generation = seekGeneration;
        seekTarget = seekTo;
        seekNext = true;
        pass = 0;
        atEnd = false;
        ready.clear();
      }
      if (wantPass == pass) convertFrom = wantIndex;
    }
    auto f = std::make_shared<VideoFrame>();
    int64_t idx = -1;
    bool ok;
    if (seekNext) {
      seekNext = false;
      ok = dec.seek(seekTarget, *f);
      if (!ok && dec.error().empty()) ok = dec.rewind() && dec.next(*f);  // past the end: the start
      idx = f->index;
      last = idx;
    } else {
      ok = dec.nextFrom(convertFrom, *f, idx);
    }
    if (!ok) {
      if (!dec.error().empty()) return fail(dec.error());
      std::lock_guard lock(mutex);
      frameCount = std::max(frameCount, last + 1);
      if (frameCount <= 0) {
        error = "the clip has no pictures";
        failed = true;
        return;
      }
      if (!looping) {
        atEnd = true;
        continue;
      }
      if (!dec.rewind()) {
        error = dec.error();
        failed = true;
        return;
      }
      ++pass;
      last = -1;
      continue;
    }
    last = std::max(last, idx);
    if (idx < convertFrom) continue;  // behind the clock: decoded only, not shown
    std::lock_guard lock(mutex);
    if (generation == seekGeneration) ready.push_back(Ready{std::move(f), generation, pass});
  }
}

bool VideoPlayer::isOpening() const { return (worker_ || waitingForWorker_) && !prepared_ && error_.empty(); }

bool VideoPlayer::prepare() {
  stopWorker();
  waitingForWorker_ = false;
  prepared_ = false;
  playing_ = false;
  playWhenReady_ = false;
  time_ = 0;
  frameCount_ = 0;
  loops_ = 0;
  pass_ = 0;
  seekGeneration_ = 0;
  movedSinceSeek_ = false;
  awaitingSeek_ = false;
  error_.clear();
  decoder_.close();
  frame_ = std::make_shared<VideoFrame>();
  if (openInBackground()) {
    // Opening, decoding and converting are the worker's; update() takes the frames it has ready.
    if (!startWorker()) waitingForWorker_ = true;
    return true;
  }
  if (!decoder_.open(url, width, height)) return failedToOpen(decoder_.error());
  auto first = std::make_shared<VideoFrame>();
  if (!decoder_.next(*first))
    return failedToOpen(decoder_.error().empty() ? "the clip has no pictures" : decoder_.error());
  frame_ = first;
  prepared_ = true;
  publish();
  return true;
}

bool VideoPlayer::startWorker() {
  if (!takeWorkerSlot()) return false;
  auto worker = std::make_shared<Worker>();
  worker->looping = isLooping;
  worker_ = worker;
  thread_ = std::thread([worker, path = url, w = width, h = height] {
    worker->run(path, w, h);  // its decoder is closed when this returns
    --gWorkers;
    *worker->finished = true;
  });
  return true;
}

// Tells the worker to stop: it checks between frames (and during a slow open). A worker already
// done is joined here; one still finishing a frame is joined by a later update, so the frame
// never waits for a decode.
void VideoPlayer::stopWorker() {
  if (!worker_) return;
  {
    std::lock_guard lock(worker_->mutex);
    worker_->stop = true;
  }
  worker_->wake.notify_all();
  if (*worker_->finished)
    thread_.join();
  else
    gRetired.add(Retired{std::move(thread_), worker_->finished});
  worker_.reset();
}

int VideoPlayer::workers() {
  gRetired.reap(false);
  return gWorkers;
}

bool VideoPlayer::failedToOpen(const std::string& why) {
  error_ = why;
  log::error("video: cannot play \"" + url + "\": " + error_);
  decoder_.close();
  if (!published_.empty()) runtimeTextures::remove(published_);
  published_.clear();
  return false;
}

void VideoPlayer::play() {
  if (!prepared_) {
    if (worker_ || waitingForWorker_) playWhenReady_ = true;
    return;
  }
  playing_ = true;
}

void VideoPlayer::stop() {
  playing_ = false;
  // The decoder stays open, so play() can start again without another prepare().
  if (prepared_) setTime(0);
}

void VideoPlayer::setTime(double seconds) {
  if (!prepared_) return;
  time_ = seconds > 0 ? seconds : 0;
  if (worker_) {
    double rate;
    {
      std::lock_guard lock(worker_->mutex);
      rate = worker_->fps;
    }
    if (frameCount_ > 0) time_ = std::fmod(time_, double(frameCount_) / rate);
    // Nothing has moved since the last seek and the frame on show is the one asked for: the
    // ready frames already follow it.
    if (!movedSinceSeek_ && !awaitingSeek_ && int64_t(std::floor(time_ * rate + 1e-6)) == frame_->index) return;
    ++seekGeneration_;
    pass_ = 0;
    movedSinceSeek_ = false;
    awaitingSeek_ = true;
    {
      std::lock_guard lock(worker_->mutex);
      worker_->seekGeneration = seekGeneration_;
      worker_->seekTo = time_;
      worker_->wantPass = 0;
      worker_->wantIndex = 0;
      worker_->ready.clear();
    }
    worker_->wake.notify_all();
    return;
  }
  if (frameCount_ > 0) time_ = std::fmod(time_, double(frameCount_) / decoder_.frameRate());
  auto f = std::make_shared<VideoFrame>();
  if (decoder_.seek(time_, *f)) {
    frame_ = f;
    publish();
  } else if (decoder_.rewind() && decoder_.next(*f)) {  // past the end: back to the start
    time_ = 0;
    frame_ = f;
    publish();
  }
}

void VideoPlayer::update() {
  gRetired.reap(false);
  if (waitingForWorker_ && startWorker()) waitingForWorker_ = false;
  if (worker_) return updateFromWorker();
  if (!prepared_ || !playing_) return;
  time_ += Time::unscaledDeltaTime();
  showFrameAt(time_);
}

// The frame's share of a clip on a worker: take the newest ready frame that is due, never wait.
void VideoPlayer::updateFromWorker() {
  Worker& w = *worker_;
  std::shared_ptr<const VideoFrame> due;
  std::string failure;
  bool taken = false;
  {
    std::lock_guard lock(w.mutex);
    w.looping = isLooping;
    frameCount_ = std::max(frameCount_, w.frameCount);
    if (w.failed) failure = w.error.empty() ? "decoding failed" : w.error;
    // Frames of an earlier seek are stale.
    while (!w.ready.empty() && w.ready.front().generation != seekGeneration_) w.ready.pop_front();
    if (failure.empty() && (!prepared_ || awaitingSeek_) && !w.ready.empty()) {
      // The first frame, or the one a seek asked for (shown even while paused).
      due = std::move(w.ready.front().frame);
      w.ready.pop_front();
      taken = true;
      awaitingSeek_ = false;
    } else if (failure.empty() && playing_) {
      time_ += Time::unscaledDeltaTime();
      if (frameCount_ > 0) {
        const double length = double(frameCount_) / w.fps;
        if (time_ >= length) {
          if (isLooping) {
            while (time_ >= length) {
              time_ -= length;
              ++pass_;
              ++loops_;
            }
          } else {
            time_ = length;
            playing_ = false;  // the last frame, below, stays on show
          }
        }
      }
      int64_t target = int64_t(std::floor(time_ * w.fps + 1e-6));
      if (!playing_) target = frameCount_ - 1;
      while (!w.ready.empty() && notAfter(w.ready.front().pass, w.ready.front().frame->index, pass_, target)) {
        due = std::move(w.ready.front().frame);
        w.ready.pop_front();
        taken = true;
        movedSinceSeek_ = true;
      }
      w.wantPass = pass_;
      w.wantIndex = target;
    }
  }
  if (taken) w.wake.notify_all();
  if (!failure.empty()) {
    stopWorker();
    playing_ = false;
    if (prepared_) {
      error_ = failure;
      log::error("video: \"" + url + "\" stopped: " + error_);
    } else {
      failedToOpen(failure);
    }
    return;
  }
  if (!due) return;
  frame_ = std::move(due);
  if (!prepared_) {
    prepared_ = true;
    if (playWhenReady_) playing_ = true;
    playWhenReady_ = false;
  }
  publish();
}

void VideoPlayer::showFrameAt(double seconds) {
  const double fps = decoder_.frameRate();
  int64_t target = int64_t(std::floor(seconds * fps + 1e-6));
  // The picture is already showing, so nothing is decoded and the texture keeps its version.
  if (target == frame_->index) return;
  // The decoder only runs forward, so an earlier frame needs a seek.
  if (target < frame_->index) {
    setTime(seconds);
    return;
  }
  // Starts as a copy of the shown frame, whose index is the starting point for lastSeen when the
  // clip ends at once.
  auto f = std::make_shared<VideoFrame>(*frame_);
  bool changed = false;
  int64_t lastSeen = f->index;
  for (int budget = kDecodeBudget; budget > 0; --budget) {
    int64_t idx = -1;
    // Frames before the target are only decoded; the target, or the last frame this update's
    // budget reaches, is converted.
    if (decoder_.nextFrom(budget == 1 ? 0 : target, *f, idx)) {
      lastSeen = std::max(lastSeen, idx);
      if (idx >= target || budget == 1) {
        changed = true;
        break;
      }
      continue;
    }
    if (!decoder_.error().empty()) {
      error_ = decoder_.error();
      log::error("video: \"" + url + "\" stopped: " + error_);
      playing_ = false;
      break;
    }
    // The end of the clip: the last index seen gives the clip's length.
    frameCount_ = std::max(frameCount_, lastSeen + 1);
    if (frameCount_ <= 0) {
      playing_ = false;
      break;
    }
    const double length = double(frameCount_) / fps;
    if (!isLooping) {
      playing_ = false;
      time_ = length;
      break;
    }
    ++loops_;
    while (time_ >= length) time_ -= length;
    // The target is worked out again from the wrapped time: 4.1 s in a 4 s clip becomes 0.1 s,
    // frame 2 at 25 frames a second. After the rewind the loop goes on with whatever budget is
    // left.
    target = int64_t(std::floor(time_ * fps + 1e-6));
    if (!decoder_.rewind()) {
      error_ = decoder_.error();
      playing_ = false;
      break;
    }
  }
  // If the budget ran out at the loop point, the old picture stays up until the next update.
  if (changed) {
    frame_ = f;
    publish();
  }
}

// Frames are never changed once made, so the texture table shares the one on show.
void VideoPlayer::publish() {
  if (published_ != targetTexture && !published_.empty()) runtimeTextures::remove(published_);
  published_ = targetTexture;
  if (!targetTexture.empty() && frame_ && !frame_->rgba.empty()) runtimeTextures::set(targetTexture, frame_);
}

VideoPlayer::~VideoPlayer() { stopWorker(); }

void VideoPlayer::onDestroy() {
  stopWorker();
  waitingForWorker_ = false;
  if (!published_.empty()) runtimeTextures::remove(published_);
  published_.clear();
  decoder_.close();
}

}  // namespace pl
