// The recorder on frames and samples made here, judged by Debian's ffmpeg
// and ffprobe: lossless pictures and sound back bit for bit, timestamps by
// the sound, each container with its codecs, and the requests it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "media/ffmpeg_tools.h"
#include "media/recorder.h"

namespace {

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

// Each container with its default codecs, read back by ffprobe with the
// frame count and the length of the sound.
TEST_F(RecorderFiles, EachContainerTakesItsCodecs)
{
    const struct {
        const char* name;
        const char* video;
        const char* audio;
    } cases[] = {{"b.mkv", "ffv1", "flac"}, {"b.mp4", "h264", "aac"}, {"b.webm", "vp9", "vorbis"}};
    constexpr int32_t FRAMES = 60;
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        Recorder* r = recorder_open(path.c_str(), W, H, RATE, BLOCK);
        ASSERT_NE(r, nullptr) << c.name;
        for (int32_t k = 0; k < FRAMES; k++) {
            Image* image = pattern(k);
            recorder_frame(r, image, true);
            img_destroy(&image);
            const std::vector<int16_t> s = tone(k);
            recorder_samples(r, s.data(), BLOCK);
        }
        EXPECT_TRUE(recorder_finish(&r)) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "codec_name"), c.video) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "a:0", "codec_name"), c.audio) << c.name;
        EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "nb_read_frames"), std::to_string(FRAMES)) << c.name;
        EXPECT_NEAR(ffmpeg_tools::sound_end(path), FRAMES * static_cast<double>(BLOCK) / RATE,
                    static_cast<double>(BLOCK) / RATE)
            << c.name;
    }
}

TEST_F(RecorderFiles, BadRequestsAreRefusedWithOneLine)
{
    const std::string file = dir + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {dir + "/x.xyz", "unknown video file extension"},
        {dir + "/x.gif", "takes no sound"},
        {dir + "/x.wav", "takes no video"},
        {dir + "/missing/x.mkv", "No such file or directory"},
        {file + "/x.mkv", "Not a directory"},
        {"/proc/quon-test.mkv", "cannot write '/proc/quon-test.mkv'"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        Recorder* r = recorder_open(c.path.c_str(), W, H, RATE, BLOCK);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r, nullptr) << c.path;
        if (r) recorder_finish(&r);
        EXPECT_NE(said.find(c.says), std::string::npos) << c.path << ": " << said;
        EXPECT_NE(said.find(c.path), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    }
}

}  // namespace
