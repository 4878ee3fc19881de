// The object text reader: every loose rule of the format, as tables of
// texts and the objects they give.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "support/diag_capture.h"
#include "vector/obj2d.h"

namespace {

// Lower case without prefix or padding, so black is "0"; the expected strings below rely on this
// form.
std::string hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", value);
    return buffer;
}

// "{n=NAME x,y>x,y@colour ...}" per entry, "null" for a null entry.
std::string describe(const List* objects)
{
    std::string out;
    for (int32_t i = 0; i < objects->count; i++) {
        if (i) out += ' ';
        const Obj2D* o = static_cast<const Obj2D*>(objects->items[i]);
        // A null entry is a valid parse result, produced by a closing brace with no open object.
        if (!o) {
            out += "null";
            continue;
        }
        out += '{';
        // Collected separately so that a space goes only between parts and an object without name
        // or segments reads "{}".
        std::string inner;
        if (o->name) inner += std::string("n=") + o->name;
        for (int32_t s = 0; s < o->segments->count; s++) {
            const Seg2D* seg = static_cast<const Seg2D*>(o->segments->items[s]);
            if (!inner.empty()) inner += ' ';
            inner += std::to_string(seg->a->x) + ',' + std::to_string(seg->a->y) + '>' + std::to_string(seg->b->x) +
                     ',' + std::to_string(seg->b->y) + '@' + hex(seg->a->colour);
            // The second colour is shown only when it differs, as in "@0/ff", when the text
            // changes colour between the two points.
            if (seg->b->colour != seg->a->colour) inner += '/' + hex(seg->b->colour);
        }
        out += inner + '}';
    }
    return out;
}

// Parses a text and returns its description. An empty list also gives "", so a null result is
// marked as a failure first and cannot pass as an empty one.
std::string parse(const std::string& text)
{
    List* objects = obj2d_parse_text(text.c_str());
    EXPECT_NE(objects, nullptr);
    if (!objects) return "";
    // The description has to be made before the list is freed, since it reads the names and
    // segments out of the objects.
    const std::string out = describe(objects);
    obj2d_free_list(&objects);
    return out;
}

// One row of the rule table; `what` appears in the failure message to identify the row.
struct Case {
    const char* what;
    std::string text;
    std::string expected;
};

}  // namespace

TEST(Obj2DText, Rules)
{
    // Far longer than a normal word, it must still be read as one token. Its first letter makes it
    // a segment word, whereas the long n-word in the table is not a prefix of "name" and so
    // matches nothing.
    const std::string long_s_word = "s" + std::string(300, 'x');
    // Most texts end in a newline because a token counts only once a byte follows it: "{ s 1 2 3 4
    // }" without one never closes its object and gives an empty list. The same splitting makes
    // "4}" a single word, so that object stays open too. Number rows: "hello" is h plus hex
    // digits, of which only e is valid, giving 0xe; $123456789 keeps its low 32 bits, 23456789;
    // decimals stop at 2147483647 and the minus is applied afterwards, giving -2147483647.
    const Case cases[] = {
        {"name line and one segment", "{\nname A\ns 1,2,3,4\n}\n", "{n=A 1,2>3,4@0}"},
        {"colour carries over objects, minus as its own token", "color $ff0000\n{ s 0 0 1 1 }\n{ s - 1 - 2 3 4 }\n",
         "{0,0>1,1@ff0000} {-1,-2>3,4@ff0000}"},
        {"stray closing brace gives a null entry", "{ }\n}\n", "{} null"},
        {"closing brace as the very last byte is not read", "{ s 1 2 3 4 }", ""},
        {"only the last token before the end is dropped", "{ }\n{ s 1 2 3 4 }", "{}"},
        {"second segment word while one is pending", "{ s 1 2 s 3 4 }\n", "{1,2>3,4@0}"},
        {"keyword ending its line takes the next line", "{ n\nstar\n}\n", "{n=star}"},
        {"name may begin with #", "{ name #x\n}\n", "{n=#x}"},
        {"# before the keyword comments the line out", "{ # name A\n}\n", "{}"},
        {"brace glued to the last number is part of the word", "{ s 1 2 3 4}\n", ""},
        {"colour word then $8", "c $8 { s 0 0 1 1 }\n", "{0,0>1,1@8}"},
        {"$8 without a colour word", "$8 { s 0 0 1 1 }\n", "{0,0>1,1@0}"},
        {"digits then letters, 0x, h-word", "color hello { s 12ab 0x5 1 2 }\n", "{12,0>1,2@e}"},
        {"keyword prefixes match", "{ NA foo\n}\n{ Nam bar\n}\n", "{n=foo} {n=bar}"},
        {"a longer word is no keyword", "{ names foo\n}\n", "{}"},
        {"word takes in following punctuation", "{s{ 1 2 3 4 }\n", "{1,2>3,4@0}"},
        {"separators in any mix", "{ s 3, 0, 3, 4\nsegment 8,0 8,9\ns 11,0,11,14,\n}\n", "{3,0>3,4@0 8,0>8,9@0 11,0>11,14@0}"},
        {"sign waits across objects", "{ - }\n{ s 1 2 3 4 }\n", "{} {-1,2>3,4@0}"},
        {"minus before a hex value stays pending", "c - $ff { s 1 2 3 4 }\n", "{-1,2>3,4@ff}"},
        {"$ swallows a closing brace", "{ s 1 2 3 4 $}\n}\n", "{1,2>3,4@0}"},
        {"$ swallows a comma", "c $, { s 1 2 3 4 }\n", "{1,2>3,4@0}"},
        {"$ followed by a space is 0", "c $ ff { s 1 2 3 4 }\n", "{1,2>3,4@0}"},
        {"$ with a whole word", "c $00ffffff { s 1 2 3 4 }\n", "{1,2>3,4@ffffff}"},
        {"decimals saturate, hex wraps", "c $123456789 { s 99999999999 - 99999999999 1 2 }\n",
         "{2147483647,-2147483647>1,2@23456789}"},
        {"name keeps trailing spaces", "{ name  A b  \n}\n", "{n=A b  }"},
        {"name may begin with a comma", "{ name ,x\n}\n", "{n=,x}"},
        {"a name can be a brace", "{ name }\n}\n", "{n=}}"},
        {"nested opening brace is ignored", "{ { s 1 2 3 4 } }\n", "{1,2>3,4@0} null"},
        {"header values outside objects are dropped", "name font\ntype 2D\n{ }\n", "{}"},
        {"colour changes between the two points", "{ s 1 2 c $ff 3 4 }\n", "{1,2>3,4@0/ff}"},
        {"segment outside an object is dropped", "s 1 2 3 4 { }\n", "{}"},
        {"pending segment crosses a closing brace", "{ s 1 2 } { 3 4 }\n", "{} {1,2>3,4@0}"},
        {"quote and equals are ignored", "{ = \" s = 1 \" 2 3 4 }\n", "{1,2>3,4@0}"},
        {"stray numbers are ignored", "{ 7 8 s 1 2 3 4 9 }\n", "{1,2>3,4@0}"},
        {"overlong word is one word", "{ " + long_s_word + " 1 2 3 4 }\n", "{1,2>3,4@0}"},
        {"overlong word is no keyword", "{ n" + std::string(300, 'a') + " x\n}\n", "{}"},
        {"nothing after a keyword at the end", "{ name ", ""},
    };
    // The rows share one process, and a pending minus survives from one parse to the next. A new
    // row must therefore use up any minus it contains, or the first number of the following row
    // changes sign.
    for (const Case& c : cases) EXPECT_EQ(parse(c.text), c.expected) << c.what << ": " << c.text;
}

TEST(Obj2DText, VersionAuthorAndTypeSkipSeparatorsButNameDoesNot)
{
    // Covers several rules at once: "v" is accepted as a prefix of version, TYPE matches in any
    // case and takes its value from the next line, and the separators before "1.0" and "me" are
    // skipped while the comma inside "me, you" stays. A name, by contrast, keeps a leading comma,
    // as the rule table shows.
    List* objects = obj2d_parse_text("{ v ,1.0\n author ;me, you\n TYPE\n2D\n}\n");
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->count, 1);
    const Obj2D* o = static_cast<const Obj2D*>(objects->items[0]);
    ASSERT_NE(o, nullptr);
    // No name keyword occurs in the text, so the field must stay null rather than become an empty
    // string.
    EXPECT_EQ(o->name, nullptr);
    EXPECT_STREQ(o->version, "1.0");
    EXPECT_STREQ(o->author, "me, you");
    EXPECT_STREQ(o->type, "2D");
    obj2d_free_list(&objects);
}

TEST(Obj2DText, LaterNameReplacesEarlier)
{
    List* objects = obj2d_parse_text("{ name first\n name second\n}\n");
    ASSERT_EQ(objects->count, 1);
    // The second value replaces the first and is not appended to it.
    EXPECT_STREQ(static_cast<const Obj2D*>(objects->items[0])->name, "second");
    obj2d_free_list(&objects);
}

TEST(Obj2DText, SignOutlivesTheParse)
{
    // The lone minus finds no number in its own text, so it is still pending when the call
    // returns. The next parse applies it to its first number, 5, and uses it up, so the same text
    // then reads as positive.
    EXPECT_EQ(parse("- \n"), "");
    EXPECT_EQ(parse("{ s 5 6 7 8 }\n"), "{-5,6>7,8@0}");
    EXPECT_EQ(parse("{ s 5 6 7 8 }\n"), "{5,6>7,8@0}");
}

TEST(Obj2DText, ColourStartsBlackInEveryParse)
{
    // Unlike the pending sign, the current colour does not carry over: the second parse has no
    // colour word and must give 0, not the ff set here.
    EXPECT_EQ(parse("c $ff { s 1 2 3 4 }\n"), "{1,2>3,4@ff}");
    EXPECT_EQ(parse("{ s 1 2 3 4 }\n"), "{1,2>3,4@0}");
}

TEST(Obj2DText, SegmentsKeepTheirOrderAndFarthestPoint)
{
    List* objects = obj2d_parse_text("{ s 0 0 3 4 s 0 0 1 1 s 0 0 6 0 }\n");
    const Obj2D* o = static_cast<const Obj2D*>(objects->items[0]);
    ASSERT_EQ(o->points->count, 6);
    // Squared distances of the second endpoints are 25, 2 and 36, at indices 1, 3 and 5.
    EXPECT_EQ(o->farthest, 5);   // 36 beats 25
    // The parser shares points just as obj2d_add_segment does: the entry is the endpoint itself,
    // not a copy.
    EXPECT_EQ(o->points->items[1], static_cast<const Seg2D*>(o->segments->items[0])->b);
    obj2d_free_list(&objects);
}

TEST(Obj2DText, NullTextIsRefused)
{
    DiagCapture diag(obj2d_diagnostics);
    // Null text gives a null list and one report, whereas a text without objects gives an empty
    // list.
    EXPECT_EQ(obj2d_parse_text(nullptr), nullptr);
    EXPECT_EQ(diag.output(), "OBJ2D error\n");
}
