#include "media/recorder.h"

#include <cstdio>

#if QUON_HAVE_FFMPEG

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The encoders each container gets, best first; a container not listed
// takes FFmpeg's own defaults.
struct ContainerCodecs {
    const char* format;
    const char* video[2];
    const char* audio[2];
};

constexpr ContainerCodecs CONTAINER_CODECS[] = {
    {"matroska", {"ffv1", nullptr}, {"flac", nullptr}},
    {"mp4", {"libx264", nullptr}, {"aac", nullptr}},
    {"webm", {"libvpx-vp9", "libvpx"}, {"libvorbis", "libopus"}},
};

// Room for about a second of frames: enough to ride out a slow encode,
// small enough that a stalled encoder makes the frame loop wait soon.
constexpr size_t QUEUE_LENGTH = 48;

// A bgr0 word in memory is the image's 0x00RRGGBB on a little-endian machine.
constexpr AVPixelFormat IMAGE_FORMAT = AV_PIX_FMT_BGR0;

struct Output {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
};

enum class ItemKind { frame, samples };

struct Item {
    ItemKind kind = ItemKind::frame;
    int64_t pts = 0;
    std::vector<uint32_t> pixels;
    std::vector<int16_t> samples;
};

std::string error_text(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace

struct Recorder {
    std::string path;
    int32_t width = 0, height = 0, rate = 0, frame_samples = 0;
    AVFormatContext* format = nullptr;
    Output video, audio;
    SwsContext* scale = nullptr;       // only when the encoder does not take the image's words
    SwrContext* resample = nullptr;    // only when the encoder does not take 16-bit samples
    AVAudioFifo* fifo = nullptr;
    std::vector<uint8_t> converted;
    std::string codecs;
    int64_t min_step = 1;              // the shortest frame the container holds, in samples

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

    // The worker's side.
    int64_t audio_pts = 0;
};

namespace {

void stop_on_error(Recorder* r, int error)
{
    if (!r->failed.exchange(true))
        std::fprintf(stderr, "quondemo: recording stopped: '%s': %s\n", r->path.c_str(), error_text(error).c_str());
}

// Sends one frame (null: the end) and writes every packet it gives.
void encode(Recorder* r, Output& out, AVFrame* frame)
{
    int ret = avcodec_send_frame(out.codec, frame);
    while (ret >= 0) {
        ret = avcodec_receive_packet(out.codec, out.packet);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return;
        if (ret < 0) break;
        // Every frame lasts a block unless the next one comes sooner; the
        // last one's duration ends the picture with the sound.
        if (&out == &r->video) out.packet->duration = r->frame_samples;
        av_packet_rescale_ts(out.packet, out.codec->time_base, out.stream->time_base);
        out.packet->stream_index = out.stream->index;
        ret = av_interleaved_write_frame(r->format, out.packet);
        if (ret < 0) break;
    }
    stop_on_error(r, ret);
}

void encode_picture(Recorder* r, const Item& item)
{
    AVFrame* frame = r->video.frame;
    if (int ret = av_frame_make_writable(frame); ret < 0) return stop_on_error(r, ret);
    const uint8_t* source[1] = {reinterpret_cast<const uint8_t*>(item.pixels.data())};
    const int stride[1] = {r->width * 4};
    if (r->scale) {
        sws_scale(r->scale, source, stride, 0, r->height, frame->data, frame->linesize);
    } else {
        for (int32_t y = 0; y < r->height; y++)
            std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0],
                        source[0] + static_cast<ptrdiff_t>(y) * stride[0], static_cast<size_t>(stride[0]));
    }
    frame->pts = item.pts;
    encode(r, r->video, frame);
}

// Takes `count` samples from the fifo into one sound frame.
void encode_sound_frame(Recorder* r, int count)
{
    AVFrame* frame = r->audio.frame;
    if (int ret = av_frame_make_writable(frame); ret < 0) return stop_on_error(r, ret);
    frame->nb_samples = count;
    av_audio_fifo_read(r->fifo, reinterpret_cast<void**>(frame->data), count);
    frame->pts = r->audio_pts;
    r->audio_pts += count;
    encode(r, r->audio, frame);
}

void encode_sound(Recorder* r, const Item& item)
{
    const int count = static_cast<int>(item.samples.size());
    void* planes[1] = {const_cast<int16_t*>(item.samples.data())};
    if (r->resample) {
        const int bytes = av_get_bytes_per_sample(r->audio.codec->sample_fmt);
        r->converted.resize(static_cast<size_t>(count) * static_cast<size_t>(bytes));
        uint8_t* out[1] = {r->converted.data()};
        const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(item.samples.data())};
        swr_convert(r->resample, out, count, in, count);
        planes[0] = r->converted.data();
    }
    if (int ret = av_audio_fifo_write(r->fifo, planes, count); ret < count) return stop_on_error(r, ret < 0 ? ret : AVERROR(ENOMEM));
    const int frame_size = r->audio.codec->frame_size;
    while (!r->failed && av_audio_fifo_size(r->fifo) >= frame_size) encode_sound_frame(r, frame_size);
}

// The end of the sound: the fifo's rest as a short last frame where the
// encoder takes one, padded with silence where it does not.
void finish_sound(Recorder* r)
{
    const int left = av_audio_fifo_size(r->fifo);
    if (left > 0) {
        const int caps = r->audio.codec->codec->capabilities;
        if (!(caps & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))) {
            const int pad = r->audio.codec->frame_size - left;
            std::vector<uint8_t> zeros(static_cast<size_t>(pad) * 8, 0);
            void* planes[1] = {zeros.data()};
            av_audio_fifo_write(r->fifo, planes, pad);
            encode_sound_frame(r, r->audio.codec->frame_size);
        } else {
            encode_sound_frame(r, left);
        }
    }
}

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
            encode_picture(r, item);
        else
            encode_sound(r, item);
    }
    if (!r->failed) {
        finish_sound(r);
        if (!r->failed) encode(r, r->video, nullptr);
        if (!r->failed) encode(r, r->audio, nullptr);
    }
    // Even after a failed write: the muxer closes its last cluster and goes
    // back to fill in the header, which needs no new room on the disk.
    if (int ret = av_write_trailer(r->format); ret < 0) stop_on_error(r, ret);
    if (int ret = avio_closep(&r->format->pb); ret < 0) stop_on_error(r, ret);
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
        // Version 3 with slices lets the encoder use the cores there are
        // (thread count 0: as many as the machine has).
        av_opt_set(c, "level", "3", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "slices", "16", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(c, "slicecrc", "1", AV_OPT_SEARCH_CHILDREN);
        c->thread_count = 0;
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
    } else {
        c->bit_rate = 4000000;
    }
}

void free_output(Output& out)
{
    avcodec_free_context(&out.codec);
    av_frame_free(&out.frame);
    av_packet_free(&out.packet);
}

void release(Recorder* r)
{
    free_output(r->video);
    free_output(r->audio);
    sws_freeContext(r->scale);
    swr_free(&r->resample);
    if (r->fifo) av_audio_fifo_free(r->fifo);
    if (r->format) {
        if (r->format->pb) avio_closep(&r->format->pb);
        avformat_free_context(r->format);
    }
    delete r;
}

bool refuse(Recorder* r, const std::string& why)
{
    std::fprintf(stderr, "quondemo: '%s': %s\n", r->path.c_str(), why.c_str());
    return false;
}

bool open_output(Recorder* r, Output& out, const AVCodec* codec)
{
    out.stream = avformat_new_stream(r->format, nullptr);
    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!out.stream || !out.frame || !out.packet) return refuse(r, "out of memory");
    AVDictionary* none = nullptr;
    if (int ret = avcodec_open2(out.codec, codec, &none); ret < 0)
        return refuse(r, std::string("cannot start the ") + codec->name + " encoder: " + error_text(ret));
    out.stream->time_base = out.codec->time_base;
    if (avcodec_parameters_from_context(out.stream->codecpar, out.codec) < 0) return refuse(r, "out of memory");
    return true;
}

bool open_video(Recorder* r, const AVCodec* codec)
{
    AVCodecContext* c = r->video.codec = avcodec_alloc_context3(codec);
    if (!c) return refuse(r, "out of memory");
    c->width = r->width;
    c->height = r->height;
    c->time_base = AVRational{1, r->rate};   // stamps count samples
    c->framerate = AVRational{r->rate, r->frame_samples};
    c->gop_size = 100;
    if (codec_takes(codec->pix_fmts, IMAGE_FORMAT))
        c->pix_fmt = IMAGE_FORMAT;
    else if (codec_takes(codec->pix_fmts, AV_PIX_FMT_YUV420P) || !codec->pix_fmts)
        c->pix_fmt = AV_PIX_FMT_YUV420P;   // what every player takes
    else
        c->pix_fmt = codec->pix_fmts[0];
    if (r->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    set_video_defaults(c, codec->name);
    if (!open_output(r, r->video, codec)) return false;
    r->video.frame->format = c->pix_fmt;
    r->video.frame->width = c->width;
    r->video.frame->height = c->height;
    if (av_frame_get_buffer(r->video.frame, 0) < 0) return refuse(r, "out of memory");
    if (c->pix_fmt != IMAGE_FORMAT) {
        r->scale = sws_getContext(r->width, r->height, IMAGE_FORMAT, r->width, r->height, c->pix_fmt,
                                  SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!r->scale) return refuse(r, "no conversion of the frames for this encoder");
    }
    return true;
}

bool open_audio(Recorder* r, const AVCodec* codec)
{
    AVCodecContext* c = r->audio.codec = avcodec_alloc_context3(codec);
    if (!c) return refuse(r, "out of memory");
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; f++)
        if (*f == AV_SAMPLE_FMT_S16) c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = r->rate;
    c->time_base = AVRational{1, r->rate};
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&c->ch_layout, &mono);
    if (std::strcmp(codec->name, "flac") != 0) c->bit_rate = 160000;
    // FFmpeg's AAC encoder searches its quantisers in two nested loops by
    // default: most of a render's time, for little gain at this bit rate.
    if (std::strcmp(codec->name, "aac") == 0) av_opt_set(c, "aac_coder", "fast", AV_OPT_SEARCH_CHILDREN);
    if (r->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (!open_output(r, r->audio, codec)) return false;
    const int frame_size = c->frame_size > 0 ? c->frame_size : r->frame_samples;
    AVFrame* frame = r->audio.frame;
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

bool open_all(Recorder* r)
{
    const AVOutputFormat* container = av_guess_format(nullptr, r->path.c_str(), nullptr);
    if (!container) return refuse(r, "unknown video file extension (try .mkv, .mp4 or .webm)");
    if (container->video_codec == AV_CODEC_ID_NONE)
        return refuse(r, std::string("the ") + container->name + " format takes no video");
    if (container->audio_codec == AV_CODEC_ID_NONE)
        return refuse(r, std::string("the ") + container->name + " format takes no sound");
    const char* const* video_names = nullptr;
    const char* const* audio_names = nullptr;
    for (const ContainerCodecs& c : CONTAINER_CODECS)
        if (std::strcmp(c.format, container->name) == 0) {
            video_names = c.video;
            audio_names = c.audio;
        }
    const AVCodec* video = find_encoder(video_names, container->video_codec, r->rate);
    const AVCodec* audio = find_encoder(audio_names, container->audio_codec, r->rate);
    if (!video) return refuse(r, std::string("this FFmpeg has no video encoder for the ") + container->name + " format");
    if (!audio) return refuse(r, std::string("this FFmpeg has no sound encoder for the ") + container->name + " format");
    if (avformat_alloc_output_context2(&r->format, container, nullptr, r->path.c_str()) < 0 || !r->format)
        return refuse(r, "out of memory");
    if (!open_video(r, video) || !open_audio(r, audio)) return false;
    r->codecs = std::string(video->name) + " + " + audio->name;

    if (int ret = avio_open(&r->format->pb, r->path.c_str(), AVIO_FLAG_WRITE); ret < 0) {
        std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", r->path.c_str(), error_text(ret).c_str());
        return false;
    }
    AVDictionary* options = nullptr;
    // A fragmented MP4 plays however far it got; a plain one needs its index
    // written at the very end. The index waits for the first fragment so
    // that its edit list hides the AAC encoder's priming samples.
    if (std::strcmp(container->name, "mp4") == 0) {
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof+delay_moov", 0);
        av_dict_set(&options, "use_editlist", "1", 0);
    }
    const int ret = avformat_write_header(r->format, &options);
    av_dict_free(&options);
    if (ret < 0) {
        std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", r->path.c_str(), error_text(ret).c_str());
        return false;
    }
    // The container's clock may be coarser than the sample clock (Matroska
    // counts milliseconds): frames back to back keep at least one tick apart.
    r->min_step = av_rescale_q_rnd(1, r->video.stream->time_base, AVRational{1, r->rate}, AV_ROUND_UP);
    if (r->min_step < 1) r->min_step = 1;
    return true;
}

}  // namespace

bool recorder_built_in() { return true; }

Recorder* recorder_open(const char* path, int32_t width, int32_t height, int32_t sample_rate, int32_t frame_samples)
{
    if (!path || !*path || width <= 0 || height <= 0 || sample_rate <= 0 || frame_samples <= 0) return nullptr;
    av_log_set_level(AV_LOG_QUIET);   // our own one-line messages say what went wrong
    Recorder* r = new Recorder;
    r->path = path;
    r->width = width;
    r->height = height;
    r->rate = sample_rate;
    r->frame_samples = frame_samples;
    if (!open_all(r)) {
        const bool created = r->format && r->format->pb;
        release(r);
        if (created) std::remove(path);
        return nullptr;
    }
    r->worker = std::thread(work, r);
    return r;
}

void recorder_frame(Recorder* r, const Image* frame, bool hold)
{
    if (!r || r->failed || !frame || !frame->pixels || frame->width != r->width || frame->height != r->height) return;
    if (r->frames > 0 && r->samples == r->samples_at_last_frame && hold) push_samples(r, nullptr, r->frame_samples);
    int64_t pts = r->samples;
    if (r->frames > 0 && pts < r->last_pts + r->min_step) pts = r->last_pts + r->min_step;
    {
        std::unique_lock<std::mutex> lock(r->lock);
        Item& slot = take_slot(r, lock);
        slot.kind = ItemKind::frame;
        slot.pts = pts;
        slot.pixels.assign(frame->pixels, frame->pixels + img_pixel_count(frame));
        hand_over(r, lock);
    }
    r->last_pts = pts;
    r->samples_at_last_frame = r->samples;
    r->frames++;
}

void recorder_samples(Recorder* r, const int16_t* samples, int32_t count)
{
    if (!r || r->failed || !samples || count <= 0) return;
    push_samples(r, samples, count);
}

bool recorder_failed(const Recorder* r) { return r && r->failed; }
int64_t recorder_frame_count(const Recorder* r) { return r ? r->frames : 0; }
int64_t recorder_sample_count(const Recorder* r) { return r ? r->samples : 0; }
const char* recorder_codecs(const Recorder* r) { return r ? r->codecs.c_str() : ""; }

bool recorder_finish(Recorder** recorder)
{
    if (!recorder || !*recorder) return false;
    Recorder* r = *recorder;
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->ending = true;
    }
    r->wake_worker.notify_one();
    if (r->worker.joinable()) r->worker.join();
    const bool whole = !r->failed;
    release(r);
    *recorder = nullptr;
    return whole;
}

#else  // built without FFmpeg's libraries

bool recorder_built_in() { return false; }

Recorder* recorder_open(const char*, int32_t, int32_t, int32_t, int32_t)
{
    std::fprintf(stderr, "quondemo: recording was not built in (FFmpeg's libraries were missing at build time)\n");
    return nullptr;
}

void recorder_frame(Recorder*, const Image*, bool) {}
void recorder_samples(Recorder*, const int16_t*, int32_t) {}
bool recorder_failed(const Recorder*) { return false; }
int64_t recorder_frame_count(const Recorder*) { return 0; }
int64_t recorder_sample_count(const Recorder*) { return 0; }
const char* recorder_codecs(const Recorder*) { return ""; }
bool recorder_finish(Recorder**) { return false; }

#endif
