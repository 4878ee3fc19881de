// The recorder on frames and samples made here, judged by Debian's ffmpeg
// and ffprobe: lossless pictures and sound back bit for bit, timestamps by
// the sound, each container with its codecs, and the requests it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"

namespace {

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

constexpr int32_t W = 64, H = 48, RATE = 44100, BLOCK = 1102;

// A frame that differs from its neighbours in every channel.
Image* pattern(int32_t k)
{
    Image* image = img_new();
    img_resize(image, W, H);
    for (int32_t y = 0; y < H; y++)
        for (int32_t x = 0; x < W; x++)
            image->pixels[y * W + x] = static_cast<uint32_t>(((x * 5 + k * 7) & 0xFF) << 16 | ((y * 3 + k) & 0xFF) << 8 |
                                                             ((x ^ y ^ k * 13) & 0xFF));
    return image;
}

std::vector<int16_t> tone(int32_t block)
{
    std::vector<int16_t> samples(BLOCK);
    for (int32_t i = 0; i < BLOCK; i++)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(20000 * std::sin((block * BLOCK + i) * 0.031)) ^ (i & 3));
    return samples;
}

// Frames 0..count-1 of the pattern, each held on screen and followed by its block of tone.
void record_pattern(Recorder* r, int32_t count)
{
    for (int32_t k = 0; k < count; k++) {
        Image* image = pattern(k);
        recorder_frame(r, image, true);
        img_destroy(&image);
        const std::vector<int16_t> s = tone(k);
        recorder_samples(r, s.data(), BLOCK);
    }
}

class RecorderFiles : public testing::Test {
protected:
    void SetUp() override
    {
        if (!recorder_built_in()) GTEST_SKIP() << "this build has no FFmpeg libraries";
        const std::string why = ffmpeg_tools::check_tools();
        ASSERT_EQ(why, "");
        dir = e2e::make_temp_dir();
    }
    void TearDown() override
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
};

TEST_F(RecorderFiles, LosslessMatroskaGivesBackEveryFrameAndSampleStampedBySound)
{
    const std::string path = dir + "/a.mkv";
    Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(recorder_codecs(r), "ffv1 + flac");
    std::vector<uint32_t> frames;
    std::vector<int16_t> sound;
    auto frame = [&](int32_t k, bool hold) {
        Image* image = pattern(k);
        recorder_frame(r, image, hold);
        frames.insert(frames.end(), image->pixels, image->pixels + img_pixel_count(image));
        img_destroy(&image);
    };
    auto block = [&](int32_t k) {
        const std::vector<int16_t> s = tone(k);
        recorder_samples(r, s.data(), BLOCK);
        sound.insert(sound.end(), s.begin(), s.end());
    };
    // Frames 0-2 back to back without sound (a start-up picture and a fade),
    // frames 3-12 each with its block, frames 13-15 held while the music is
    // paused (silence), frames 16-19 with blocks again.
    int32_t k = 0, b = 0;
    for (; k < 3; k++) frame(k, false);
    for (; k < 13; k++) {
        frame(k, k > 3);   // frame 3 opens the loop: the fade before it had no frames counted
        block(b++);
    }
    for (; k < 16; k++) {
        frame(k, true);
        if (k > 13) sound.insert(sound.end(), BLOCK, 0);   // the silence of the frame before
    }
    for (; k < 20; k++) {
        frame(k, true);
        if (k == 16) sound.insert(sound.end(), BLOCK, 0);
        block(b++);
    }
    EXPECT_EQ(recorder_frame_count(r), 20);
    EXPECT_EQ(recorder_sample_count(r), static_cast<int64_t>(sound.size()));
    EXPECT_TRUE(recorder_finish(&r));
    EXPECT_EQ(r, nullptr);

    EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "codec_name"), "ffv1");
    EXPECT_EQ(ffmpeg_tools::probe(path, "a:0", "codec_name"), "flac");
    EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "nb_read_frames"), "20");
    EXPECT_TRUE(ffmpeg_tools::decode_frames(path) == frames) << "decoded pictures differ";
    EXPECT_TRUE(ffmpeg_tools::decode_sound(path) == sound) << "decoded sound differs";

    // Stamps: the sound-less frames 1 ms apart (Matroska's tick), then each
    // frame where its block starts, the first ones catching up.
    const std::vector<double> t = ffmpeg_tools::frame_times(path);
    ASSERT_EQ(t.size(), 20u);
    const double block_s = static_cast<double>(BLOCK) / RATE;
    EXPECT_NEAR(t[0], 0.000, 1e-9);
    EXPECT_NEAR(t[1], 0.001, 1e-9);
    EXPECT_NEAR(t[2], 0.002, 1e-9);
    EXPECT_NEAR(t[3], 0.003, 1e-9);   // its block starts at 0, the file cannot go back
    for (int i = 4; i < 16; i++) EXPECT_NEAR(t[static_cast<size_t>(i)], (i - 3) * block_s, 0.0006) << i;
    for (int i = 16; i < 20; i++) EXPECT_NEAR(t[static_cast<size_t>(i)], (i - 3) * block_s, 0.0006) << i;
    const double duration = std::stod(ffmpeg_tools::probe(path, "", "duration"));
    EXPECT_NEAR(duration, static_cast<double>(sound.size()) / RATE, block_s);
}

// A GIF posts: x 2 by default, half the side of the other lossy containers.
TEST_F(RecorderFiles, AGifIsTwiceTheFramesSideByDefault)
{
    const std::string path = dir + "/size.gif";
    Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(recorder_video_width(r), W * 2);
    EXPECT_EQ(recorder_video_height(r), H * 2);
    recorder_abandon(&r);
}

// Each container with its default codecs and size, read back by ffprobe:
// the .mkv every frame at x 1, the others at x 4 and 40 frames a second as
// long as the sound.
TEST_F(RecorderFiles, EachContainerTakesItsCodecsAndSize)
{
    const struct {
        const char* name;
        const char* video;
        const char* audio;
        int32_t zoom;
    } cases[] = {{"b.mkv", "ffv1", "flac", 1}, {"b.mp4", "h264", "aac", 4}, {"b.webm", "vp9", "vorbis", 4}};
    constexpr int32_t FRAMES = 60;
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(recorder_video_width(r), W * c.zoom);
        EXPECT_EQ(recorder_video_height(r), H * c.zoom);
        EXPECT_TRUE(recorder_has_sound(r));
        record_pattern(r, FRAMES);
        RecorderSummary summary = {};
        EXPECT_TRUE(recorder_finish(&r, &summary)) << c.name;
        EXPECT_TRUE(summary.kept);
        EXPECT_EQ(ffmpeg_tools::decode_errors(path), "") << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "codec_name"), c.video) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "a:0", "codec_name"), c.audio) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "width"), std::to_string(W * c.zoom)) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "height"), std::to_string(H * c.zoom)) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "avg_frame_rate"), "40/1") << c.name;
        // 60 blocks of 1102 samples are 59.97 frames at 40 a second.
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "nb_read_frames"), std::to_string(FRAMES)) << c.name;
        const double sound = FRAMES * static_cast<double>(BLOCK) / RATE;
        EXPECT_NEAR(ffmpeg_tools::sound_end(path), sound, static_cast<double>(BLOCK) / RATE) << c.name;
        // The summary is the file: its frames, its length, its size.
        EXPECT_EQ(summary.frames, FRAMES) << c.name;
        EXPECT_NEAR(summary.seconds, std::stod(ffmpeg_tools::probe(path, "", "duration")), 0.03) << c.name;
        EXPECT_EQ(summary.bytes, static_cast<int64_t>(std::filesystem::file_size(path))) << c.name;
    }
}

// A constant rate: each output frame is the frame on screen at that moment
// of the sound clock. Frames come at uneven times (two back to back, one
// held over silence, some a block apart, one after three blocks); a GIF of
// few colours gives them back exactly, scaled by whole pixels.
TEST_F(RecorderFiles, ConstantRateShowsTheFrameOnScreenAtEachMoment)
{
    constexpr int32_t ZOOM = 2, FPS = 50;
    auto flat = [](int32_t k) {   // four colours a frame, one per quarter
        Image* image = img_new();
        img_resize(image, W, H);
        for (int32_t y = 0; y < H; y++)
            for (int32_t x = 0; x < W; x++)
                image->pixels[y * W + x] = static_cast<uint32_t>((k * 40 + (x < W / 2) * 100) & 0xFF) << 16 |
                                           static_cast<uint32_t>((k * 17 + (y < H / 2) * 90) & 0xFF) << 8 |
                                           static_cast<uint32_t>(255 - k * 9);
        return image;
    };
    const std::string path = dir + "/c.gif";
    RecorderChoices choices = {};
    choices.zoom = ZOOM;
    choices.fps = FPS;
    Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK, &choices);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(recorder_has_sound(r));
    EXPECT_STREQ(recorder_codecs(r), "gif");
    // (frame, blocks after it): the moments of the frames in samples follow.
    const std::vector<std::pair<int32_t, int32_t>> script = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 3}, {5, 1}, {6, 2}, {7, 1}};
    std::vector<int64_t> shown_at;
    int64_t samples = 0;
    int32_t blocks_before = 0;
    for (const auto& [k, blocks] : script) {
        Image* image = flat(k);
        recorder_frame(r, image, blocks_before > 0);   // after a frame without blocks: back to back
        blocks_before = blocks;
        img_destroy(&image);
        shown_at.push_back(samples);
        for (int32_t b = 0; b < blocks; b++) {
            const std::vector<int16_t> s = tone(b);
            recorder_samples(r, s.data(), BLOCK);
            samples += BLOCK;
        }
    }
    RecorderSummary summary = {};
    ASSERT_TRUE(recorder_finish(&r, &summary));
    const int64_t slots = (samples * FPS + RATE - 1) / RATE;
    EXPECT_EQ(summary.frames, slots);
    EXPECT_EQ(ffmpeg_tools::decode_errors(path), "");
    EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "nb_read_frames"), std::to_string(slots));
    const std::vector<double> times = ffmpeg_tools::frame_times(path);
    ASSERT_EQ(times.size(), static_cast<size_t>(slots));
    for (size_t i = 0; i < times.size(); i++) EXPECT_NEAR(times[i], static_cast<double>(i) / FPS, 1e-6) << i;

    const std::vector<uint32_t> decoded = ffmpeg_tools::decode_frames(path);
    const size_t frame_pixels = static_cast<size_t>(W * ZOOM * H * ZOOM);
    ASSERT_EQ(decoded.size(), static_cast<size_t>(slots) * frame_pixels);
    for (int64_t i = 0; i < slots; i++) {
        size_t on_screen = 0;   // the last frame shown at or before the slot's moment
        for (size_t f = 0; f < shown_at.size(); f++)
            if (shown_at[f] * FPS <= i * RATE) on_screen = f;
        Image* expected = flat(script[on_screen].first);
        bool same = true;
        for (int32_t y = 0; y < H * ZOOM && same; y++)
            for (int32_t x = 0; x < W * ZOOM && same; x++)
                same = decoded[static_cast<size_t>(i) * frame_pixels + static_cast<size_t>(y * W * ZOOM + x)] ==
                       expected->pixels[(y / ZOOM) * W + x / ZOOM];
        img_destroy(&expected);
        EXPECT_TRUE(same) << "output frame " << i << " is not frame " << script[on_screen].first;
    }
}

// A GIF of many colours keeps each frame's colours where it has at most
// 256, and every other frame's as a palette of its own: no colour that is
// far from the picture's.
TEST_F(RecorderFiles, GifPaletteKeepsTheFramesColours)
{
    const std::string path = dir + "/d.gif";
    RecorderChoices choices = {};
    choices.zoom = 1;
    Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK, &choices);
    ASSERT_NE(r, nullptr);
    Image* rich = pattern(3);   // thousands of colours
    recorder_frame(r, rich, true);
    const std::vector<int16_t> s = tone(0);
    for (int b = 0; b < 2; b++) recorder_samples(r, s.data(), BLOCK);
    ASSERT_TRUE(recorder_finish(&r));
    const std::vector<uint32_t> decoded = ffmpeg_tools::decode_frames(path);
    ASSERT_GE(decoded.size(), img_pixel_count(rich));
    int worst = 0;
    for (size_t i = 0; i < img_pixel_count(rich); i++)
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(static_cast<int>((decoded[i] >> shift) & 0xFF) -
                                             static_cast<int>((rich->pixels[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 48) << "a colour moved far";
    img_destroy(&rich);
}

// FFV1 frames on a pool of encoders: the same file, byte for byte, on one
// thread or several, and the frames come back in their order. The header
// names 40 frames a second, not Matroska's millisecond tick.
TEST_F(RecorderFiles, MatroskaIsTheSameFileOnAnyNumberOfThreads)
{
    std::vector<std::string> files;
    for (const int32_t threads : {1, 3, 8}) {
        const std::string path = dir + "/pool-" + std::to_string(threads) + ".mkv";
        RecorderChoices choices = {};
        choices.encoder_threads = threads;
        Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK, &choices);
        ASSERT_NE(r, nullptr);
        for (int32_t k = 0; k < 40; k++) {
            Image* image = pattern(k);
            recorder_frame(r, image, k % 5 != 0);
            img_destroy(&image);
            if (k % 7 != 3) {
                const std::vector<int16_t> s = tone(k);
                recorder_samples(r, s.data(), BLOCK);
            }
        }
        ASSERT_TRUE(recorder_finish(&r));
        files.push_back(e2e::read_file(path));
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "avg_frame_rate"), "40/1");
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "r_frame_rate"), "40/1");
        std::vector<uint32_t> frames;
        for (int32_t k = 0; k < 40; k++) {
            Image* image = pattern(k);
            frames.insert(frames.end(), image->pixels, image->pixels + img_pixel_count(image));
            img_destroy(&image);
        }
        EXPECT_TRUE(ffmpeg_tools::decode_frames(path) == frames) << threads << " threads";
    }
    EXPECT_GT(files[0].size(), 1000u);
    EXPECT_TRUE(files[0] == files[1]) << "3 threads wrote another file than 1";
    EXPECT_TRUE(files[0] == files[2]) << "8 threads wrote another file than 1";
}

TEST_F(RecorderFiles, BadRequestsAreRefusedWithOneLine)
{
    const std::string file = dir + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    RecorderChoices gif_40 = {};
    gif_40.fps = 40;
    const struct {
        std::string path;
        const char* says;
        const RecorderChoices* choices;
    } cases[] = {
        {dir + "/x.xyz", "unknown video file extension", nullptr},
        {dir + "/x.wav", "takes no video", nullptr},
        {dir + "/x.gif", "hundredths of a second", &gif_40},
        {dir + "/missing/x.mkv", "No such file or directory", nullptr},
        {file + "/x.mkv", "Not a directory", nullptr},
        {"/proc/quon-test.mkv", "cannot write '/proc/quon-test.mkv'", nullptr},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        Recorder* r = recorder_open(c.path.c_str(), W, H, RATE, BLOCK, c.choices);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, nullptr) << c.path;
        if (r) recorder_finish(&r);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.path << ": " << said;
        EXPECT_NE(said.find(c.path), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

// The names in the folder, to see that nothing was left or removed.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Only a file's name is an output: URLs, folders, FIFOs, devices and
// sockets are refused in one line before anything is made, and a file that
// exists is kept unless --overwrite says otherwise. A colon is a character
// of a name.
TEST_F(RecorderFiles, OnlyAFileIsAnOutputAndAnExistingOneIsKept)
{
    const std::string kept = dir + "/kept.mkv", fifo = dir + "/fifo.mkv", folder = dir + "/folder.mkv";
    write_file(kept, "an earlier recording");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {"tcp://127.0.0.1:9/x.mkv", "a URL; a recording goes to a file (give its path)"},
        {"http://example.invalid/x.mp4", "a URL; a recording goes to a file (give its path)"},
        {"file:///tmp/x.mkv", "a URL; a recording goes to a file (give its path)"},
        {fifo, "a FIFO (named pipe), not a file"},
        {folder, "a folder, not a file"},
        {"/dev/null", "a device, not a file"},
        {kept, "the file exists (--overwrite replaces it)"},
    };
    const std::vector<std::string> before = names_in(dir);
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        Recorder* r = recorder_open(c.path.c_str(), W, H, RATE, BLOCK);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, nullptr) << c.path;
        if (r) recorder_abandon(&r);
        EXPECT_EQ(said, "quondemo: '" + c.path + "': " + c.says + "\n");
    }
    EXPECT_EQ(names_in(dir), before);
    EXPECT_EQ(e2e::read_file(kept), "an earlier recording");

    auto record = [&](const std::string& path, bool overwrite, int32_t frames) {
        RecorderChoices choices = {};
        choices.overwrite = overwrite;
        Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK, &choices);
        if (!r) return false;
        record_pattern(r, frames);
        return recorder_finish(&r);
    };
    // A colon in the name; a link keeps pointing where it did, at the new
    // recording; --overwrite replaces.
    ASSERT_TRUE(record(dir + "/12:30.mkv", false, 5));
    EXPECT_EQ(ffmpeg_tools::probe(dir + "/12:30.mkv", "v:0", "nb_read_frames"), "5");
    ASSERT_TRUE(record(dir + "/pipe:1.mkv", false, 3));
    EXPECT_EQ(ffmpeg_tools::probe(dir + "/pipe:1.mkv", "v:0", "nb_read_frames"), "3");
    std::filesystem::create_symlink("kept.mkv", dir + "/link.mkv");
    ASSERT_TRUE(record(dir + "/link.mkv", true, 4));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.mkv"));
    EXPECT_EQ(ffmpeg_tools::probe(kept, "v:0", "nb_read_frames"), "4");
    EXPECT_EQ(ffmpeg_tools::decode_errors(kept), "");
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"12:30.mkv", "fifo.mkv", "folder.mkv", "kept.mkv", "link.mkv", "pipe:1.mkv"}));
}

// A recording given up, or one that got no frame (a start that failed
// after the file was opened), leaves the file that was there as it was and
// nothing beside it.
TEST_F(RecorderFiles, ARecordingThatEndsEarlyLeavesTheTargetAsItWas)
{
    const std::string kept = dir + "/kept.mp4";
    std::string earlier(300000, 'x');
    write_file(kept, earlier);
    RecorderChoices choices = {};
    choices.overwrite = true;
    for (const bool with_frames : {false, true}) {
        Recorder* r = recorder_open(kept.c_str(), W, H, RATE, BLOCK, &choices);
        ASSERT_NE(r, nullptr);
        if (with_frames) {
            record_pattern(r, 20);
            recorder_abandon(&r);
        } else {
            RecorderSummary summary = {};
            EXPECT_FALSE(recorder_finish(&r, &summary));
            EXPECT_FALSE(summary.kept);
        }
        EXPECT_EQ(r, nullptr);
        EXPECT_TRUE(e2e::read_file(kept) == earlier) << (with_frames ? "abandoned" : "no frame");
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"kept.mp4"});
    }
}

}  // namespace

// A live recording on its own clock (here a hand-moved one): frames held
// with the music paused last as long as they were on screen, a frame that
// comes well after the sound ran out (a low frame rate) follows silence for
// the gap less the lag the clock allows, a stopped process's long gap is not
// filled whole, and the music itself is never cut.
TEST_F(RecorderFiles, ALiveRecordingKeepsTheTimeOfItsClock)
{
    static int64_t now_us = 0;
    now_us = 1000000;
    RecorderChoices choices = {};
    choices.live = true;
    choices.clock_us = [] { return now_us; };
    const std::string path = dir + "/live.mkv";
    Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK, &choices);
    ASSERT_NE(r, nullptr);
    const int64_t block_us = int64_t{BLOCK} * 1000000 / RATE;
    int32_t k = 0;
    auto frame = [&](bool hold, bool music) {
        Image* image = pattern(k);
        recorder_frame(r, image, hold);
        img_destroy(&image);
        if (music) {
            const std::vector<int16_t> s = tone(k);
            recorder_samples(r, s.data(), BLOCK);
        }
        k++;
    };
    // 40 frames of music in time, then 50 held frames 20 ms apart (one second).
    for (int i = 0; i < 40; i++, now_us += block_us) frame(false, true);
    const int64_t before_pause = recorder_sample_count(r);
    frame(true, false);
    for (int i = 0; i < 50; i++) {
        now_us += 20000;
        frame(true, false);
    }
    const int64_t paused = recorder_sample_count(r) - before_pause;
    EXPECT_NEAR(static_cast<double>(paused), RATE * 1.0, BLOCK) << "the pause lasts its second, not 50 blocks";
    // Music again, at ten frames a second: silence fills what the sound
    // does not cover, beyond the lag.
    for (int i = 0; i < 30; i++) {
        frame(false, true);
        now_us += 100000;
    }
    frame(false, true);
    const double due = static_cast<double>(now_us - 1000000) * RATE / 1e6;
    EXPECT_LE(static_cast<double>(recorder_sample_count(r)), due + 2 * BLOCK);
    EXPECT_GE(static_cast<double>(recorder_sample_count(r)), due - 0.25 * RATE - BLOCK);
    // A process stopped for a minute: at most two seconds of it.
    const int64_t before_stop = recorder_sample_count(r);
    now_us += 60000000;
    frame(false, true);
    EXPECT_LE(recorder_sample_count(r) - before_stop, 2 * RATE + BLOCK);
    const int64_t total = recorder_sample_count(r);
    ASSERT_TRUE(recorder_finish(&r));
    const std::vector<int16_t> sound = ffmpeg_tools::decode_sound(path);
    EXPECT_EQ(static_cast<int64_t>(sound.size()), total);
    // The first second's music is there as it was given.
    for (int32_t b = 0; b < 40; b++) {
        const std::vector<int16_t> s = tone(b);
        ASSERT_TRUE(std::equal(s.begin(), s.end(), sound.begin() + b * BLOCK)) << "block " << b;
    }
    const std::vector<double> at = ffmpeg_tools::frame_times(path);
    ASSERT_EQ(at.size(), static_cast<size_t>(k));
    EXPECT_NEAR(at[90], (40.0 * block_us + 1e6) / 1e6, 0.002) << "the last held frame shows at its clock's time";
}

// --overwrite makes a new file: the old one's permissions without its
// setuid and setgid bits.
TEST_F(RecorderFiles, AReplacedFileKeepsItsPermissionsButNoSetuidOrSetgid)
{
    const std::string path = dir + "/s.mkv";
    write_file(path, "an earlier recording");
    ASSERT_EQ(chmod(path.c_str(), 06750), 0);
    RecorderChoices choices = {};
    choices.overwrite = true;
    Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK, &choices);
    ASSERT_NE(r, nullptr);
    record_pattern(r, 3);
    ASSERT_TRUE(recorder_finish(&r));
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}
