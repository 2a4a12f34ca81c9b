// video_writer.h - writes a run's frames as one video file through FFmpeg's
// libraries: H.264 in an MP4 file or VP9 in a WebM file, chosen by the
// file's extension. A panel changes little from frame to frame, so a video
// takes a small part of the bytes of the same frames as PNG files.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace app {

// The encoders' settings: constant quality, sharp enough that every
// readout's figures stay crisp at the panel's size.
inline constexpr int kH264Quality = 20;  // x264's crf
inline constexpr const char* kH264Preset = "veryfast";
inline constexpr int kVp9Quality = 32;  // libvpx's crf
inline constexpr int kVp9Speed = 8;  // libvpx's cpu-used, real-time

class VideoWriter {
public:
    // Opens the file and its encoder for frames of the size at `fps`
    // frames a second. Throws host::HostError naming what failed.
    VideoWriter(const std::string& path, int width, int height, double fps);
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Encodes the next frame (RGB24 or ARGB32 of the size given); the
    // caller keeps the surface.
    void write(cairo_surface_t* frame);
    // Flushes the encoder and closes the file; no write after it.
    void finish();
    // Seconds spent converting and encoding, and the bytes written so far.
    double busy_seconds() const;
    std::uint64_t bytes() const;

    struct Codec;

private:
    std::unique_ptr<Codec> codec_;
};

}  // namespace app
