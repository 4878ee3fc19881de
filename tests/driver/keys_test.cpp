#include "driver/keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/help_overlay.h"

namespace {

using KeyLine = std::pair<std::string, std::string>;   // name, does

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
        if (line.rfind("## ", 0) == 0) {
            in_section = line == "## Keys";
            continue;
        }
        if (!in_section || line.rfind("|", 0) != 0) continue;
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
    help_overlay_on = false;
    const KeyCommand* h = keys_find(key_of_text('h'));
    ASSERT_NE(h, nullptr);
    h->act();
    EXPECT_TRUE(help_overlay_on);
    h->act();
    EXPECT_FALSE(help_overlay_on);
    help_overlay_on = was;
}
