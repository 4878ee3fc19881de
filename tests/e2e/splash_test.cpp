// The start-up picture as a user first sees it: captured as frame 1 and read
// back from the window, checked against the picture the image library draws
// for each of the twelve possible hue steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "assets/assets.h"
#include "e2e/harness.h"
#include "effects/rainbow.h"
#include "image/blit.h"
#include "image/draw.h"
#include "image/imgfx.h"
#include "image/pnm.h"

using namespace std::chrono_literals;

namespace {

constexpr int32_t SIZE = 256, CENTRE = 128;
constexpr size_t FRAME_BYTES = SIZE * SIZE * 3;

uint32_t rainbow(int64_t n) { return RAINBOW_TABLE[static_cast<size_t>(n % RAINBOW_SIZE)]; }

// The start-up picture for hue step s, drawn here from its description.
std::vector<uint32_t> candidate(int32_t s)
{
    Image* image = img_new();
    img_resize(image, SIZE, SIZE);
    for (int32_t i = 0; i < 256; i++) {
        const int64_t h = int64_t{i} * s;
        const uint32_t q0 = rainbow(h), q1 = rainbow(h + 384), q2 = rainbow(h + 768), q3 = rainbow(h + 1152);
        imgfx_gradient_line(image, CENTRE - i, CENTRE, q0, CENTRE, CENTRE - i, q1);
        imgfx_gradient_line(image, CENTRE, CENTRE - i, q1, CENTRE + i, CENTRE, q2);
        imgfx_gradient_line(image, CENTRE + i, CENTRE, q2, CENTRE, CENTRE + i, q3);
        imgfx_gradient_line(image, CENTRE, CENTRE + i, q3, CENTRE - i, CENTRE, q0);
    }
    for (int32_t j = 0; j < 64; j++) img_fill_circle(image, CENTRE, CENTRE, 64 - j, rainbow(4 * j));
    Image* logo = img_from_pnm(asset_splash_logo.data, asset_splash_logo.size);
    if (logo) {
        imgfx_invert(logo);
        imgfx_blit_add(logo, image, 0, 0, (SIZE - logo->width) / 2, (SIZE - logo->height) / 2, logo->width, logo->height);
        img_destroy(&logo);
    }
    std::vector<uint32_t> pixels(image->pixels, image->pixels + SIZE * SIZE);
    img_destroy(&image);
    return pixels;
}

// The pixels of a captured frame once it is completely written.
std::vector<uint32_t> frame_pixels(const std::string& path)
{
    const std::string text = e2e::read_file(path);
    if (text.size() < FRAME_BYTES) return {};
    const size_t start = text.size() - FRAME_BYTES;
    std::vector<uint32_t> pixels(SIZE * SIZE);
    for (size_t i = 0; i < pixels.size(); i++) {
        const auto byte = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(text[start + 3 * i + k])); };
        pixels[i] = byte(0) << 16 | byte(1) << 8 | byte(2);
    }
    return pixels;
}

uint32_t at(const std::vector<uint32_t>& pixels, int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * SIZE + x)]; }

}  // namespace

TEST(Splash, FirstFrameIsTheStartUpPictureAndTheWindowShowsIt)
{
    e2e::Xvfb server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    e2e::Demo demo(server.name(), {"--capture"});
    const Window window = e2e::find_window(server.connection(), "QUONVIEW", 20s);
    ASSERT_NE(window, 0u) << demo.stderr_text();
    ASSERT_TRUE(e2e::wait_viewable(server.connection(), window, 10s));

    const std::string first = demo.workdir() + "/frame-00001.ppm";
    const std::string second = demo.workdir() + "/frame-00002.ppm";
    std::vector<uint32_t> frame;
    for (auto deadline = std::chrono::steady_clock::now() + 30s; frame.empty() && std::chrono::steady_clock::now() < deadline;) {
        if (std::filesystem::exists(first)) frame = frame_pixels(first);
        if (frame.empty()) std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(frame.empty()) << "no complete frame-00001.ppm; stderr: " << demo.stderr_text();
    // The capture file can be written before the server has drawn the
    // picture, so the window is polled while the start-up picture is up.
    std::vector<uint32_t> window_now;
    bool first_throughout = false;
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;) {
        const bool before = !std::filesystem::exists(second);
        window_now = e2e::window_pixels(server.connection(), window, SIZE, SIZE);
        first_throughout = before && !std::filesystem::exists(second);
        if (!first_throughout || window_now == frame) break;
        std::this_thread::sleep_for(5ms);
    }
    RecordProperty("window_read_during_start_up", first_throughout ? "yes" : "no");

    // Points the picture fixes whatever the step: the discs above the logo.
    EXPECT_EQ(at(frame, CENTRE, CENTRE - 64), 0xFF0000u);   // the outer disc, red
    EXPECT_EQ(at(frame, CENTRE, CENTRE - 58), rainbow(4 * 6));
    EXPECT_EQ(at(frame, CENTRE, CENTRE + 63), rainbow(4 * 1));

    // The step: the top corners of the diamond beyond the discs show
    // RAINBOW_TABLE[i * s + 384] exactly; exactly one step fits them all.
    std::vector<int32_t> fitting;
    for (int32_t s = 1; s <= 12; s++) {
        bool fits = true;
        for (int32_t i = 65; i <= 128; i++) fits = fits && at(frame, CENTRE, CENTRE - i) == rainbow(int64_t{i} * s + 384);
        if (fits) fitting.push_back(s);
    }
    ASSERT_EQ(fitting.size(), 1u);
    const int32_t step = fitting[0];
    // libc's random() after srandom(17713), as the start-up draws it.
    srandom(17713);
    EXPECT_EQ(step, static_cast<int32_t>(random() % 12) + 1);

    const std::vector<uint32_t> expected = candidate(step);
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); i++) differing += frame[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "pixels unlike the start-up picture for step " << step;

    // The window: the same picture while the start-up still shows it.
    ASSERT_EQ(window_now.size(), frame.size());
    if (first_throughout) {
        EXPECT_TRUE(window_now == frame) << "the window differs from the captured start-up picture";
    } else {
        // The start-up was over before the window was read: the window must
        // show one of the captured frames.
        bool matched = false;
        for (int k = 1; k < 100000 && !matched; k++) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%05d.ppm", k);
            if (!std::filesystem::exists(demo.workdir() + name)) break;
            matched = frame_pixels(demo.workdir() + name) == window_now;
        }
        EXPECT_TRUE(matched) << "the window shows no captured frame";
    }
}
