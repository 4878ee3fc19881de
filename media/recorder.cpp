#include "media/recorder.h"

#include <cstdio>

#if QUON_HAVE_FFMPEG

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/outfile.h"

namespace {

// What each container gets, best encoder first; a container not listed
// takes FFmpeg's own defaults and counts as lossy.
struct ContainerCodecs {
    const char* format;
    const char* video[2];
    const char* audio[2];
    bool every_frame;   // every presented frame at its own time, at zoom 1 (else a constant rate at zoom 4)
};

constexpr ContainerCodecs CONTAINER_CODECS[] = {
    {"matroska", {"ffv1", nullptr}, {"flac", nullptr}, true},
    {"mp4", {"libx264", nullptr}, {"aac", nullptr}, false},
    {"webm", {"libvpx-vp9", "libvpx"}, {"libvorbis", "libopus"}, false},
    {"gif", {"gif", nullptr}, {nullptr, nullptr}, false},
};

// Room for about a second of frames: enough to ride out a slow encode,
// small enough that a stalled encoder makes the frame loop wait soon.
constexpr size_t QUEUE_LENGTH = 48;

// The demo's cadence: one block of 1102 samples a frame.
constexpr int32_t DEFAULT_FPS = 40;
// A GIF counts its delays in hundredths of a second.
constexpr int32_t GIF_FPS = 25;
constexpr int32_t DEFAULT_LOSSY_ZOOM = 4;
// A GIF at x 4 is too large to post anywhere (14 s: 68.8 MB); x 2 is a quarter.
constexpr int32_t GIF_ZOOM = 2;
constexpr int32_t MAX_ZOOM = 16;
constexpr int32_t MAX_FPS = 240;
constexpr int32_t MAX_ENCODER_THREADS = 32;

// Matroska closes a cluster at this size or time, so what the muxer holds
// back (and the reserve must cover) stays small.
constexpr const char* CLUSTER_BYTES = "1048576";
constexpr const char* CLUSTER_MS = "1000";
constexpr int64_t RESERVE_BASE = 2 << 20;
constexpr int64_t RESERVE_STEP = 256 << 10;
constexpr int IO_BUFFER = 64 << 10;

// A bgr0 word in memory is the image's 0x00RRGGBB on a little-endian machine.
constexpr AVPixelFormat IMAGE_FORMAT = AV_PIX_FMT_BGR0;

enum class ItemKind { frame, samples };

// A frame's words in a buffer of the recorder's pool: the queue, the coder
// and the encoder pass it on by reference, so that the frame is copied once,
// out of the caller's image.
struct PictureUnref {
    void operator()(AVBufferRef* buffer) const { av_buffer_unref(&buffer); }
};
using PictureRef = std::unique_ptr<AVBufferRef, PictureUnref>;

struct Item {
    ItemKind kind = ItemKind::frame;
    int64_t pts = 0;
    PictureRef picture;
    std::vector<int16_t> samples;
};

std::string error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// One video encoder context; in FFV1's pool each on a thread of its own.
struct FrameCoder {
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;                // what the encoder gets
    AVFrame* gif_source = nullptr;           // a GIF's picture before the palette filters
    AVFilterGraph* palette_graph = nullptr;  // GIF: one palette a frame from its own colours
    AVFilterContext* palette_in = nullptr;
    AVFilterContext* palette_out = nullptr;
    SwsContext* convert = nullptr;           // only when the encoder does not take the image's words
    std::vector<uint32_t> zoomed;            // the scaled picture before a conversion
    std::vector<AVPacket*> packets;          // what the last job gave
    int error = 0;

    // The pool's side.
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;
    PictureRef picture;
    int64_t pts = 0;
    bool busy = false, quit = false;
};

}  // namespace

struct Recorder {
    std::string path;
    int32_t width = 0, height = 0, rate = 0, frame_samples = 0;
    int32_t zoom = 1, fps = DEFAULT_FPS;
    bool every_frame = true;   // false: a constant rate
    OutFile* file = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    std::vector<std::unique_ptr<FrameCoder>> coders;   // several only for FFV1's pool
    AVBufferPool* pictures = nullptr;  // buffers of width * height words, for the queue's frames
    AVCodecContext* audio = nullptr;
    AVFrame* audio_frame = nullptr;
    AVPacket* packet = nullptr;
    SwrContext* resample = nullptr;    // only when the encoder does not take 16-bit samples
    AVAudioFifo* fifo = nullptr;
    std::vector<uint8_t> converted;
    std::string codecs;
    int64_t min_step = 1;              // the shortest frame the container holds, in samples
    bool gif = false;
    bool live = false;
    int64_t (*clock_us)() = nullptr;
    int64_t sound_started_us = -1;     // live: the clock when the first samples came

    // The caller's side.
    int64_t samples = 0;
    int64_t samples_at_last_frame = 0;
    int64_t last_pts = 0;
    int64_t frames = 0;

    std::mutex lock;
    std::condition_variable wake_worker, wake_caller;
    std::vector<Item> ring = std::vector<Item>(QUEUE_LENGTH);
    size_t head = 0, used = 0;
    bool ending = false;
    std::thread worker;
    std::atomic<bool> failed{false};
    std::atomic<int64_t> bytes{0};

    // The worker's side.
    int64_t audio_pts = 0;
    int64_t sound_samples = 0;         // the sound clock, silence of holds included
    int64_t frames_sent = 0;           // pictures given to the encoders
    int64_t frames_written = 0;        // video packets in the file
    bool holding = false;              // constant rate: a picture waits for its slots
    int64_t next_slot = 0;
    int64_t video_end = 0, audio_end = 0;   // in their streams' time bases
    int64_t largest_packet = 0, since_key = 0, packets_written = 0;
    bool trailer_written = false;
    bool dropped = false;              // abandoned: no ending is written
};

namespace {

void stop_on_error(Recorder* r, int error)
{
    if (!r->failed.exchange(true))
        std::fprintf(stderr, "quondemo: recording stopped: '%s': %s\n", r->path.c_str(), error_text(error).c_str());
}

// ---------------------------------------------------------------------------
// The file, through the muxer's I/O calls.

#if LIBAVFORMAT_VERSION_MAJOR >= 61
int write_bytes(void* opaque, const uint8_t* bytes, int size)
#else
int write_bytes(void* opaque, uint8_t* bytes, int size)
#endif
{
    auto* r = static_cast<Recorder*>(opaque);
    if (!outfile_write(r->file, bytes, static_cast<size_t>(size))) return AVERROR(errno);
    const int64_t at = outfile_seek(r->file, 0, SEEK_CUR);
    if (at > r->bytes) r->bytes = at;
    return size;
}

int64_t seek_bytes(void* opaque, int64_t offset, int whence)
{
    auto* r = static_cast<Recorder*>(opaque);
    if (whence & AVSEEK_SIZE) return outfile_size(r->file);
    const int64_t at = outfile_seek(r->file, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

// Room for what the muxer still holds back and its index: the largest
// packets twice, what came since the last key frame (an MP4's fragment), a
// cluster, and a few bytes of index a packet. A disk without that room is
// as good as full: the recording stops while its ending still fits.
void keep_room_for_ending(Recorder* r)
{
    // A GIF's ending is one byte and it has no index; its only key frame is
    // the first, so what came since that is the whole file.
    const int64_t wanted = r->gif ? RESERVE_BASE + 2 * r->largest_packet
                                  : RESERVE_BASE + 2 * r->largest_packet + 2 * r->since_key + 48 * r->packets_written;
    if (!outfile_keep_reserve(r->file, (wanted + RESERVE_STEP - 1) / RESERVE_STEP * RESERVE_STEP))
        stop_on_error(r, AVERROR(ENOSPC));
}

int write_packet(Recorder* r, AVPacket* packet, AVCodecContext* codec, AVStream* stream)
{
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const bool video = stream == r->video_stream;
    const int64_t end = packet->pts + packet->duration;
    if (video) {
        r->frames_written++;
        r->video_end = std::max(r->video_end, end);
        r->since_key = (packet->flags & AV_PKT_FLAG_KEY) ? 0 : r->since_key;
        r->largest_packet = std::max<int64_t>(r->largest_packet, packet->size);
    } else {
        r->audio_end = std::max(r->audio_end, end);
    }
    r->since_key += packet->size;
    r->packets_written++;
    const int ret = av_interleaved_write_frame(r->format, packet);
    // The write went on in the reserve: the ending has what is left.
    if (ret >= 0 && outfile_disk_full(r->file)) stop_on_error(r, AVERROR(ENOSPC));
    if (ret >= 0 && video && !r->failed) keep_room_for_ending(r);
    return ret;
}

// ---------------------------------------------------------------------------
// Pictures: scaled by whole pixels, converted when the encoder wants
// another format, coded.

// Each source pixel as a zoom x zoom block; `opaque` sets the alpha byte
// (the palette filters take a transparent pixel for a hole).
void zoom_into(const uint32_t* source, int32_t width, int32_t height, int32_t zoom, bool opaque, uint8_t* out,
               ptrdiff_t stride)
{
    const uint32_t alpha = opaque ? 0xFF000000u : 0;
    const size_t row_bytes = static_cast<size_t>(width) * static_cast<size_t>(zoom) * 4;
    for (int32_t y = 0; y < height; y++) {
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<ptrdiff_t>(y) * zoom * stride);
        const uint32_t* in = source + static_cast<ptrdiff_t>(y) * width;
        for (int32_t x = 0; x < width; x++)
            for (int32_t i = 0; i < zoom; i++) row[x * zoom + i] = in[x] | alpha;
        for (int32_t i = 1; i < zoom; i++) std::memcpy(out + (static_cast<ptrdiff_t>(y) * zoom + i) * stride, row, row_bytes);
    }
}

// The frame without its buffer, its format and size kept.
void empty_frame(AVFrame* frame)
{
    const int format = frame->format, width = frame->width, height = frame->height;
    av_frame_unref(frame);
    frame->format = format;
    frame->width = width;
    frame->height = height;
}

// A buffer of the frame's own to overwrite whole: the encoder or the
// filters may still hold the last one, whose pixels need not be kept.
int fresh_buffer(AVFrame* frame)
{
    if (av_frame_is_writable(frame)) return 0;
    empty_frame(frame);
    return av_frame_get_buffer(frame, 0);
}

// Takes the picture; at zoom 1 in the image's own words the encoder gets
// the queue's buffer as it is.
int prepare_picture(Recorder* r, FrameCoder& c, PictureRef picture)
{
    const int32_t w = r->width * r->zoom, h = r->height * r->zoom;
    const auto* pixels = reinterpret_cast<const uint32_t*>(picture->data);
    if (!c.palette_graph && !c.convert && r->zoom == 1) {
        empty_frame(c.frame);
        c.frame->linesize[0] = r->width * 4;
        c.frame->data[0] = picture->data;
        c.frame->buf[0] = picture.release();
        return 0;
    }
    if (c.palette_graph) {
        if (int ret = fresh_buffer(c.gif_source); ret < 0) return ret;
        zoom_into(pixels, r->width, r->height, r->zoom, true, c.gif_source->data[0], c.gif_source->linesize[0]);
        c.gif_source->pts = r->frames_sent;
        if (int ret = av_buffersrc_add_frame_flags(c.palette_in, c.gif_source, AV_BUFFERSRC_FLAG_KEEP_REF); ret < 0)
            return ret;
        av_frame_unref(c.frame);
        return av_buffersink_get_frame(c.palette_out, c.frame);
    }
    if (int ret = fresh_buffer(c.frame); ret < 0) return ret;
    if (!c.convert) {
        zoom_into(pixels, r->width, r->height, r->zoom, false, c.frame->data[0], c.frame->linesize[0]);
        return 0;
    }
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(pixels)};
    int stride[1] = {r->width * 4};
    if (r->zoom > 1) {
        zoom_into(pixels, r->width, r->height, r->zoom, false, reinterpret_cast<uint8_t*>(c.zoomed.data()), w * 4);
        source[0] = reinterpret_cast<const uint8_t*>(c.zoomed.data());
        stride[0] = w * 4;
    }
    sws_scale(c.convert, source, stride, 0, h, c.frame->data, c.frame->linesize);
    return 0;
}

// Sends the prepared picture (null frame: the end) and keeps every packet.
int code_picture(FrameCoder& c, const AVFrame* frame)
{
    int ret = avcodec_send_frame(c.codec, frame);
    while (ret >= 0) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) return AVERROR(ENOMEM);
        ret = avcodec_receive_packet(c.codec, packet);
        if (ret < 0) {
            av_packet_free(&packet);
            return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF ? 0 : ret;
        }
        c.packets.push_back(packet);
    }
    return ret;
}

void write_pictures(Recorder* r, FrameCoder& c)
{
    for (AVPacket*& packet : c.packets) {
        // Every frame lasts until the next; the last one's duration ends
        // the picture with the sound.
        packet->duration = r->every_frame ? r->frame_samples : 1;
        if (!r->failed)
            if (int ret = write_packet(r, packet, c.codec, r->video_stream); ret < 0) stop_on_error(r, ret);
        av_packet_free(&packet);
    }
    c.packets.clear();
}

void code_on_pool(FrameCoder* c, Recorder* r)
{
    std::unique_lock<std::mutex> hold(c->lock);
    for (;;) {
        c->wake.wait(hold, [c] { return c->busy || c->quit; });
        if (!c->busy) return;
        hold.unlock();
        c->error = prepare_picture(r, *c, std::move(c->picture));
        if (c->error >= 0) {
            c->frame->pts = c->pts;
            c->error = code_picture(*c, c->frame);
        }
        hold.lock();
        c->busy = false;
        c->wake.notify_all();
    }
}

// Waits for a pool coder's job and writes what it gave.
void collect(Recorder* r, FrameCoder& c)
{
    {
        std::unique_lock<std::mutex> hold(c.lock);
        c.wake.wait(hold, [&c] { return !c.busy; });
    }
    if (c.error < 0) stop_on_error(r, c.error);
    c.error = 0;
    write_pictures(r, c);
}

// A frame at its own time: on the next coder of the pool (frames go round
// the pool in turn and come back in the same order), or coded here.
void code_every_frame(Recorder* r, Item& item)
{
    if (r->coders.size() == 1) {
        FrameCoder& c = *r->coders[0];
        int ret = prepare_picture(r, c, std::move(item.picture));
        if (ret >= 0) {
            c.frame->pts = item.pts;
            ret = code_picture(c, c.frame);
        }
        if (ret < 0) return stop_on_error(r, ret);
        write_pictures(r, c);
        r->frames_sent++;
        return;
    }
    FrameCoder& c = *r->coders[static_cast<size_t>(r->frames_sent % static_cast<int64_t>(r->coders.size()))];
    if (r->frames_sent >= static_cast<int64_t>(r->coders.size())) collect(r, c);
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.picture = std::move(item.picture);
        c.pts = item.pts;
        c.busy = true;
    }
    c.wake.notify_all();
    r->frames_sent++;
}

// A constant rate: output frame n is what was on screen at n / fps of the
// sound clock, so the held picture fills every slot before `until` (in
// samples).
void fill_slots(Recorder* r, int64_t until)
{
    FrameCoder& c = *r->coders[0];
    while (r->holding && !r->failed && r->next_slot * r->rate < until * r->fps) {
        c.frame->pts = r->next_slot++;
        if (int ret = code_picture(c, c.frame); ret < 0) return stop_on_error(r, ret);
        write_pictures(r, c);
    }
}

void take_picture(Recorder* r, Item& item)
{
    if (r->every_frame) return code_every_frame(r, item);
    fill_slots(r, item.pts);
    if (r->failed) return;
    if (int ret = prepare_picture(r, *r->coders[0], std::move(item.picture)); ret < 0) return stop_on_error(r, ret);
    r->holding = true;
    r->frames_sent++;
}

void finish_pictures(Recorder* r)
{
    if (r->every_frame) {
        const size_t pool = r->coders.size();
        if (pool > 1)
            for (int64_t k = std::max<int64_t>(0, r->frames_sent - static_cast<int64_t>(pool)); k < r->frames_sent; k++)
                collect(r, *r->coders[static_cast<size_t>(k % static_cast<int64_t>(pool))]);
    } else {
        fill_slots(r, r->sound_samples);
        if (r->next_slot == 0) fill_slots(r, 1);   // a picture without sound still shows
    }
    for (auto& c : r->coders) {
        if (r->failed) return;
        if (int ret = code_picture(*c, nullptr); ret < 0) return stop_on_error(r, ret);
        write_pictures(r, *c);
    }
}

// ---------------------------------------------------------------------------
// Sound.

void write_sound(Recorder* r, AVFrame* frame)
{
    int ret = avcodec_send_frame(r->audio, frame);
    while (ret >= 0) {
        ret = avcodec_receive_packet(r->audio, r->packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return;
        if (ret < 0) break;
        ret = write_packet(r, r->packet, r->audio, r->audio_stream);
    }
    stop_on_error(r, ret);
}

// Takes `count` samples from the fifo into one sound frame.
void encode_sound_frame(Recorder* r, int count)
{
    AVFrame* frame = r->audio_frame;
    if (int ret = av_frame_make_writable(frame); ret < 0) return stop_on_error(r, ret);
    frame->nb_samples = count;
    av_audio_fifo_read(r->fifo, reinterpret_cast<void**>(frame->data), count);
    frame->pts = r->audio_pts;
    r->audio_pts += count;
    write_sound(r, frame);
}

void take_sound(Recorder* r, const Item& item)
{
    const int count = static_cast<int>(item.samples.size());
    r->sound_samples += count;
    if (!r->audio) return;
    void* planes[1] = {const_cast<int16_t*>(item.samples.data())};
    if (r->resample) {
        const int bytes = av_get_bytes_per_sample(r->audio->sample_fmt);
        r->converted.resize(static_cast<size_t>(count) * static_cast<size_t>(bytes));
        uint8_t* out[1] = {r->converted.data()};
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(item.samples.data())};
        swr_convert(r->resample, out, count, in, count);
        planes[0] = r->converted.data();
    }
    if (int ret = av_audio_fifo_write(r->fifo, planes, count); ret < count)
        return stop_on_error(r, ret < 0 ? ret : AVERROR(ENOMEM));
    const int frame_size = r->audio->frame_size;
    while (!r->failed && av_audio_fifo_size(r->fifo) >= frame_size) encode_sound_frame(r, frame_size);
}

// The end of the sound: the fifo's rest as a short last frame where the
// encoder takes one, padded with silence where it does not.
void finish_sound(Recorder* r)
{
    if (!r->audio) return;
    const int left = av_audio_fifo_size(r->fifo);
    if (left > 0) {
        const int caps = r->audio->codec->capabilities;
        if (!(caps & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))) {
            const int pad = r->audio->frame_size - left;
            std::vector<uint8_t> zeros(static_cast<size_t>(pad) * 8, 0);
            void* planes[1] = {zeros.data()};
            av_audio_fifo_write(r->fifo, planes, pad);
            encode_sound_frame(r, r->audio->frame_size);
        } else {
            encode_sound_frame(r, left);
        }
    }
    if (!r->failed) write_sound(r, nullptr);
}

// ---------------------------------------------------------------------------
// The worker: takes the queue in order.

void work(Recorder* r)
{
    Item item;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(r->lock);
            r->wake_worker.wait(hold, [r] { return r->used > 0 || r->ending; });
            if (r->used == 0) break;
            std::swap(item, r->ring[r->head]);   // the buffers change hands, none is made
            r->head = (r->head + 1) % QUEUE_LENGTH;
            r->used--;
        }
        r->wake_caller.notify_one();
        if (r->failed) continue;
        if (item.kind == ItemKind::frame)
            take_picture(r, item);
        else
            take_sound(r, item);
    }
    if (r->dropped) return;
    // After a failure the pool's last jobs are only waited for, so that no
    // coder is left busy (collect writes nothing once the recording failed).
    if (!r->failed) {
        finish_pictures(r);
        if (!r->failed) finish_sound(r);
    } else {
        for (auto& c : r->coders) collect(r, *c);
    }
    // Even after a full disk: the reserve was given up for this.
    int ret = av_write_trailer(r->format);
    if (ret >= 0) avio_flush(r->io);
    if (ret >= 0 && r->io->error < 0) ret = r->io->error;
    if (ret < 0)
        stop_on_error(r, ret);
    else
        r->trailer_written = true;
}

// Waits for room in the queue and hands back the slot to fill (the lock held).
Item& take_slot(Recorder* r, std::unique_lock<std::mutex>& hold)
{
    r->wake_caller.wait(hold, [r] { return r->used < QUEUE_LENGTH; });
    return r->ring[(r->head + r->used) % QUEUE_LENGTH];
}

void hand_over(Recorder* r, std::unique_lock<std::mutex>& hold)
{
    r->used++;
    hold.unlock();
    r->wake_worker.notify_one();
}

void push_samples(Recorder* r, const int16_t* samples, int32_t count)
{
    std::unique_lock<std::mutex> hold(r->lock);
    Item& slot = take_slot(r, hold);
    slot.kind = ItemKind::samples;
    if (samples)
        slot.samples.assign(samples, samples + count);
    else
        slot.samples.assign(static_cast<size_t>(count), 0);
    hand_over(r, hold);
    r->samples += count;
}

// A live recording's clock: how far the sound may fall behind it before
// silence fills the gap (the jitter of a busy machine, a device's buffer),
// and the longest gap filled at once (longer ones are a stopped process or
// a suspended machine, not time the viewer watched).
constexpr int64_t LIVE_LAG_MS = 250;
constexpr int64_t LIVE_LONGEST_GAP_MS = 2000;

int64_t wall_clock_us(const Recorder* r)
{
    if (r->clock_us) return r->clock_us();
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// Silence for the time the sound did not cover: a frame held with the
// music paused lasts until now; any frame comes no later than the clock
// allows, less the lag.
void keep_wall_time(Recorder* r, bool hold)
{
    const int64_t due = (wall_clock_us(r) - r->sound_started_us) * r->rate / 1000000;
    const int64_t lag = LIVE_LAG_MS * r->rate / 1000, longest = LIVE_LONGEST_GAP_MS * r->rate / 1000;
    int64_t fill = 0;
    if (hold && r->frames > 0 && r->samples == r->samples_at_last_frame)
        fill = due - r->samples;
    else if (r->samples < due - lag)
        fill = due - lag / 2 - r->samples;
    if (fill > longest) {
        r->sound_started_us += (fill - longest) * 1000000 / r->rate;
        fill = longest;
    }
    if (fill > 0) push_samples(r, nullptr, static_cast<int32_t>(fill));
}

// ---------------------------------------------------------------------------
// Opening.

const AVCodec* find_encoder(const char* const* names, AVCodecID fallback, int32_t rate)
{
    // An audio encoder must take the music's own rate (Opus, say, does not).
    auto usable = [rate](const AVCodec* codec) {
        if (!codec || codec->type != AVMEDIA_TYPE_AUDIO || !codec->supported_samplerates) return codec != nullptr;
        for (const int* r = codec->supported_samplerates; *r; r++)
            if (*r == rate) return true;
        return false;
    };
    for (int i = 0; i < 2 && names && names[i]; i++)
        if (const AVCodec* codec = avcodec_find_encoder_by_name(names[i]); usable(codec)) return codec;
    const AVCodec* codec = avcodec_find_encoder(fallback);
    return usable(codec) ? codec : nullptr;
}

bool codec_takes(const AVPixelFormat* formats, AVPixelFormat wanted)
{
    for (; formats && *formats != AV_PIX_FMT_NONE; formats++)
        if (*formats == wanted) return true;
    return false;
}

void set_video_defaults(AVCodecContext* c, const char* name)
{
    if (std::strcmp(name, "ffv1") == 0) {
        // Every frame a key frame, so that frames are coded apart; the
        // slices and their checksums let a damaged file decode the rest.
        av_opt_set(c, "level", "3", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "slices", "16", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "slicecrc", "1", AV_OPT_SEARCH_CHILDREN);
        c->gop_size = 1;
        c->thread_count = 1;
        c->flags |= AV_CODEC_FLAG_BITEXACT;
    } else if (std::strcmp(name, "libx264") == 0) {
        av_opt_set(c, "preset", "superfast", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "crf", "18", AV_OPT_SEARCH_CHILDREN);
    } else if (std::strncmp(name, "libvpx", 6) == 0) {
        av_opt_set(c, "deadline", "good", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "cpu-used", "4", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "crf", "24", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "row-mt", "1", AV_OPT_SEARCH_CHILDREN);
        c->bit_rate = 0;
        c->thread_count = 4;
    } else if (std::strcmp(name, "gif") != 0) {
        c->bit_rate = 4000000;
    }
}

// The cores this process may run on (taskset's choice counts).
int32_t usable_cores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

void release(Recorder* r)
{
    for (auto& c : r->coders) {
        if (c->thread.joinable()) {
            {
                std::lock_guard<std::mutex> hold(c->lock);
                c->quit = true;
            }
            c->wake.notify_all();
            c->thread.join();
        }
        for (AVPacket*& p : c->packets) av_packet_free(&p);
        avcodec_free_context(&c->codec);
        av_frame_free(&c->frame);
        av_frame_free(&c->gif_source);
        avfilter_graph_free(&c->palette_graph);
        sws_freeContext(c->convert);
    }
    r->coders.clear();
    av_buffer_pool_uninit(&r->pictures);   // the buffers still held go when they are let go
    avcodec_free_context(&r->audio);
    av_frame_free(&r->audio_frame);
    av_packet_free(&r->packet);
    swr_free(&r->resample);
    if (r->fifo) av_audio_fifo_free(r->fifo);
    avformat_free_context(r->format);
    if (r->io) av_freep(&r->io->buffer);
    avio_context_free(&r->io);
    if (r->file) outfile_discard(&r->file);
    delete r;
}

bool refuse(Recorder* r, const std::string& why)
{
    std::fprintf(stderr, "quondemo: '%s': %s\n", r->path.c_str(), why.c_str());
    return false;
}

// GIF: each frame gets a palette of its own colours (all of them where a
// frame has at most 256), and no dithering moves a colour that is there.
bool open_palette_filters(Recorder* r, FrameCoder& c)
{
    const int32_t w = r->width * r->zoom, h = r->height * r->zoom;
    c.palette_graph = avfilter_graph_alloc();
    if (!c.palette_graph) return false;
    char source[160];
    std::snprintf(source, sizeof source, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1", w, h,
                  static_cast<int>(AV_PIX_FMT_BGRA), r->fps);
    if (avfilter_graph_create_filter(&c.palette_in, avfilter_get_by_name("buffer"), "in", source, nullptr,
                                     c.palette_graph) < 0 ||
        avfilter_graph_create_filter(&c.palette_out, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                                     c.palette_graph) < 0)
        return false;
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    if (!outputs || !inputs) {
        avfilter_inout_free(&outputs);
        avfilter_inout_free(&inputs);
        return false;
    }
    outputs->name = av_strdup("in");
    outputs->filter_ctx = c.palette_in;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = c.palette_out;
    const int ret = avfilter_graph_parse_ptr(c.palette_graph,
                                             "split[a][b];[a]palettegen=stats_mode=single:reserve_transparent=0[p];"
                                             "[b][p]paletteuse=new=1:dither=none",
                                             &inputs, &outputs, nullptr);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    if (ret < 0 || avfilter_graph_config(c.palette_graph, nullptr) < 0) return false;
    c.gif_source = av_frame_alloc();
    if (!c.gif_source) return false;
    c.gif_source->format = AV_PIX_FMT_BGRA;
    c.gif_source->width = w;
    c.gif_source->height = h;
    return av_frame_get_buffer(c.gif_source, 0) >= 0;
}

bool open_frame_coder(Recorder* r, FrameCoder& c, const AVCodec* codec)
{
    AVCodecContext* x = c.codec = avcodec_alloc_context3(codec);
    c.frame = av_frame_alloc();
    if (!x || !c.frame) return refuse(r, "out of memory");
    x->width = r->width * r->zoom;
    x->height = r->height * r->zoom;
    if (r->every_frame) {
        x->time_base = AVRational{1, r->rate};   // stamps count samples
        x->framerate = AVRational{DEFAULT_FPS, 1};
        x->gop_size = 100;
    } else {
        x->time_base = AVRational{1, r->fps};    // stamps count frames
        x->framerate = AVRational{r->fps, 1};
        x->gop_size = r->fps;                    // a key frame a second
    }
    const bool gif = std::strcmp(codec->name, "gif") == 0;
    if (gif)
        x->pix_fmt = AV_PIX_FMT_PAL8;
    else if (codec_takes(codec->pix_fmts, IMAGE_FORMAT))
        x->pix_fmt = IMAGE_FORMAT;
    else if (codec_takes(codec->pix_fmts, AV_PIX_FMT_YUV420P) || !codec->pix_fmts)
        x->pix_fmt = AV_PIX_FMT_YUV420P;   // what every player takes
    else
        x->pix_fmt = codec->pix_fmts[0];
    if (r->format->oformat->flags & AVFMT_GLOBALHEADER) x->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    set_video_defaults(x, codec->name);
    AVDictionary* none = nullptr;
    if (int ret = avcodec_open2(x, codec, &none); ret < 0)
        return refuse(r, std::string("cannot start the ") + codec->name + " encoder: " + error_text(ret));
    if (gif) {
        if (!open_palette_filters(r, c)) return refuse(r, "cannot start FFmpeg's palette filters");
        return true;
    }
    c.frame->format = x->pix_fmt;
    c.frame->width = x->width;
    c.frame->height = x->height;
    if (av_frame_get_buffer(c.frame, 0) < 0) return refuse(r, "out of memory");
    if (x->pix_fmt != IMAGE_FORMAT) {
        c.convert = sws_getContext(x->width, x->height, IMAGE_FORMAT, x->width, x->height, x->pix_fmt,
                                   SWS_POINT, nullptr, nullptr, nullptr);
        if (!c.convert) return refuse(r, "no conversion of the frames for this encoder");
        if (r->zoom > 1) c.zoomed.resize(static_cast<size_t>(x->width) * static_cast<size_t>(x->height));
    }
    return true;
}

bool open_video(Recorder* r, const AVCodec* codec, int32_t threads)
{
    // FFV1's frames are coded apart, each coder alike: a pool of them.
    const bool pool = std::strcmp(codec->name, "ffv1") == 0 && r->every_frame;
    const int32_t count = pool ? std::clamp(threads > 0 ? threads : usable_cores(), 1, MAX_ENCODER_THREADS) : 1;
    for (int32_t i = 0; i < count; i++) {
        r->coders.push_back(std::make_unique<FrameCoder>());
        if (!open_frame_coder(r, *r->coders.back(), codec)) return false;
    }
    r->video_stream = avformat_new_stream(r->format, nullptr);
    if (!r->video_stream) return refuse(r, "out of memory");
    AVCodecContext* c = r->coders[0]->codec;
    r->video_stream->time_base = c->time_base;
    // The nominal rate a player or a converter takes for the file.
    r->video_stream->avg_frame_rate = r->every_frame ? AVRational{DEFAULT_FPS, 1} : AVRational{r->fps, 1};
    if (avcodec_parameters_from_context(r->video_stream->codecpar, c) < 0) return refuse(r, "out of memory");
    if (count > 1)
        for (auto& coder : r->coders) coder->thread = std::thread(code_on_pool, coder.get(), r);
    return true;
}

bool open_audio(Recorder* r, const AVCodec* codec)
{
    AVCodecContext* c = r->audio = avcodec_alloc_context3(codec);
    r->audio_frame = av_frame_alloc();
    if (!c || !r->audio_frame) return refuse(r, "out of memory");
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; f++)
        if (*f == AV_SAMPLE_FMT_S16) c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = r->rate;
    c->time_base = AVRational{1, r->rate};
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&c->ch_layout, &mono);
    if (std::strcmp(codec->name, "flac") != 0)
        c->bit_rate = 160000;
    else
        c->flags |= AV_CODEC_FLAG_BITEXACT;
    // FFmpeg's AAC encoder searches its quantisers in two nested loops by
    // default: most of a render's time, for little gain at this bit rate.
    if (std::strcmp(codec->name, "aac") == 0) av_opt_set(c, "aac_coder", "fast", AV_OPT_SEARCH_CHILDREN);
    if (r->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* none = nullptr;
    if (int ret = avcodec_open2(c, codec, &none); ret < 0)
        return refuse(r, std::string("cannot start the ") + codec->name + " encoder: " + error_text(ret));
    r->audio_stream = avformat_new_stream(r->format, nullptr);
    if (!r->audio_stream) return refuse(r, "out of memory");
    r->audio_stream->time_base = c->time_base;
    if (avcodec_parameters_from_context(r->audio_stream->codecpar, c) < 0) return refuse(r, "out of memory");
    const int frame_size = c->frame_size > 0 ? c->frame_size : r->frame_samples;
    AVFrame* frame = r->audio_frame;
    frame->format = c->sample_fmt;
    frame->sample_rate = c->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
    frame->nb_samples = frame_size;
    if (av_frame_get_buffer(frame, 0) < 0) return refuse(r, "out of memory");
    if (c->frame_size <= 0) c->frame_size = frame_size;
    r->fifo = av_audio_fifo_alloc(c->sample_fmt, 1, frame_size * 2);
    if (!r->fifo) return refuse(r, "out of memory");
    if (c->sample_fmt != AV_SAMPLE_FMT_S16) {
        if (swr_alloc_set_opts2(&r->resample, &c->ch_layout, c->sample_fmt, c->sample_rate, &mono, AV_SAMPLE_FMT_S16,
                                r->rate, 0, nullptr) < 0 ||
            swr_init(r->resample) < 0)
            return refuse(r, "no conversion of the sound for this encoder");
    }
    return true;
}

bool open_all(Recorder* r, const RecorderChoices& choices)
{
    // The name first: what is not a file's, or a file that exists, is
    // refused before anything else is looked at.
    r->file = outfile_create(r->path.c_str(), choices.overwrite);
    if (!r->file) return false;
    const AVOutputFormat* container = av_guess_format(nullptr, r->path.c_str(), nullptr);
    if (!container) return refuse(r, "unknown video file extension (try .mkv, .mp4, .webm or .gif)");
    const ContainerCodecs* known = nullptr;
    for (const ContainerCodecs& c : CONTAINER_CODECS)
        if (std::strcmp(c.format, container->name) == 0) known = &c;
    const bool gif = known && std::strcmp(known->format, "gif") == 0;
    r->gif = gif;
    if (container->video_codec == AV_CODEC_ID_NONE)
        return refuse(r, std::string("the ") + container->name + " format takes no video");
    if (container->audio_codec == AV_CODEC_ID_NONE && !gif)
        return refuse(r, std::string("the ") + container->name + " format takes no sound");
    r->every_frame = known && known->every_frame;
    r->zoom = choices.zoom > 0 ? choices.zoom : r->every_frame ? 1 : gif ? GIF_ZOOM : DEFAULT_LOSSY_ZOOM;
    if (r->zoom > MAX_ZOOM) return refuse(r, "the zoom goes up to " + std::to_string(MAX_ZOOM));
    r->fps = choices.fps > 0 ? choices.fps : gif ? GIF_FPS : DEFAULT_FPS;
    if (r->fps > MAX_FPS) return refuse(r, "the frame rate goes up to " + std::to_string(MAX_FPS));
    if (gif && 100 % r->fps != 0)
        return refuse(r, "a GIF times its frames in hundredths of a second: its rate divides 100 (25 or 50, say)");

    const AVCodec* video = find_encoder(known ? known->video : nullptr, container->video_codec, r->rate);
    const AVCodec* audio = gif ? nullptr : find_encoder(known ? known->audio : nullptr, container->audio_codec, r->rate);
    if (!video) return refuse(r, std::string("this FFmpeg has no video encoder for the ") + container->name + " format");
    if (!audio && !gif) return refuse(r, std::string("this FFmpeg has no sound encoder for the ") + container->name + " format");

    if (avformat_alloc_output_context2(&r->format, container, nullptr, nullptr) < 0 || !r->format)
        return refuse(r, "out of memory");
    // A Matroska file written twice is the same bytes (no random ids, no
    // version strings that change).
    if (r->every_frame) r->format->flags |= AVFMT_FLAG_BITEXACT;
    r->pictures = av_buffer_pool_init(static_cast<size_t>(r->width) * static_cast<size_t>(r->height) * 4, nullptr);
    if (!r->pictures) return refuse(r, "out of memory");
    if (!open_video(r, video, choices.encoder_threads)) return false;
    if (audio && !open_audio(r, audio)) return false;
    r->packet = av_packet_alloc();
    if (!r->packet) return refuse(r, "out of memory");
    r->codecs = audio ? std::string(video->name) + " + " + audio->name : std::string(video->name);

    auto* buffer = static_cast<unsigned char*>(av_malloc(IO_BUFFER));
    if (buffer) r->io = avio_alloc_context(buffer, IO_BUFFER, 1, r, nullptr, write_bytes, seek_bytes);
    if (!r->io) {
        av_free(buffer);
        return refuse(r, "out of memory");
    }
    r->format->pb = r->io;
    r->format->flags |= AVFMT_FLAG_CUSTOM_IO;

    AVDictionary* options = nullptr;
    // A fragmented MP4 plays however far it got; a plain one needs its index
    // written at the very end. The index waits for the first fragment so
    // that its edit list hides the AAC encoder's priming samples.
    if (std::strcmp(container->name, "mp4") == 0) {
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof+delay_moov", 0);
        av_dict_set(&options, "use_editlist", "1", 0);
    }
    if (std::strcmp(container->name, "matroska") == 0 || std::strcmp(container->name, "webm") == 0) {
        av_dict_set(&options, "cluster_size_limit", CLUSTER_BYTES, 0);
        av_dict_set(&options, "cluster_time_limit", CLUSTER_MS, 0);
    }
    const int ret = avformat_write_header(r->format, &options);
    av_dict_free(&options);
    if (ret < 0) {
        std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", r->path.c_str(), error_text(ret).c_str());
        return false;
    }
    // The container's clock may be coarser than the sample clock (Matroska
    // counts milliseconds): frames back to back keep at least one tick apart.
    if (r->every_frame) {
        r->min_step = av_rescale_q_rnd(1, r->video_stream->time_base, AVRational{1, r->rate}, AV_ROUND_UP);
        if (r->min_step < 1) r->min_step = 1;
    }
    return true;
}

double stream_seconds(const AVStream* stream, int64_t end)
{
    return stream ? static_cast<double>(end) * av_q2d(stream->time_base) : 0;
}

}  // namespace

bool recorder_built_in() { return true; }

Recorder* recorder_open(const char* path, int32_t width, int32_t height, int32_t sample_rate, int32_t frame_samples,
                        const RecorderChoices* choices)
{
    if (!path || !*path || width <= 0 || height <= 0 || sample_rate <= 0 || frame_samples <= 0) return nullptr;
    av_log_set_level(AV_LOG_QUIET);   // our own one-line messages say what went wrong
    Recorder* r = new Recorder;
    r->path = path;
    r->width = width;
    r->height = height;
    r->rate = sample_rate;
    r->frame_samples = frame_samples;
    if (choices) {
        r->live = choices->live;
        r->clock_us = choices->clock_us;
    }
    if (!open_all(r, choices ? *choices : RecorderChoices{})) {
        release(r);   // the file being written goes with it
        return nullptr;
    }
    r->worker = std::thread(work, r);
    return r;
}

void recorder_frame(Recorder* r, const Image* frame, bool hold)
{
    if (!r || r->failed || !frame || !frame->pixels || frame->width != r->width || frame->height != r->height) return;
    if (r->live && r->sound_started_us >= 0)
        keep_wall_time(r, hold);
    else if (r->frames > 0 && r->samples == r->samples_at_last_frame && hold)
        push_samples(r, nullptr, r->frame_samples);
    int64_t pts = r->samples;
    if (r->every_frame && r->frames > 0 && pts < r->last_pts + r->min_step) pts = r->last_pts + r->min_step;
    PictureRef picture(av_buffer_pool_get(r->pictures));
    if (!picture) return stop_on_error(r, AVERROR(ENOMEM));
    img_copy_words_out(frame->pixels, reinterpret_cast<uint32_t*>(picture->data), img_pixel_count(frame));
    {
        std::unique_lock<std::mutex> lock(r->lock);
        Item& slot = take_slot(r, lock);
        slot.kind = ItemKind::frame;
        slot.pts = pts;
        slot.picture = std::move(picture);
        hand_over(r, lock);
    }
    r->last_pts = pts;
    r->samples_at_last_frame = r->samples;
    r->frames++;
}

void recorder_samples(Recorder* r, const int16_t* samples, int32_t count)
{
    if (!r || r->failed || !samples || count <= 0) return;
    if (r->live && r->sound_started_us < 0) r->sound_started_us = wall_clock_us(r);
    push_samples(r, samples, count);
}

bool recorder_failed(const Recorder* r) { return r && r->failed; }
int64_t recorder_frame_count(const Recorder* r) { return r ? r->frames : 0; }
int64_t recorder_sample_count(const Recorder* r) { return r ? r->samples : 0; }
int64_t recorder_bytes(const Recorder* r) { return r ? r->bytes.load() : 0; }
const char* recorder_codecs(const Recorder* r) { return r ? r->codecs.c_str() : ""; }
int32_t recorder_video_width(const Recorder* r) { return r ? r->width * r->zoom : 0; }
int32_t recorder_video_height(const Recorder* r) { return r ? r->height * r->zoom : 0; }
bool recorder_has_sound(const Recorder* r) { return r && r->audio; }
bool recorder_constant_rate(const Recorder* r) { return r && !r->every_frame; }
bool recorder_is_stdout(const Recorder* r) { return r && r->file && outfile_is_stdout(r->file); }
const char* recorder_temp_path(const Recorder* r) { return r && r->file ? outfile_temp_path(r->file) : ""; }

bool recorder_finish(Recorder** recorder, RecorderSummary* summary)
{
    if (!recorder || !*recorder) return false;
    Recorder* r = *recorder;
    *recorder = nullptr;
    if (r->frames == 0) {   // nothing to keep: a start that went no further
        if (summary) *summary = RecorderSummary{};
        recorder_abandon(&r);
        return false;
    }
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->ending = true;
    }
    r->wake_worker.notify_one();
    if (r->worker.joinable()) r->worker.join();
    const bool whole = !r->failed;
    RecorderSummary result = {};
    result.frames = r->frames_written;
    result.seconds = std::max(stream_seconds(r->video_stream, r->video_end), stream_seconds(r->audio_stream, r->audio_end));
    result.bytes = outfile_size(r->file);
    const bool plays = r->trailer_written && r->frames_written > 0;
    if (plays && (whole || !outfile_replaces(r->file))) {
        result.kept = outfile_commit(&r->file);
    } else if (plays) {
        // Not all that was asked for: the good file that is there stays.
        std::snprintf(result.unfinished, sizeof result.unfinished, "%s", outfile_temp_path(r->file));
        result.set_aside = outfile_keep_aside(&r->file);
        if (result.set_aside)
            std::fprintf(stderr, "quondemo: '%s' stays as it was; the unfinished recording is in '%s'\n",
                         r->path.c_str(), result.unfinished);
    } else if (!whole) {
        std::fprintf(stderr, "quondemo: '%s' %s; nothing that plays was recorded\n", r->path.c_str(),
                     outfile_replaces(r->file) ? "stays as it was" : "was not made");
    }
    if (summary) *summary = result;
    release(r);
    return whole && result.kept;
}

void recorder_abandon(Recorder** recorder)
{
    if (!recorder || !*recorder) return;
    Recorder* r = *recorder;
    *recorder = nullptr;
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->ending = true;
        r->dropped = true;
    }
    r->wake_worker.notify_one();
    if (r->worker.joinable()) r->worker.join();
    release(r);
}

#else  // built without FFmpeg's libraries

bool recorder_built_in() { return false; }

Recorder* recorder_open(const char*, int32_t, int32_t, int32_t, int32_t, const RecorderChoices*)
{
    std::fprintf(stderr, "quondemo: recording was not built in (FFmpeg's libraries were missing at build time)\n");
    return nullptr;
}

void recorder_frame(Recorder*, const Image*, bool) {}
void recorder_samples(Recorder*, const int16_t*, int32_t) {}
bool recorder_failed(const Recorder*) { return false; }
int64_t recorder_frame_count(const Recorder*) { return 0; }
int64_t recorder_sample_count(const Recorder*) { return 0; }
int64_t recorder_bytes(const Recorder*) { return 0; }
const char* recorder_codecs(const Recorder*) { return ""; }
int32_t recorder_video_width(const Recorder*) { return 0; }
int32_t recorder_video_height(const Recorder*) { return 0; }
bool recorder_has_sound(const Recorder*) { return false; }
bool recorder_constant_rate(const Recorder*) { return false; }
bool recorder_is_stdout(const Recorder*) { return false; }
bool recorder_finish(Recorder**, RecorderSummary* summary)
{
    if (summary) *summary = RecorderSummary{};
    return false;
}
void recorder_abandon(Recorder**) {}

#endif
