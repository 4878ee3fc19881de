// The keyboard's record as the driver reads it: the program's own key codes,
// the text of the keys that type one, and a poll without a record refused.
#include "platform/xkbd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/xdpy.h"
#include "support/diag_capture.h"

TEST(Keyboard, HeadlessKeysArriveAsTheProgramsCodesWithTheirText)
{
    xdpy_use_headless(nullptr, nullptr);
    Keyboard* keyboard = xkbd_new();
    ASSERT_NE(keyboard, nullptr);
    struct Case {
        char text;   // fed as text, or 0 for a key without text
        Key key;
        const char* text_after;
    } cases[] = {
        {'b', key_of_text('b'), "b"},
        {27, Key::escape, "\x1b"},
        {'\r', Key::return_key, "\r"},
        {0, Key::up, "\r"},     // no text: the buffer keeps the last press's
        {0, Key::down, "\r"},
        {0, Key::f11, "\r"},
    };
    for (const Case& c : cases) {
        if (c.text)
            xkbd_feed(c.text);
        else
            xkbd_feed_key(c.key);
    }
    for (const Case& c : cases) {
        xkbd_poll(keyboard);
        EXPECT_EQ(keyboard->key, c.key) << static_cast<uint32_t>(c.key);
        EXPECT_STREQ(keyboard->text, c.text_after) << static_cast<uint32_t>(c.key);
    }
    keyboard->key = Key::none;
    xkbd_poll(keyboard);
    EXPECT_EQ(keyboard->key, Key::none) << "nothing fed, nothing taken";
    std::memset(keyboard->text, 0, 9);
    xdpy_use_window();
}

// A flood of keys keeps its newest eight, in order: nothing is obeyed long
// after it was pressed, and the last key pressed is among them.
TEST(Keyboard, AFloodKeepsItsNewestEightInOrder)
{
    xdpy_use_headless(nullptr, nullptr);
    Keyboard* keyboard = xkbd_new();
    ASSERT_NE(keyboard, nullptr);
    const std::string flood = "abcdefghijklmnopqrst";
    for (char ch : flood) xkbd_feed(ch);
    std::string taken;
    for (int frame = 0; frame < 30; frame++) {
        keyboard->key = Key::none;
        xkbd_poll(keyboard);
        if (keyboard->key != Key::none) taken += static_cast<char>(keyboard->key);
    }
    EXPECT_EQ(taken, flood.substr(flood.size() - 8));
    std::memset(keyboard->text, 0, 9);
    xdpy_use_window();
}

// A refusal through the module's error routine, and the program goes on.
TEST(Keyboard, APollWithoutARecordIsRefusedAndTheProgramGoesOn)
{
    DiagCapture capture(xkbd_diagnostics);
    xkbd_poll(nullptr);
    const std::string said = capture.output();
    EXPECT_NE(said.find("XKBD error"), std::string::npos) << said;
}
