// The PNG writer: what ffmpeg decodes from the file is the frame, and the
// names never replace a file that is there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "e2e/harness.h"
#include "media/ffmpeg_tools.h"
#include "media/screenshot.h"

namespace {

// Gives each test its own temporary folder and a small picture in memory. TearDown also runs when
// SetUp skips or fails part way, so dir may still be empty there and is checked before the
// removal.
class Screenshots : public testing::Test {
protected:
    void SetUp() override
    {
        if (!screenshot_built_in()) GTEST_SKIP() << "this build has no libpng";
        ASSERT_EQ(ffmpeg_tools::check_tools(), "");
        dir = e2e::make_temp_dir();
        image = img_new();
        img_resize(image, 37, 21);   // odd sizes: no row padding hides a fault
        // The multiplier is odd, so no two of the 37 * 21 = 777 pixels share a colour, and a
        // swapped or shifted pixel shows. Pixel 1 is 0x9E3779B1 cut to 0x3779B1; the top byte
        // stays 0 to match what decode_frames() returns.
        for (size_t i = 0; i < img_pixel_count(image); i++)
            image->pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    }
    void TearDown() override
    {
        img_destroy(&image);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
    Image* image = nullptr;
};

TEST_F(Screenshots, ThePngHoldsEveryPixel)
{
    const std::string path = dir + "/a.png";
    ASSERT_TRUE(screenshot_write_png(image, path.c_str()));
    EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "width"), "37");
    EXPECT_EQ(ffmpeg_tools::probe(path, "v:0", "height"), "21");
    const std::vector<uint32_t> back = ffmpeg_tools::decode_frames(path);
    // Comparing whole vectors also checks the number of pixels, so an extra or missing row fails
    // too.
    EXPECT_TRUE(back == std::vector<uint32_t>(image->pixels, image->pixels + img_pixel_count(image)));
}

TEST_F(Screenshots, NamesCountUpPastFilesThatAreThere)
{
    // screenshot_take() is given no folder and writes to the working directory, which belongs to
    // the whole process. The test moves into dir and must move back before it ends.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::fclose(std::fopen("quon-00001.png", "w"));   // someone's earlier screenshot
    char first[32] = {}, second[32] = {};
    // The results are held in variables and asserted only after the old directory is restored: a
    // failing ASSERT returns at once and would leave later tests in a folder that TearDown
    // removes.
    const bool took_first = screenshot_take(image, first, sizeof first);
    const bool took_second = screenshot_take(image, second, sizeof second);
    const uintmax_t kept = std::filesystem::file_size("quon-00001.png");
    std::filesystem::current_path(before);
    ASSERT_TRUE(took_first && took_second);
    // The file was created empty, so any picture written over it would give it a size above 0.
    EXPECT_EQ(kept, 0u) << "an existing file was replaced";
    EXPECT_STRNE(first, "quon-00001.png");
    EXPECT_STRNE(first, second);
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + first));
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + second));
}

TEST_F(Screenshots, AFolderThatCannotBeWrittenSaysSoAndLeavesNothing)
{
    // The parent folder is never created, so the file cannot be opened for writing.
    const std::string path = dir + "/missing/a.png";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(screenshot_write_png(image, path.c_str()));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot write '" + path + "'"), std::string::npos) << said;
}

}  // namespace

namespace {

// The key pressed again and again where nothing can be written: the
// system's reason once, again only when it changes, and again after a
// screenshot that worked.
TEST_F(Screenshots, AFailingKeySaysTheReasonOnceAndAgainWhenItChanges)
{
    const std::filesystem::path before = std::filesystem::current_path();
    char name[32] = {};
    // Tries several screenshots in one folder and returns whether any worked, with all they
    // printed. The name of the last try stays in the shared buffer, and the expected messages
    // below are built from it.
    auto take_in = [&](const std::string& folder, int times) {
        std::filesystem::current_path(folder);
        testing::internal::CaptureStderr();
        bool any = false;
        // Unlike ||, |= does not stop at the first success, so every try is made.
        for (int i = 0; i < times; i++) any |= screenshot_take(image, name, sizeof name);
        std::string said = testing::internal::GetCapturedStderr();
        std::filesystem::current_path(before);
        return std::make_pair(any, said);
    };
    // sysfs refuses new files even to root; /proc has no such name at all.
    const auto [sys_took, sys_said] = take_in("/sys", 3);
    EXPECT_FALSE(sys_took);
    // Three failed tries, yet the whole text must equal a single line.
    EXPECT_EQ(sys_said, std::string("quondemo: cannot write '") + name + "': Permission denied\n");
    // The last reason is remembered between calls, so the steps of this test depend on their
    // order: this one expects silence because the step before already gave the reason.
    const auto [again_took, again_said] = take_in("/sys", 2);
    EXPECT_EQ(again_said, "") << "the same reason said twice";
    const auto [proc_took, proc_said] = take_in("/proc", 2);
    EXPECT_EQ(proc_said, std::string("quondemo: cannot write '") + name + "': No such file or directory\n");
    // A success in a writable folder comes between two failures with the same reason. Without it
    // the last step would have to stay silent, as the second round in /sys does.
    const auto [dir_took, dir_said] = take_in(dir, 1);
    EXPECT_TRUE(dir_took);
    EXPECT_EQ(dir_said, "");
    const auto [later_took, later_said] = take_in("/proc", 1);
    EXPECT_EQ(later_said, std::string("quondemo: cannot write '") + name + "': No such file or directory\n");
    (void)again_took;
    (void)proc_took;
    (void)later_took;
}

}  // namespace
