#include "driver/moment.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "audio/sample.h"
#include "audio/xsnd.h"
#include "driver/scene.h"
#include "driver/window_marks.h"
#include "media/recorder.h"

#ifndef __EMSCRIPTEN__

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t PIXELS = static_cast<size_t>(DEMO_WIDTH) * static_cast<size_t>(DEMO_HEIGHT);
// A whole picture every second, so that the oldest second can go.
constexpr int32_t KEY_EVERY = 40;
// A run of changed words ends at this many unchanged ones: a shorter gap
// costs less as changed words (3 bytes each) than as a run's header.
constexpr size_t GAP = 2;
// A run's header: the words to skip, then the count of words that follow,
// its top bit set when they come as small steps (two 16-bit numbers).
constexpr size_t RUN_HEADER = 4;
constexpr size_t LONGEST_SKIP = 0xFFFF;
constexpr size_t LONGEST_RUN = 0x7FFF;
constexpr uint16_t STEPS = 0x8000;
// Words whose channels each moved by -8 .. 7 (a drifting cloud, a fill's
// next shade) are kept as those steps, 12 bits a word, in stretches of at
// least this many; others as their 3 bytes.
constexpr size_t SHORTEST_STEPS = 8;

// One presented picture and the block written after it.
struct Kept {
    int64_t index;                 // frames kept since the start
    bool key;                      // the whole picture, else its changes since the one before
    bool hold;                     // as the live recording times it: after a held frame
    std::vector<uint8_t> picture;  // runs: a header, then words as B, G, R or as steps
    std::vector<int16_t> samples;
    int64_t duration() const { return static_cast<int64_t>(samples.size()) + (hold ? XSND_BLOCK_LENGTH : 0); }
    int64_t bytes() const { return static_cast<int64_t>(picture.capacity() + samples.capacity() * 2); }
};

using KeptPtr = std::shared_ptr<const Kept>;

// Per word of a run: its steps, and how many words from it on have small
// ones (the frame loop's scratch, made once).
struct StepScratch {
    std::vector<uint32_t> code = std::vector<uint32_t>(PIXELS);
    std::vector<uint32_t> stretch = std::vector<uint32_t>(PIXELS);
};

struct Ring {
    std::mutex lock;
    std::condition_variable grown;   // a recording waits here for the next frame
    std::deque<KeptPtr> entries;     // oldest first; the first is a whole picture
    int64_t samples = 0;             // the entries' durations
    int64_t bytes = 0;
    // Entries let go that nobody else holds, for the next frames: their
    // buffers are taken again without asking the system for pages.
    std::vector<std::shared_ptr<Kept>> spare;
};

constexpr size_t MOST_SPARE = 8;

// A writer's thread and what the frame loop says to it.
struct Writer {
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<int64_t> until{-1};   // a recording: the first index it leaves out (-1: open)
    std::string name;                 // the file it writes (the frame loop's)
};

struct Moment {
    bool keeping = false;
    int64_t kept_samples = int64_t{MOMENT_SECONDS} * SAMPLE_RATE;
    std::string extension = "mp4";
    Ring ring;
    std::vector<uint32_t> previous = std::vector<uint32_t>(PIXELS);
    std::vector<uint8_t> scratch;
    StepScratch steps;
    std::shared_ptr<Kept> pending;   // the picture shown, until its block comes
    int64_t next_index = 0;
    int32_t since_key = 0;
    FrameKind last_kind = FrameKind::back_to_back;
    Writer save, record;
    bool recording = false;   // between the two presses of the key
    int last_number = 0;
    std::string last_name;
    std::mutex name_lock;
};

Moment moment;

uint16_t read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

uint8_t* put_header(uint8_t* out, size_t skip, size_t count, bool steps)
{
    const uint16_t header[2] = {static_cast<uint16_t>(skip), static_cast<uint16_t>(count | (steps ? STEPS : 0))};
    std::memcpy(out, header, RUN_HEADER);
    return out + RUN_HEADER;
}

// The channels' steps from `before` to `now`, each biased into 0 .. 15
// (12 bits); NOT_SMALL when one is larger.
constexpr uint32_t NOT_SMALL = 0xFFFFFFFF;
inline uint32_t small_steps(uint32_t now, uint32_t before)
{
    const uint32_t b = (now & 0xFF) + 8 - (before & 0xFF);
    const uint32_t g = ((now >> 8) & 0xFF) + 8 - ((before >> 8) & 0xFF);
    const uint32_t r = ((now >> 16) & 0xFF) + 8 - ((before >> 16) & 0xFF);
    return (b | g | r) < 16 ? b | g << 4 | r << 8 : NOT_SMALL;
}

// One run of `count` words (at most LONGEST_RUN) after `skip` unchanged
// ones (at most LONGEST_SKIP): each word's three low bytes, or its steps,
// two words in three bytes.
uint8_t* put_bytes(uint8_t* out, size_t skip, size_t count, const uint32_t* now)
{
    out = put_header(out, skip, count, false);
    // In the machine's order: four bytes written, the fourth overwritten
    // by the next word (the buffer has a byte to spare).
    for (size_t i = 0; i < count; i++, out += 3) std::memcpy(out, &now[i], 4);
    return out;
}

uint8_t* put_steps(uint8_t* out, size_t skip, size_t count, const uint32_t* code)
{
    out = put_header(out, skip, count, true);
    for (size_t i = 0; i < count; i += 2, out += 3) {
        const uint32_t pair = code[i] | (i + 1 < count ? code[i + 1] << 12 : 0);
        std::memcpy(out, &pair, 4);
    }
    return out;
}

// The changed words [from, to) after `skip` unchanged ones: stretches of
// small steps long enough to pay for their header, the rest as bytes.
uint8_t* put_changes(uint8_t* out, size_t skip, size_t from, size_t to, const uint32_t* now, const uint32_t* before,
                     StepScratch& scratch)
{
    while (skip > LONGEST_SKIP) {
        out = put_header(out, LONGEST_SKIP, 0, false);
        skip -= LONGEST_SKIP;
    }
    // A whole picture, or a run too short for a stretch of steps, is bytes.
    if (!before || to - from < SHORTEST_STEPS) {
        for (size_t at = from; at < to; at += LONGEST_RUN, skip = 0)
            out = put_bytes(out, skip, std::min(to - at, LONGEST_RUN), now + at);
        return out;
    }
    uint32_t* const code = scratch.code.data();
    uint32_t* const stretch = scratch.stretch.data();
    for (size_t i = from; i < to; i++) code[i] = small_steps(now[i], before[i]);
    // The count in a register: through memory each word would wait for
    // the store of the one after it.
    uint32_t steps_after = 0;
    for (size_t i = to; i-- > from;) stretch[i] = steps_after = code[i] == NOT_SMALL ? 0 : steps_after + 1;
    size_t at = from;
    while (at < to) {
        size_t count = 0;
        if (stretch[at] >= SHORTEST_STEPS) {
            count = std::min<size_t>(stretch[at], LONGEST_RUN);
            out = put_steps(out, skip, count, code + at);
        } else {
            // Bytes up to the next stretch of steps.
            while (at + count < to && count < LONGEST_RUN && stretch[at + count] < SHORTEST_STEPS) count++;
            out = put_bytes(out, skip, count, now + at);
        }
        at += count;
        skip = 0;
    }
    return out;
}

// The first word from `i` on where the pictures differ (or PIXELS); eight
// words at a time where they are the same.
size_t first_difference(const uint32_t* now, const uint32_t* before, size_t i)
{
    for (; i + 8 <= PIXELS; i += 8) {
        uint32_t differ = 0;
        for (size_t k = 0; k < 8; k++) differ |= now[i + k] ^ before[i + k];
        if (differ) break;
    }
    while (i < PIXELS && now[i] == before[i]) i++;
    return i;
}

// The words of `now` that differ from `before` (null: all of them), as runs.
size_t encode_picture(const uint32_t* now, const uint32_t* before, uint8_t* out, StepScratch& scratch)
{
    uint8_t* const start = out;
    if (!before) return static_cast<size_t>(put_changes(out, 0, 0, PIXELS, now, nullptr, scratch) - start);
    size_t i = 0;
    while (i < PIXELS) {
        const size_t run_end = i;
        i = first_difference(now, before, i);
        if (i == PIXELS) break;
        const size_t from = i;
        size_t same = 0;
        for (; i < PIXELS && same < GAP; i++) same = now[i] == before[i] ? same + 1 : 0;
        const size_t to = i - same;
        out = put_changes(out, from - run_end, from, to, now, before, scratch);
        i = to;
    }
    return static_cast<size_t>(out - start);
}

// Onto the picture before (a whole one needs none).
void decode_picture(const Kept& kept, uint32_t* pixels)
{
    const uint8_t* p = kept.picture.data();
    const uint8_t* const end = p + kept.picture.size();
    size_t at = 0;
    while (p + RUN_HEADER <= end) {
        at += read16(p);
        const uint16_t word = read16(p + 2);
        const size_t count = word & LONGEST_RUN;
        p += RUN_HEADER;
        if (at + count > PIXELS) return;
        if (!(word & STEPS)) {
            for (size_t i = 0; i < count; i++, p += 3)
                pixels[at++] = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            continue;
        }
        for (size_t i = 0; i < count; i += 2, p += 3) {
            const uint32_t pair = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
            for (size_t k = 0; k < 2 && i + k < count; k++, at++) {
                const uint32_t steps = pair >> (12 * k);
                uint32_t word_out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int channel = static_cast<int>((pixels[at] >> shift) & 0xFF) +
                                        static_cast<int>((steps >> (shift / 2)) & 0xF) - 8;
                    word_out |= static_cast<uint32_t>(channel & 0xFF) << shift;
                }
                pixels[at] = word_out;
            }
        }
    }
}

// Into the ring, and the oldest second out once the rest still holds the
// kept time.
void keep(KeptPtr kept)
{
    std::lock_guard<std::mutex> hold(moment.ring.lock);
    Ring& ring = moment.ring;
    ring.samples += kept->duration();
    ring.bytes += kept->bytes();
    ring.entries.push_back(std::move(kept));
    for (;;) {
        size_t second_key = 1;
        int64_t first_group = ring.entries[0]->duration();
        while (second_key < ring.entries.size() && !ring.entries[second_key]->key)
            first_group += ring.entries[second_key++]->duration();
        if (second_key == ring.entries.size() || ring.samples - first_group < moment.kept_samples) break;
        for (size_t i = 0; i < second_key; i++) {
            ring.samples -= ring.entries.front()->duration();
            ring.bytes -= ring.entries.front()->bytes();
            // Only the ring holds it: no writer can take it now, under the lock.
            if (ring.entries.front().use_count() == 1 && ring.spare.size() < MOST_SPARE)
                ring.spare.push_back(std::const_pointer_cast<Kept>(ring.entries.front()));
            ring.entries.pop_front();
        }
    }
    ring.grown.notify_all();
}

void keep_pending()
{
    if (moment.pending) keep(std::move(moment.pending));
    moment.pending.reset();
}

// The next quon-NNNNN.mp4 that is not there.
std::string free_name()
{
    std::lock_guard<std::mutex> hold(moment.name_lock);
    char name[40];
    for (int n = moment.last_number + 1; n <= 99999; n++) {
        std::snprintf(name, sizeof name, "quon-%05d.%s", n, moment.extension.c_str());
        if (access(name, F_OK) != 0 && errno == ENOENT) {
            moment.last_number = n;
            moment.last_name = name;
            return name;
        }
    }
    std::fprintf(stderr, "quondemo: no free name quon-NNNNN.mp4 left in the working directory\n");
    return "";
}

Recorder* open_clip(const std::string& name)
{
    return recorder_open(name.c_str(), DEMO_WIDTH, DEMO_HEIGHT, SAMPLE_RATE, XSND_BLOCK_LENGTH);
}

// Makes the picture whole again and hands it with its block on.
void write_kept(Recorder* r, const Kept& kept, Image* frame, bool first)
{
    decode_picture(kept, frame->pixels);
    recorder_frame(r, frame, !first && kept.hold);
    if (!kept.samples.empty()) recorder_samples(r, kept.samples.data(), static_cast<int32_t>(kept.samples.size()));
}

// The end of a file. A recording says what it holds, as --record does; a
// save said its name when it began, and says more only when cut short
// (the recorder has said why).
void finish_clip(const std::string& name, Recorder** r, bool recording)
{
    RecorderSummary summary = {};
    const bool whole = recorder_finish(r, &summary);
    if (summary.kept && (recording || !whole))
        std::fprintf(stderr, "quondemo: %s: %lld frames, %.2f s, %.1f MB%s\n", name.c_str(),
                     static_cast<long long>(summary.frames), summary.seconds, static_cast<double>(summary.bytes) / 1e6,
                     whole ? "" : ", cut short");
}

void save_clip(std::vector<KeptPtr> entries, std::string name)
{
    Recorder* r = open_clip(name);
    Image* frame = img_new();
    if (r && frame) {
        img_resize(frame, DEMO_WIDTH, DEMO_HEIGHT);
        for (size_t i = 0; i < entries.size() && !recorder_failed(r); i++) write_kept(r, *entries[i], frame, i == 0);
        entries.clear();   // the ring may let them go now
        finish_clip(name, &r, false);
    }
    recorder_abandon(&r);
    img_destroy(&frame);
    moment.save.running = false;
}

// What follows `from`: the pictures from the whole one before it are made
// whole again, those from `from` on written, until the frame loop says
// where the recording ends.
void record_clip(int64_t from, std::string name)
{
    Recorder* r = open_clip(name);
    Image* frame = img_new();
    if (r && frame) {
        img_resize(frame, DEMO_WIDTH, DEMO_HEIGHT);
        int64_t next = -1;   // the index wanted next; -1: the whole picture before `from`
        bool first = true, lost = false;
        for (;;) {
            KeptPtr kept;
            {
                std::unique_lock<std::mutex> hold(moment.ring.lock);
                Ring& ring = moment.ring;
                auto ready = [&] {
                    const int64_t until = moment.record.until;
                    if (until >= 0 && next >= until) return true;
                    return !ring.entries.empty() && ring.entries.back()->index >= std::max<int64_t>(next, from);
                };
                ring.grown.wait(hold, ready);
                const int64_t until = moment.record.until;
                if (until >= 0 && next >= until) break;
                if (next < 0) {
                    // The whole picture at or before `from`.
                    size_t at = ring.entries.size();
                    while (at > 0 && !(ring.entries[at - 1]->key && ring.entries[at - 1]->index <= from)) at--;
                    if (at == 0) {
                        lost = true;
                        break;
                    }
                    next = ring.entries[at - 1]->index;
                }
                const int64_t first_kept = ring.entries.front()->index;
                if (next < first_kept) {
                    lost = true;
                    break;
                }
                kept = ring.entries[static_cast<size_t>(next - first_kept)];
            }
            if (kept->index >= from) {
                write_kept(r, *kept, frame, first);
                first = false;
            } else {
                decode_picture(*kept, frame->pixels);
            }
            next = kept->index + 1;
            if (recorder_failed(r)) break;
        }
        if (lost)
            std::fprintf(stderr, "quondemo: recording %s fell %lld s behind the demo: it ends here\n", name.c_str(),
                         static_cast<long long>(moment.kept_samples / SAMPLE_RATE));
        finish_clip(name, &r, true);
    }
    recorder_abandon(&r);
    img_destroy(&frame);
    moment.record.running = false;
}

void join(Writer& writer)
{
    if (writer.thread.joinable()) writer.thread.join();
}

void stop_recording()
{
    if (!moment.recording) return;
    moment.recording = false;
    {
        std::lock_guard<std::mutex> hold(moment.ring.lock);
        moment.record.until = moment.next_index;
    }
    moment.ring.grown.notify_all();
}

bool refuse_without_ring()
{
    if (moment.keeping) return false;
    std::fprintf(stderr, "%s\n",
                 !recorder_built_in() ? "quondemo: clips were not built in (FFmpeg's libraries were missing at build time)"
                 : moment_seconds_wanted() == 0 ? "quondemo: no clips: QUON_KEEP_SECONDS=0 keeps nothing"
                                                : "quondemo: clips are kept in the live demo only");
    return true;
}

}  // namespace

void moment_start(int32_t seconds, const char* extension)
{
    if (moment.keeping || !recorder_built_in() || seconds <= 0) return;
    moment.keeping = true;
    moment.kept_samples = int64_t{seconds} * SAMPLE_RATE;
    moment.extension = extension;
    // The most: every word as bytes, a header after every gap or run cut,
    // and a byte to spare.
    moment.scratch.resize(PIXELS * 3 + (PIXELS / (GAP + 1) + PIXELS / LONGEST_RUN + 4) * RUN_HEADER + 1);
    static bool finish_registered = false;
    if (!finish_registered) std::atexit(moment_finish);
    finish_registered = true;
}

bool moment_keeping() { return moment.keeping; }

int32_t moment_seconds_wanted()
{
    const char* text = std::getenv("QUON_KEEP_SECONDS");
    if (!text || !*text) return MOMENT_SECONDS;
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    return *end == '\0' && seconds >= 0 && seconds <= 600 ? static_cast<int32_t>(seconds) : MOMENT_SECONDS;
}

void moment_frame(const Image* picture, FrameKind kind)
{
    // A recording's end still being written counts as a save.
    window_marks_saving(moment.save.running || (moment.record.running && !moment.recording));
    window_marks_recording(moment.recording);
    if (!moment.keeping || !picture || !picture->pixels || picture->width != DEMO_WIDTH ||
        picture->height != DEMO_HEIGHT)
        return;
    keep_pending();   // a picture shown back to back, without a block
    std::shared_ptr<Kept> kept;
    {
        std::lock_guard<std::mutex> hold(moment.ring.lock);
        if (!moment.ring.spare.empty()) {
            kept = std::move(moment.ring.spare.back());
            moment.ring.spare.pop_back();
        }
    }
    if (!kept) kept = std::make_shared<Kept>();
    kept->samples.clear();
    kept->index = moment.next_index++;
    kept->key = moment.since_key == 0;
    kept->hold = moment.last_kind == FrameKind::held;
    moment.since_key = (moment.since_key + 1) % KEY_EVERY;
    moment.last_kind = kind;
    const size_t size = encode_picture(picture->pixels, kept->key ? nullptr : moment.previous.data(),
                                       moment.scratch.data(), moment.steps);
    kept->picture.assign(moment.scratch.begin(), moment.scratch.begin() + static_cast<ptrdiff_t>(size));
    img_copy_words(picture->pixels, moment.previous.data(), PIXELS);   // not memcpy: see img_copy_words
    moment.pending = std::move(kept);
}

void moment_sound(SoundBlock block)
{
    if (!moment.keeping || !moment.pending) return;
    if (block.samples && block.count > 0) moment.pending->samples.assign(block.samples, block.samples + block.count);
    keep_pending();
}

void moment_save()
{
    if (refuse_without_ring()) return;
    if (moment.save.running) {
        std::fprintf(stderr, "quondemo: %s is still being saved\n", moment.save.name.c_str());
        return;
    }
    keep_pending();
    std::vector<KeptPtr> entries;
    double seconds = 0;
    {
        std::lock_guard<std::mutex> hold(moment.ring.lock);
        entries.assign(moment.ring.entries.begin(), moment.ring.entries.end());
        seconds = static_cast<double>(moment.ring.samples) / SAMPLE_RATE;
    }
    if (entries.empty()) return;
    const std::string name = free_name();
    if (name.empty()) return;
    std::printf("Saving: %s (the last %.1f s)\n", name.c_str(), seconds);
    std::fflush(stdout);
    join(moment.save);
    moment.save.name = name;
    moment.save.running = true;
    moment.save.thread = std::thread(save_clip, std::move(entries), name);
    window_marks_saving(true);
}

void moment_toggle_record()
{
    if (refuse_without_ring()) return;
    if (moment.recording) {
        stop_recording();
        return;
    }
    if (moment.record.running) {
        std::fprintf(stderr, "quondemo: %s is still being written\n", moment.record.name.c_str());
        return;
    }
    const std::string name = free_name();
    if (name.empty()) return;
    std::printf("Recording: %s\n", name.c_str());
    std::fflush(stdout);
    join(moment.record);
    moment.record.name = name;
    moment.record.until = -1;
    moment.record.running = true;
    moment.recording = true;
    moment.record.thread = std::thread(record_clip, moment.next_index, name);
    window_marks_recording(true);
}

bool moment_writing() { return moment.save.running || moment.record.running; }

void moment_finish()
{
    keep_pending();
    stop_recording();
    join(moment.record);
    join(moment.save);
    window_marks_saving(false);
    window_marks_recording(false);
    std::lock_guard<std::mutex> hold(moment.ring.lock);
    moment.keeping = false;
    moment.ring.entries.clear();
    moment.ring.spare.clear();
    moment.ring.samples = moment.ring.bytes = 0;
    moment.since_key = 0;
    moment.last_kind = FrameKind::back_to_back;
}

double moment_kept_seconds()
{
    std::lock_guard<std::mutex> hold(moment.ring.lock);
    return static_cast<double>(moment.ring.samples) / SAMPLE_RATE;
}

int64_t moment_kept_bytes()
{
    std::lock_guard<std::mutex> hold(moment.ring.lock);
    return moment.ring.bytes;
}

const char* moment_last_name()
{
    std::lock_guard<std::mutex> hold(moment.name_lock);
    return moment.last_name.c_str();
}

#else  // the browser: no threads to write on, no encoder to write with

void moment_start(int32_t, const char*) {}
int32_t moment_seconds_wanted() { return 0; }
bool moment_keeping() { return false; }
void moment_frame(const Image*, FrameKind) {}
void moment_sound(SoundBlock) {}
void moment_save() { std::fprintf(stderr, "quondemo: clips are not saved in the browser\n"); }
void moment_toggle_record() { moment_save(); }
bool moment_writing() { return false; }
void moment_finish() {}
double moment_kept_seconds() { return 0; }
int64_t moment_kept_bytes() { return 0; }
const char* moment_last_name() { return ""; }

#endif
