#pragma once
// Video: decoding a clip into RGBA frames (FFmpeg underneath; only Video.cpp sees it), writing
// RGBA frames into an MPEG-4 clip (tools and tests make their clips with it), the run-time
// textures the front-end shows in raw images, and the video player component.
//
// The player runs on the engine clock: its playback time advances by the unscaled frame delta,
// so a paused game does not freeze the promotion videos. Headless runs decode in place, so the
// same frame shows at the same step every time; that decoding is budgeted (one update decodes at
// most a few frames, and a late player skips ahead instead of stalling the frame). In the window
// (setOpenInBackground) every clip is opened, decoded and converted on a worker of its own that
// keeps a few frames ready; the frame only takes the picture due and hands it to the renderer.
//
//   player->url = path; player->targetTexture = "promo/0";
//   if (player->prepare()) player->play();          // frames appear under "promo/0"
//   raw->texture = "promo/0";                        // a UIRawImage shows them
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Behaviour.h"

namespace pl {

// One picture: 4 bytes per pixel (R, G, B, A), row 0 at the top.
struct VideoFrame {
  int width = 0, height = 0;
  int64_t index = -1;  // frame number in the clip, from 0
  std::vector<uint8_t> rgba;

  // 0xRRGGBBAA of a pixel; 0 outside the picture.
  uint32_t pixel(int x, int y) const;
};

// Reads a clip frame by frame. Every failure leaves it closed with error() saying why.
class VideoDecoder {
 public:
  // What open() accepts: an MP4 or Matroska/WebM clip of at most 1920 pixels a side and
  // 1920x1080 pixels in all, at most ten minutes long. Anything else is refused before a frame is
  // decoded.
  static constexpr int kMaxClipSide = 1920;
  static constexpr long long kMaxClipPixels = 1920LL * 1080;
  static constexpr int kMaxClipSeconds = 600;

  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens the first video stream of `path`; frames come out at the clip's size, or scaled to
  // outWidth x outHeight when both are given and within the caps above. While `cancel` (when
  // given) turns true, a slow open gives up early.
  bool open(const std::string& path, int outWidth = 0, int outHeight = 0, const std::atomic<bool>* cancel = nullptr);
  void close();
  bool isOpen() const;
  const std::string& error() const { return error_; }

  int width() const;          // of the frames handed out
  int height() const;
  double frameRate() const;   // frames per second (25 when the clip does not say)
  double duration() const;    // seconds, 0 when unknown

  // The next frame in order; false at the end of the clip or on a decoding error (error()).
  bool next(VideoFrame& out);
  // Decodes the next frame without converting it (for skipping); false as next().
  bool skip(int64_t* index = nullptr);
  // The next frame; its picture is converted only when its index reaches `convertFrom` (out's
  // pixels are left as they were otherwise). `index` gets the frame's index either way.
  bool nextFrom(int64_t convertFrom, VideoFrame& out, int64_t& index);
  // Back to frame 0.
  bool rewind();
  // The frame shown at `seconds` (frame floor(seconds * rate)); false past the end.
  bool seek(double seconds, VideoFrame& out);

  // What every decoder of the process has done: clips that passed the checks and started their
  // codec, frames decoded, and of those the ones decoded on a thread not marked as a clip worker
  // (in the window, that is the frame's own thread).
  struct Counts {
    long long started = 0, frames = 0, framesOffWorker = 0;
  };
  static Counts counts();
  // Marks the calling thread as a clip worker for counts().
  static void markWorkerThread();

 private:
  struct Impl;
  bool decodeOne(int64_t convertFrom, VideoFrame* out, int64_t* index);
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// Writes RGBA frames into an MPEG-4 clip (MPEG-4 part 2 video in an .mp4 container).
class VideoWriter {
 public:
  VideoWriter();
  ~VideoWriter();
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Width and height must be even and at least 16.
  bool open(const std::string& path, int width, int height, int framesPerSecond);
  // `rgba` holds width * height * 4 bytes, row 0 at the top.
  bool write(const uint8_t* rgba);
  // Flushes the encoder and finishes the file; the writer is closed afterwards.
  bool finish();
  const std::string& error() const { return error_; }

 private:
  struct Impl;
  bool encode();  // hands every packet the encoder has ready to the file
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// Pictures made at run time (video frames) by name, for UIRawImage::texture. The front-end
// uploads a texture again whenever its version changes.
namespace runtimeTextures {
struct Entry {
  std::shared_ptr<const VideoFrame> frame;
  uint64_t version = 0;
};
void set(const std::string& name, std::shared_ptr<const VideoFrame> frame);
Entry get(const std::string& name);  // frame null when there is none
void remove(const std::string& name);
bool has(const std::string& name);
}  // namespace runtimeTextures

class VideoPlayer : public Behaviour {
  PL_CLASS(VideoPlayer)
 public:
  std::string url;            // the clip to play (a file path)
  std::string targetTexture;  // frames are published under this name (empty: kept here only)
  bool isLooping = true;
  int width = 0, height = 0;  // output size; 0: the clip's own

  // At most this many clips are decoded on workers at once; a player past it waits (showing
  // nothing yet) until one closes. Each worker holds at most kReadyFrames pictures.
  static constexpr int kMaxWorkers = 4;
  static constexpr int kReadyFrames = 3;

  // Opens `url`. False (and error()) for a missing or damaged file; the player then shows nothing.
  // With openInBackground() (the window sets it), a worker opens and decodes the clip: prepare()
  // returns true at once, isPrepared() turns true in the update that finds the first frame ready
  // (or it fails then, with error()), and play() meanwhile starts it once ready. Headless runs
  // open and decode in place, so every run shows the same frame at the same step.
  bool prepare();
  static void setOpenInBackground(bool on);
  static bool openInBackground();
  // A worker is opening the clip (or waiting for its turn) and no frame is ready yet.
  bool isOpening() const;
  bool isPrepared() const { return prepared_; }
  // Plays from the current time (from frame 0 right after prepare()).
  void play();
  void pause() { playing_ = false; }
  // Stops and goes back to frame 0.
  void stop();
  bool isPlaying() const { return playing_; }
  // Playback time in seconds within the clip; setTime seeks (on a worker, the picture follows
  // in a later update).
  double time() const { return time_; }
  void setTime(double seconds);
  // The frame on show (index -1 before the first one).
  const VideoFrame& frame() const { return *frame_; }
  int64_t frameIndex() const { return frame_->index; }
  // Frames of the clip, known once it has been decoded through (0 before).
  int64_t frameCount() const { return frameCount_; }
  int loops() const { return loops_; }
  const std::string& error() const { return error_; }
  // Workers decoding now, in the whole process (a stopped one counts until its last frame is done).
  static int workers();

  ~VideoPlayer() override;
  void update() override;
  void onDestroy() override;

 private:
  struct Worker;
  void publish();
  void showFrameAt(double seconds);
  bool failedToOpen(const std::string& why);
  bool startWorker();
  void stopWorker();
  void updateFromWorker();

  std::shared_ptr<Worker> worker_;  // the clip's worker (see prepare())
  std::thread thread_;
  bool waitingForWorker_ = false;   // prepared in the background, no worker free yet
  bool playWhenReady_ = false;
  int seekGeneration_ = 0;  // frames from an earlier seek are dropped
  int pass_ = 0;            // times the clip wrapped since the last seek (the worker tags frames so)
  bool movedSinceSeek_ = false;
  bool awaitingSeek_ = false;  // the frame a seek asked for has not arrived yet

  VideoDecoder decoder_;  // headless: decodes in place
  std::shared_ptr<const VideoFrame> frame_ = std::make_shared<VideoFrame>();
  bool prepared_ = false, playing_ = false;
  double time_ = 0;
  int64_t frameCount_ = 0;
  int loops_ = 0;
  std::string error_;
  std::string published_;  // the texture name frames went to
};

}  // namespace pl
