/*
 * Checks the table of key commands against the README, the help overlay's width and the bytes that
 * must stay bound or free, then the effect of the help and volume keys. The volume test records
 * the device's blocks three times from a fresh start: a probe without keys finds suitable frames,
 * then a run without keys and one with them are compared sample by sample. A small model of level
 * and mute, replayed from the same key string, says what each sample must be.
 */
#include "driver/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/xsnd.h"
#include "driver/demo.h"
#include "driver/help_overlay.h"
#include "driver/window_marks.h"
#include "platform/xkbd.h"
#include "support/files.h"
#include "support/headless.h"

namespace {

using KeyLine = std::pair<std::string, std::string>;   // name, does

// Drops the backticks first and then the spaces at both ends, so " `h` " becomes "h". Text of
// spaces alone gives an empty string, since there is no first character to cut from.
std::string trimmed(std::string s)
{
    std::string out;
    for (char c : s)
        if (c != '`') out += c;
    const size_t begin = out.find_first_not_of(' ');
    const size_t end = out.find_last_not_of(' ');
    return begin == std::string::npos ? "" : out.substr(begin, end - begin + 1);
}

// The rows of the table under "## Keys" in the README.
std::vector<KeyLine> readme_keys()
{
    std::ifstream in(std::string(QUON_SOURCE_DIR) + "/README.md");
    std::vector<KeyLine> rows;
    std::string line;
    bool in_section = false;
    while (std::getline(in, line)) {
        // Another heading of the same depth ends the section, while one with "### " doesn't match
        // and stays inside it.
        if (line.rfind("## ", 0) == 0) {
            in_section = line == "## Keys";
            continue;
        }
        if (!in_section || line.rfind("|", 0) != 0) continue;
        // The name ends at the second bar and the text at the last one, so a bar within the text
        // is kept. For "| `h` | help |" these are at 6 and 13; a line with fewer than three bars
        // is skipped.
        const size_t middle = line.find('|', 1);
        const size_t end = line.rfind('|');
        if (middle == std::string::npos || end <= middle) continue;
        KeyLine row{trimmed(line.substr(1, middle - 1)), trimmed(line.substr(middle + 1, end - middle - 1))};
        if (row.first == "key" || row.first.find("---") != std::string::npos) continue;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(KeyTable, TheReadmeTableIsTheKeyTable)
{
    std::vector<KeyLine> table;
    for (size_t i = 0; i < KEY_COMMAND_COUNT; i++) table.push_back({KEY_COMMANDS[i].name, KEY_COMMANDS[i].does});
    const std::vector<KeyLine> readme = readme_keys();
    ASSERT_FALSE(readme.empty()) << "no key table under \"## Keys\" in README.md";
    EXPECT_EQ(readme, table) << "README.md's key table and KEY_COMMANDS differ: write the README's rows as "
                                "| `name` | does | in the table's order";
}

TEST(KeyTable, EveryKeyIsOneEntryThatFitsTheOverlay)
{
    std::set<Key> keys;
    std::set<std::string> names;
    const size_t width = keys_name_width();
    for (size_t i = 0; i < KEY_COMMAND_COUNT; i++) {
        const KeyCommand& c = KEY_COMMANDS[i];
        EXPECT_TRUE(keys.insert(c.key).second) << "two entries for key " << static_cast<uint32_t>(c.key);
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_NE(c.act, nullptr) << c.name;
        EXPECT_EQ(keys_find(c.key), &c) << c.name;
        // A line is the name column, one space and the text: with names up to 5 wide, a text of 20
        // takes 26 columns.
        EXPECT_LE(width + 1 + std::strlen(c.does), static_cast<size_t>(HELP_OVERLAY_COLUMNS))
            << c.name << ": \"" << c.does << "\" is too long for a line of the help overlay";
        EXPECT_LE(std::strlen(c.name), width);
    }
}

// The keys the demo has always had stay bound; the ones it leaves unused
// stay unused (the comparison is on the exact byte).
TEST(KeyTable, TheDemosKeysStayAndItsUnusedOnesStayFree)
{
    for (char key : {'\x1b', ' ', '+', '-', '0', '1', '4', '5', '6', '8', 'b', 'g', 'f', 'w', 'q', 'p', 'h'})
        EXPECT_NE(keys_find(key_of_text(key)), nullptr) << int(key);
    for (char key : {'2', '3', '7', '9', 'e', 't', 'B', 'G', 'H', 'Q', '\0'})
        EXPECT_EQ(keys_find(key_of_text(key)), nullptr) << int(key);
}

TEST(KeyTable, HTogglesTheHelpOverlay)
{
    const bool was = help_overlay_on;
    // Forced off first, so the result doesn't depend on what an earlier test left.
    help_overlay_on = false;
    const KeyCommand* h = keys_find(key_of_text('h'));
    ASSERT_NE(h, nullptr);
    h->act();
    EXPECT_TRUE(help_overlay_on);
    h->act();
    EXPECT_FALSE(help_overlay_on);
    help_overlay_on = was;
}

// [ and ] move the level a whole dB a press within --gain's range, u mutes:
// every block the device gets is the block it would have had at 0 dB, at
// the level the keys set by the frame before, rounded and held at the
// 16-bit limits as --gain does; a volume key shows the level's mark.
TEST(KeyTable, VolumeKeysSetTheLevelOfTheStreamAndMuteSilencesIt)
{
    auto blocks_of = [](const std::string& pressed, const std::string& kept) {
        return headless_in_fresh_start([&] {
            // A device that takes every block at once, as a render's does,
            // at the level a start gives it.
            xsnd_close(&sound_device);
            sound_device = xsnd_open_silent(SilentPace::at_once);
            xsnd_set_gain(0);
            xsnd_set_muted(false);
            std::ofstream out(kept, std::ios::binary);
            // Runs one frame more than there are keys, so the last key's effect is recorded too. A
            // '.' stands for a frame without a key, and an empty block is still written as a count
            // of 0, which keeps block numbers equal to frame numbers.
            for (size_t i = 0; i <= pressed.size(); i++) {
                if (i < pressed.size() && pressed[i] != '.') xkbd_feed(pressed[i]);
                headless_loop(1);
                const int32_t count = sound_device->last_block;
                out.write(reinterpret_cast<const char*>(&count), sizeof count);
                out.write(reinterpret_cast<const char*>(sound_device->block), count * 2);
            }
            const bool keyed = pressed.find_first_not_of('.') != std::string::npos;
            EXPECT_EQ(window_marks_any(), keyed) << "the last key's level is shown (for two seconds)";
        });
    };
    auto read_blocks = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::vector<int16_t>> blocks;
        int32_t count = 0;
        while (in.read(reinterpret_cast<char*>(&count), sizeof count)) {
            std::vector<int16_t> block(static_cast<size_t>(count));
            in.read(reinterpret_cast<char*>(block.data()), count * 2);
            blocks.push_back(block);
        }
        return blocks;
    };
    auto loudest = [](const std::vector<int16_t>& block) {
        int peak = 0;
        for (int16_t v : block) peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    };
    // Where the music sounds decides where the keys go: a frame that
    // sounds muted, and a loud one at +30 dB (a peak of 1100 is held at the
    // limits there), then one step down.
    constexpr size_t FRAMES = 400;
    const std::string probe_path = temp_path("probe_blocks");
    ASSERT_TRUE(blocks_of(std::string(FRAMES, '.'), probe_path));
    const auto probe = read_blocks(probe_path);
    std::remove(probe_path.c_str());
    ASSERT_EQ(probe.size(), FRAMES + 1);
    // From 0 the level goes to 3, reaches -30 after 33 of the 40 downs and +30 after 60 of the 64
    // ups; the 7 and 4 presses left over test both stops. That makes 107 keys, one a frame.
    const std::string climb = "]]]" + std::string(40, '[') + std::string(64, ']');   // ends at +30
    size_t muted_frame = 0, loud_frame = 0;
    // Starts at 2 to leave room for the key pressed a frame earlier; 0 means none was found.
    for (size_t f = 2; f + 1 < FRAMES && !muted_frame; f++)
        if (loudest(probe[f]) > 0) muted_frame = f;
    // The climb takes the 107 frames before the loud one and must begin after the second 'u'. With
    // muted_frame at 2 the search starts at 111, where the climb would fill keys 4 to 110.
    for (size_t f = muted_frame + 2 + climb.size(); f + 1 < FRAMES && !loud_frame; f++)
        if (loudest(probe[f]) >= 1100 && loudest(probe[f + 1]) > 0) loud_frame = f;
    ASSERT_GT(muted_frame, 0u) << "no music in " << FRAMES << " frames";
    ASSERT_GT(loud_frame, 0u) << "no loud frame in " << FRAMES << " frames";
    // The key taken at the close of frame i acts from frame i + 1 on.
    std::string keys(loud_frame + 2, '.');
    // The first 'u' mutes from muted_frame on and the second takes it back a frame later, so a
    // single frame is silent.
    keys[muted_frame - 1] = 'u';
    keys[muted_frame] = 'u';
    keys.replace(loud_frame - climb.size(), climb.size(), climb);
    keys[loud_frame] = '[';
    const std::string plain_path = temp_path("plain_blocks"), keyed_path = temp_path("keyed_blocks");
    ASSERT_TRUE(blocks_of(std::string(keys.size(), '.'), plain_path));
    ASSERT_TRUE(blocks_of(keys, keyed_path));
    const auto plain = read_blocks(plain_path), keyed = read_blocks(keyed_path);
    std::remove(plain_path.c_str());
    std::remove(keyed_path.c_str());
    ASSERT_EQ(plain.size(), keys.size() + 1);
    ASSERT_EQ(keyed.size(), plain.size());
    int32_t level = 0;
    bool muted = false;
    int64_t held = 0, silenced = 0, at_29 = 0;
    size_t sounding = 0;
    std::set<int32_t> levels;
    for (size_t f = 0; f < plain.size(); f++) {
        ASSERT_EQ(keyed[f].size(), plain[f].size()) << f;
        sounding += !plain[f].empty();
        levels.insert(level);
        const double factor = std::pow(10.0, level / 20.0);
        for (size_t i = 0; i < plain[f].size(); i++) {
            // Rounded and limited as a long, so nothing wraps: 1100 at +30 dB is 1100 x 31.62,
            // about 34785, and is held at 32767.
            const long want = muted ? 0 : std::clamp<long>(std::lround(plain[f][i] * factor), INT16_MIN, INT16_MAX);
            held += !muted && (want == INT16_MIN || want == INT16_MAX);
            silenced += muted && plain[f][i] != 0;
            at_29 += level == 29 && plain[f][i] != 0;
            ASSERT_EQ(keyed[f][i], want) << "frame " << f << " sample " << i << " at " << level << " dB";
        }
        // The model steps only after frame f has been compared, because the key of f acts from f +
        // 1 on; moving this up would expect each new level a frame early.
        if (f < keys.size()) {
            if (keys[f] == ']') level = std::min(level + 1, 30);
            if (keys[f] == '[') level = std::max(level - 1, -30);
            if (keys[f] == 'u') muted = !muted;
        }
    }
    // Two empty blocks compare equal, so at most one frame may be without samples.
    EXPECT_GE(sounding, plain.size() - 1) << "frames without a block test nothing";
    EXPECT_EQ(*levels.begin(), -30) << "saturates at -30";
    EXPECT_EQ(*levels.rbegin(), 30) << "saturates at +30";
    EXPECT_GT(silenced, 500) << "the muted frame had music to silence";
    EXPECT_GT(held, 0) << "+30 dB holds the loudest samples at the limits";
    EXPECT_GT(at_29, 500) << "a step down from the top is heard";
}
