// video_writer.cpp - see video_writer.h. The frames are converted from
// Cairo's BGRA to YUV 4:2:0 (BT.601, limited range, as browsers expect it
// when a stream does not say) by libswscale, encoded one by one, and the
// packets interleaved into the container. The file is written as every
// output is (host::AtomicFile): under a temporary name beside the real one,
// created afresh, and renamed when complete, so that a failed run leaves an
// earlier video as it was and a link at either name leads nowhere.
#include "video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files.h"
#include "host.h"

namespace app {

namespace {

std::string av_message(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace

struct VideoWriter::Codec {
    std::string path;
    std::unique_ptr<host::AtomicFile> out;
    int width = 0, height = 0;  // of the frames given
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* convert = nullptr;
    std::vector<std::uint8_t> padded;  // an odd-sized frame, its last row and column repeated
    std::int64_t next = 0;
    bool open = false, done = false;
    double busy = 0;

    void fail(const std::string& what, int code = 0) {
        throw host::HostError("cannot write the video " + path + ": " + what + (code ? ": " + av_message(code) : ""));
    }

    // Sends one frame (or the end, for nullptr) and writes every packet
    // the encoder has ready.
    void encode(AVFrame* frame) {
        int r = avcodec_send_frame(encoder, frame);
        if (r < 0) fail("the encoder refused a frame", r);
        for (;;) {
            r = avcodec_receive_packet(encoder, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
            if (r < 0) fail("the encoder failed", r);
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(format, packet);
            if (r < 0) fail("writing failed", r);
        }
    }

    ~Codec() {
        if (convert) sws_freeContext(convert);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&encoder);
        if (format) {
            if (open) avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

VideoWriter::VideoWriter(const std::string& path, int width, int height, double fps) : codec_(std::make_unique<Codec>()) {
    Codec& c = *codec_;
    c.path = path;
    c.width = width;
    c.height = height;
    std::filesystem::path p(path);
    bool webm = p.extension() == ".webm";
    try {
        c.out = std::make_unique<host::AtomicFile>(path);
    } catch (const host::FileError& e) {
        throw host::HostError(e.what());
    }
    // FFmpeg opens the file by a name, and the muxer opens it again to move
    // the index to the front: the name of the descriptor already open, so
    // that it is this file, whatever its name has since come to mean.
    const std::string opened = "/proc/self/fd/" + std::to_string(c.out->descriptor());
    const char* muxer = webm ? "webm" : "mp4";
    // FFmpeg's own notes on the encoding go nowhere; its errors come back
    // as return codes and are reported from there.
    av_log_set_level(AV_LOG_ERROR);
    if (avformat_alloc_output_context2(&c.format, nullptr, muxer, nullptr) < 0 || c.format == nullptr)
        c.fail(std::string("no ") + muxer + " writer in this FFmpeg");
    const AVCodec* codec = avcodec_find_encoder_by_name(webm ? "libvpx-vp9" : "libx264");
    if (codec == nullptr) codec = avcodec_find_encoder(webm ? AV_CODEC_ID_VP9 : AV_CODEC_ID_H264);
    if (codec == nullptr) c.fail(std::string("no ") + (webm ? "VP9" : "H.264") + " encoder in this FFmpeg");
    c.encoder = avcodec_alloc_context3(codec);
    c.picture = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.encoder || !c.picture || !c.packet) c.fail("out of memory");
    // 4:2:0 needs even sizes; an odd frame gets its edge repeated.
    c.encoder->width = (width + 1) & ~1;
    c.encoder->height = (height + 1) & ~1;
    c.encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    c.encoder->time_base = av_inv_q(av_d2q(fps, 1000000));
    c.encoder->framerate = av_d2q(fps, 1000000);
    c.encoder->gop_size = static_cast<int>(fps * 10);  // a key frame every 10 s, for seeking
    c.encoder->color_range = AVCOL_RANGE_MPEG;
    c.encoder->colorspace = AVCOL_SPC_SMPTE170M;
    c.encoder->color_primaries = AVCOL_PRI_SMPTE170M;
    c.encoder->color_trc = AVCOL_TRC_SMPTE170M;
    c.encoder->thread_count = 0;
    if (c.format->oformat->flags & AVFMT_GLOBALHEADER) c.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (webm) {
        av_opt_set_int(c.encoder->priv_data, "crf", kVp9Quality, 0);
        av_opt_set_int(c.encoder->priv_data, "cpu-used", kVp9Speed, 0);
        av_opt_set(c.encoder->priv_data, "deadline", "realtime", 0);
        av_opt_set_int(c.encoder->priv_data, "row-mt", 1, 0);
        c.encoder->bit_rate = 0;
    } else {
        av_opt_set(c.encoder->priv_data, "preset", kH264Preset, 0);
        av_opt_set_int(c.encoder->priv_data, "crf", kH264Quality, 0);
    }
    int r = avcodec_open2(c.encoder, codec, nullptr);
    if (r < 0) c.fail("cannot open the encoder", r);
    c.stream = avformat_new_stream(c.format, nullptr);
    if (c.stream == nullptr) c.fail("out of memory");
    c.stream->time_base = c.encoder->time_base;
    r = avcodec_parameters_from_context(c.stream->codecpar, c.encoder);
    if (r < 0) c.fail("cannot set up the stream", r);
    // The muxer opens the file again by its name to move the index to the front.
    c.format->url = av_strdup(opened.c_str());
    if (c.format->url == nullptr) c.fail("out of memory");
    r = avio_open(&c.format->pb, opened.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) c.fail("cannot open the file", r);
    c.open = true;
    AVDictionary* options = nullptr;
    // The index first, so that a browser can start playing at once.
    if (!webm) av_dict_set(&options, "movflags", "+faststart", 0);
    r = avformat_write_header(c.format, &options);
    av_dict_free(&options);
    if (r < 0) c.fail("cannot write the header", r);

    c.picture->format = c.encoder->pix_fmt;
    c.picture->width = c.encoder->width;
    c.picture->height = c.encoder->height;
    r = av_frame_get_buffer(c.picture, 0);
    if (r < 0) c.fail("out of memory", r);
    c.convert = sws_getContext(c.encoder->width, c.encoder->height, AV_PIX_FMT_BGRA, c.encoder->width,
                               c.encoder->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (c.convert == nullptr) c.fail("no conversion to YUV");
    if (c.encoder->width != width || c.encoder->height != height)
        c.padded.resize(static_cast<std::size_t>(c.encoder->width) * c.encoder->height * 4);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::write(cairo_surface_t* frame) {
    Codec& c = *codec_;
    auto start = std::chrono::steady_clock::now();
    cairo_surface_flush(frame);
    if (cairo_image_surface_get_width(frame) != c.width || cairo_image_surface_get_height(frame) != c.height)
        c.fail("a frame of another size");
    const std::uint8_t* data = cairo_image_surface_get_data(frame);
    int stride = cairo_image_surface_get_stride(frame);
    if (!c.padded.empty()) {
        const int pw = c.encoder->width, ph = c.encoder->height;
        for (int y = 0; y < ph; ++y) {
            const std::uint8_t* row = data + static_cast<std::size_t>(std::min(y, c.height - 1)) * stride;
            std::uint8_t* out = &c.padded[static_cast<std::size_t>(y) * pw * 4];
            std::memcpy(out, row, static_cast<std::size_t>(c.width) * 4);
            if (pw > c.width) std::memcpy(out + c.width * 4, row + (c.width - 1) * 4, 4);
        }
        data = c.padded.data();
        stride = pw * 4;
    }
    int r = av_frame_make_writable(c.picture);
    if (r < 0) c.fail("out of memory", r);
    sws_scale(c.convert, &data, &stride, 0, c.encoder->height, c.picture->data, c.picture->linesize);
    c.picture->pts = c.next++;
    c.encode(c.picture);
    c.busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void VideoWriter::finish() {
    Codec& c = *codec_;
    auto start = std::chrono::steady_clock::now();
    c.encode(nullptr);
    int r = av_write_trailer(c.format);
    if (r < 0) c.fail("cannot finish the file", r);
    c.open = false;
    r = avio_closep(&c.format->pb);
    if (r < 0) c.fail("cannot close the file", r);
    try {
        c.out->commit();
    } catch (const host::FileError& e) {
        throw host::HostError(e.what());
    }
    c.done = true;
    c.busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double VideoWriter::busy_seconds() const { return codec_->busy; }

std::uint64_t VideoWriter::bytes() const {
    const Codec& c = *codec_;
    if (c.done) {
        std::error_code ec;
        auto size = std::filesystem::file_size(c.path, ec);
        return ec ? 0 : size;
    }
    return c.format && c.format->pb ? static_cast<std::uint64_t>(avio_tell(c.format->pb)) : 0;
}

}  // namespace app
