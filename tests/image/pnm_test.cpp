/*
 * Checks reading PNM pictures from memory and from files, writing them as P6, and rendering them
 * as text. The two readers get tests of their own because they split numbers, comments and P1
 * digits differently. Expected pixels come from three sources: values written out by hand,
 * plain-text fixtures read by a small separate parser, and the output of netpbm and ImageMagick.
 * Tests that write a picture use a temporary path and remove the file afterwards.
 */
#include "image/pnm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image/image_support.h"
#include "support/diag_capture.h"
#include "support/files.h"

using namespace std::string_literals;

namespace {

using Bytes = std::vector<unsigned char>;

// Takes a std::string so that data may contain zero bytes. Literals with such bytes need the s
// suffix; as a plain char pointer they would end at the first zero.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A header followed by n copies of one raster byte.
Bytes with_raster(const std::string& header, size_t n, unsigned char value)
{
    Bytes data = bytes(header);
    data.insert(data.end(), n, value);
    return data;
}

// Decodes from a heap block of exactly the data's size, so that the address
// sanitizer sees any read past the end.
ImagePtr decode(const Bytes& data)
{
    // An empty input still gets a block of one byte, because malloc(0) may return null and the
    // decoder would then see a null pointer instead of empty data.
    unsigned char* block = static_cast<unsigned char*>(std::malloc(data.size() ? data.size() : 1));
    std::copy(data.begin(), data.end(), block);
    ImagePtr image(img_from_pnm(block, data.size()));
    // Freed before the image is looked at, so the image must have its own copy of the pixels.
    std::free(block);
    return image;
}

ImagePtr load(const Bytes& data, const std::string& name = "load.pnm")
{
    const std::string path = temp_path(name);
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the reader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    ImagePtr image(img_load_pnm(path.c_str()));
    std::remove(path.c_str());
    return image;
}

std::vector<uint32_t> pixels(const Image* image)
{
    return std::vector<uint32_t>(image->pixels, image->pixels + img_pixel_count(image));
}

struct Good {
    const char* name;
    Bytes data;
    int32_t width, height;
    std::vector<uint32_t> pixels;
};

}  // namespace

TEST(PnmFromMemory, DecodesEveryFormatByItsHeaderRules)
{
    // Exactly one byte ends the header of a binary format, so a second space is already raster
    // data, 0x20. A P4 row is padded to whole bytes: ten pixels take two, and 0xFF 0xC0 is ten set
    // bits, which read as white. The maximum value never scales samples: with a maximum of 9 a 1
    // stays 0x01. Text samples above 255 are clamped, so 300 becomes 0xFF.
    const Good cases[] = {
        {"P5 with a comment line", bytes("P5\n# made by hand\n2 1\n255\n\x00\x80"s), 2, 1, {0x000000, 0x808080}},
        {"P6 on one line", bytes("P6 1 1 255 \x12\x34\x56"), 1, 1, {0x123456}},
        {"a second space is red", bytes("P6 1 1 255  \x12\x34"), 1, 1, {0x201234}},
        {"P2 comment between the sizes", bytes("P2 2 # note\n1 255\n7 300"), 2, 1, {0x070707, 0xFFFFFF}},
        {"comment right after a digit", bytes("P2 2#c\n1 9\n1 2"), 2, 1, {0x010101, 0x020202}},
        {"P4 with filler bits", Bytes{'P', '4', ' ', '1', '0', ' ', '2', '\n', 0xFF, 0xC0, 0x80, 0x00}, 10, 2,
         {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
          0xFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"P1 digits without spaces", bytes("P1\n3 1\n101"), 3, 1, {0xFFFFFF, 0, 0xFFFFFF}},
        {"P1 any other digit is white", bytes("P1 3 1 x7 0 9"), 3, 1, {0xFFFFFF, 0, 0xFFFFFF}},
        {"P3 clamps each sample", bytes("P3 2 1 65535 1 2 3 256 65535 0"), 2, 1, {0x010203, 0xFFFF00}},
        {"numbers before the magic", bytes("2 1 255 P5 \x10\x20"), 2, 1, {0x101010, 0x202020}},
        {"a non-digit reads as 0", bytes("P5 2 1 x?A"), 2, 1, {0x3F3F3F, 0x414141}},
        {"garbage before the magic is passed over", bytes("1 1 9 z P5 \x05"), 1, 1, {0x050505}},
        {"P5 maximum value 255 is not scaling", bytes("P5 1 1 15 \xFF"), 1, 1, {0xFFFFFF}},
    };
    for (const Good& c : cases) {
        ImagePtr image = decode(c.data);
        // Ends the test at the first null image, since the checks below read through the pointer.
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        EXPECT_EQ(pixels(image.get()), c.pixels) << c.name;
    }
}

TEST(PnmFromMemory, RefusesBadOrTruncatedDataWithoutReadingPastIt)
{
    struct Bad {
        const char* name;
        Bytes data;
    };
    // The data is often long enough to leave one reason for refusal. 4294967297 is 2^32 + 1, which
    // cut to 32 bits would be 1, so a reader that wrapped would take the single byte as a valid 1
    // by 1 picture. The wide binary samples are complete too and fail on their maximum value
    // alone, while a P3 text picture with maximum 65535 is accepted. The truncated P4 needs two
    // bytes for each 9-pixel row, four in all, and has three.
    const Bad cases[] = {
        {"empty", {}},
        {"magic P7", bytes("P7 1 1 255 \x01")},
        {"magic P0", bytes("P0 1 1 255 \x01")},
        {"P as the last byte", bytes("P")},
        {"header never completes", bytes("P5 2 1")},
        {"no byte after the header", bytes("P5 2 1 255")},
        {"comment without a line feed", bytes("P5 2 1 # no end")},
        {"width 0", bytes("P5 0 1 255 \x01")},
        {"height 0", bytes("P6 1 0 255 \x01\x02\x03")},
        {"non-digit width", bytes("P5 x 1 255 \x01")},
        {"truncated P4", Bytes{'P', '4', ' ', '9', ' ', '2', ' ', 0xFF, 0xFF, 0xFF}},
        {"truncated P5", bytes("P5 3 1 255 \x01\x02")},
        {"truncated P6", bytes("P6 2 1 255 \x01\x02\x03\x04\x05")},
        {"P1 short of digits", bytes("P1 3 2 1 0 1 1 0")},
        {"P2 short of numbers", bytes("P2 2 2 255 1 2 3 ")},
        {"P3 short of a sample", bytes("P3 1 1 255 1 2")},
        {"side over the limit", with_raster("P5 16385 1 255 ", 16385, 1)},
        {"pixel count over the limit", with_raster("P4 16384 4097 ", 1024, 0)},
        {"width beyond 32 bits", bytes("P5 99999999999999999999 1 255 \x01")},
        {"height that would overflow", bytes("P4 4294967297 4294967297 \x01")},
        {"P5 two-byte samples", bytes("P5 1 1 256 \x01\x02")},
        {"P6 two-byte samples", bytes("P6 1 1 65535 \x01\x02\x03\x04\x05\x06")},
        {"only garbage", bytes("abc")},
    };
    for (const Bad& c : cases) EXPECT_EQ(decode(c.data), nullptr) << c.name;
    // Opened after the loop, so the text checked below belongs to the null pointer alone.
    DiagCapture img(img_diagnostics);
    EXPECT_EQ(img_from_pnm(nullptr, 10), nullptr);
    EXPECT_EQ(img.output(), "IMG error\n");
}

TEST(PnmFromMemory, TheLimitsThemselvesAreAccepted)
{
    Bytes side = with_raster("P5 16384 1 255 ", 16384, 7);
    ImagePtr wide = decode(side);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width, PNM_MAX_SIDE);
    // A row of 16384 one-bit pixels takes 2048 bytes. Each byte 0x80 sets the first of its eight
    // pixels, so pixel 8, the start of the second byte, is white and pixel 9 is black.
    Bytes big = with_raster("P4 16384 4096 ", 2048 * 4096, 0x80);
    ImagePtr largest = decode(big);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(img_pixel_count(largest.get()), static_cast<size_t>(PNM_MAX_PIXELS));
    EXPECT_EQ(largest->pixels[8], 0xFFFFFFu);
    EXPECT_EQ(largest->pixels[9], 0u);
}

// The byte that ends a number is gone once the number is read, unlike in the memory reader. That
// is why a # directly after a digit does not open a comment here, while one after a space does.
TEST(PnmFromFile, ConsumesTheByteEndingANumberAndReadsWholeP1Numbers)
{
    ImagePtr p5 = load(bytes("P5\n# made by hand\n2 1\n255\n\x00\x80"s));
    ASSERT_NE(p5, nullptr);
    EXPECT_EQ(pixels(p5.get()), (std::vector<uint32_t>{0, 0x808080}));

    // A comment straight after a digit is not one in a file: its text reads
    // as a 0 height.
    EXPECT_NE(decode(bytes("P2 2#c\n1 9\n1 2")), nullptr);
    EXPECT_EQ(load(bytes("P2 2#c\n1 9\n1 2")), nullptr);
    ImagePtr spaced = load(bytes("P2 2 #c\n1 9\n1 2"));
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(pixels(spaced.get()), (std::vector<uint32_t>{0x010101, 0x020202}));

    // 20 is one pixel here, and any number other than 0 is white.
    ImagePtr p1 = load(bytes("P1 3 1\n1 0 20"));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(pixels(p1.get()), (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF}));
    EXPECT_EQ(load(bytes("P1 3 1\n101")), nullptr);   // one number, two pixels short

    ImagePtr p6 = load(bytes("P6 1 1 255 \x12\x34\x56"));
    ASSERT_NE(p6, nullptr);
    EXPECT_EQ(p6->pixels[0], 0x123456u);
    // Two P6 pixels need six raster bytes and the file has three.
    EXPECT_EQ(load(bytes("P6 2 1 255 \x12\x34\x56")), nullptr);
    EXPECT_EQ(load(bytes("P5 1 1 # open")), nullptr);

    // The refusals above are outside this capture, so the two lines expected are for the null path
    // and the file that cannot be opened.
    DiagCapture img(img_diagnostics);
    EXPECT_EQ(img_load_pnm(nullptr), nullptr);
    EXPECT_EQ(img_load_pnm(temp_path("does-not-exist").c_str()), nullptr);
    EXPECT_EQ(img.output(), "IMG error\nIMG error\n");
}

// ---------------------------------------------------------------------------
// Pictures made by netpbm (tools/make_pnm_fixtures.sh), against the plain
// text the same tools print for them.

namespace {

std::string fixture_path(const std::string& name) { return std::string(QUON_SOURCE_DIR) + "/tests/fixtures/pnm/" + name; }

// A file that cannot be opened gives an empty vector, which the decoder then refuses.
Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterator passes on each byte, including white space that formatted reading
    // would skip. The empty braces are its end-of-stream value.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads a plain PNM written by pnmtoplainpnm (no comments): the tool's own
// statement of the pixels, with a PBM 1 taken as white as this decoder does.
std::vector<uint32_t> plain_pixels(const std::string& path, int32_t& width, int32_t& height)
{
    std::ifstream in(path);
    std::string magic;
    // Read only to get past it, as the decoder does not scale by it either. A P1 header has no
    // such number.
    int64_t maxval = 1;
    in >> magic >> width >> height;
    if (magic != "P1") in >> maxval;
    std::vector<uint32_t> out;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Matches the decoder, which limits samples to 255 instead of scaling them.
    auto clamp = [](int64_t v) { return static_cast<uint32_t>(std::min<int64_t>(v, 255)); };
    while (out.size() < n) {
        if (magic == "P1") {
            // Reading a char skips white space and takes a single digit, so packed digits and
            // spaced ones both work.
            char c;
            in >> c;
            out.push_back(c == '1' ? 0xFFFFFF : 0);
        } else if (magic == "P2") {
            int64_t g;
            in >> g;
            out.push_back(clamp(g) * 0x010101u);
        } else {
            int64_t r, g, b;
            in >> r >> g >> b;
            out.push_back(clamp(r) << 16 | clamp(g) << 8 | clamp(b));
        }
        if (!in) break;
    }
    return out;
}

}  // namespace

TEST(PnmFixtures, DecodedPixelsEqualWhatNetpbmSaysTheyHold)
{
    // The first name is decoded and the second states the expected pixels. Pairs that name a plain
    // file twice put the decoder's text formats against the separate parser above.
    const char* pairs[][2] = {
        {"gray11x3.pbm", "gray11x3.plain.pbm"},         {"text13x9.pbm", "text13x9.plain.pbm"},
        {"ramp7x3.pgm", "ramp7x3.plain.pgm"},           {"gingham9x4.ppm", "gingham9x4.plain.ppm"},
        {"madras5x6.ppm", "madras5x6.plain.ppm"},       {"gray11x3.plain.pbm", "gray11x3.plain.pbm"},
        {"ramp7x3.plain.pgm", "ramp7x3.plain.pgm"},     {"madras5x6.plain.ppm", "madras5x6.plain.ppm"},
        {"deep6x2.plain.pgm", "deep6x2.plain.pgm"},
    };
    for (const auto& pair : pairs) {
        // Both stay 0 if the plain file cannot be opened, and no decoded image can match that,
        // because the readers refuse a side of 0.
        int32_t width = 0, height = 0;
        const std::vector<uint32_t> expected = plain_pixels(fixture_path(pair[1]), width, height);
        ASSERT_EQ(expected.size(), static_cast<size_t>(width) * static_cast<size_t>(height)) << pair[1];
        ImagePtr from_memory = decode(read_bytes(fixture_path(pair[0])));
        ImagePtr from_file(img_load_pnm(fixture_path(pair[0]).c_str()));
        if (std::string(pair[0]) == "gray11x3.plain.pbm") {
            // netpbm writes plain PBM digits without spaces; the file reader
            // takes a P1 pixel as a whole number, so the row is one pixel.
            EXPECT_EQ(from_file, nullptr);
            // Takes the place of the refused image so that the loop below can treat both pointers
            // alike.
            from_file = decode(read_bytes(fixture_path(pair[0])));
        }
        // Goes through pointers because an ImagePtr cannot be copied into the list.
        for (const ImagePtr* image : {&from_memory, &from_file}) {
            ASSERT_NE(*image, nullptr) << pair[0];
            EXPECT_EQ((*image)->width, width) << pair[0];
            EXPECT_EQ((*image)->height, height) << pair[0];
            EXPECT_EQ(pixels(image->get()), expected) << pair[0];
        }
    }
}

// ---------------------------------------------------------------------------

TEST(PnmSave, WritesTheHeaderAndThreeBytesPerPixel)
{
    ImagePtr image = sized_image(2, 1);
    image->pixels[0] = 0x7FFF0000;   // the top byte is not written
    image->pixels[1] = 0x00FF80;
    const std::string path = temp_path("save.ppm");
    ASSERT_EQ(img_save_ppm(image.get(), path.c_str()), 1);
    const Bytes written = read_bytes(path);
    // Removed before the text is checked, so a failed assertion below leaves no file behind.
    std::remove(path.c_str());
    const std::string text(written.begin(), written.end());
    ASSERT_EQ(text.substr(0, 3), "P6\n");
    // The search starts after the magic line. The wording of the comment is left open; only its
    // first two characters and its length are fixed.
    const size_t comment_end = text.find('\n', 3);
    EXPECT_EQ(text.substr(3, 2), "# ");
    EXPECT_EQ(comment_end - 3, 15u);
    // Compares the whole rest of the file, so surplus bytes after the last pixel would fail as
    // well. The s suffix keeps the zero bytes in the expected text.
    EXPECT_EQ(text.substr(comment_end + 1), "2 1\n255\n\xFF\x00\x00\x00\xFF\x80"s);
}

TEST(PnmSave, RefusesEmptyImagesAndUnwritablePaths)
{
    ImagePtr empty = sized_image(0, 0);
    const std::string path = temp_path("empty.ppm");
    // Clears away a file from an earlier run, which would otherwise make the check for a missing
    // file fail.
    std::remove(path.c_str());
    DiagCapture img(img_diagnostics);
    EXPECT_EQ(img_save_ppm(empty.get(), path.c_str()), 0);
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left here.
    EXPECT_FALSE(std::ifstream(path).good());
    ImagePtr image = sized_image(1, 1);
    EXPECT_EQ(img_save_ppm(image.get(), "/nonexistent-dir/x.ppm"), 0);
    EXPECT_EQ(img_save_ppm(nullptr, path.c_str()), 0);
    EXPECT_EQ(img_save_ppm(image.get(), nullptr), 0);
    EXPECT_EQ(img.output(), "IMG error\nIMG error\nIMG error\nIMG error\n");
}

namespace {

// Returns what the command prints, or an empty string if it cannot be started or ends with a
// non-zero status, so partial output of a failed tool is never compared.
std::string run_tool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
        // Comes after reading to the end of the output: closing the pipe earlier could stop the
        // command while it is still writing.
        if (pclose(pipe) != 0) return "";
    }
    return out;
}

// Asks the shell, whose status is 0 when it can resolve the name. The name goes into the command
// unquoted, so it has to be a plain word.
bool have_tool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// A `convert` is taken for ImageMagick's only when its version line says so:
// other programs go by that name too.
bool have_imagemagick() { return run_tool("convert -version 2>/dev/null").find("ImageMagick") != std::string::npos; }

}  // namespace

TEST(PnmSave, OtherToolsReadTheFile)
{
    // Both are among the test packages; a missing one is a fault of the machine.
    ASSERT_TRUE(have_tool("pnmtoplainpnm")) << "netpbm's pnmtoplainpnm is not installed";
    ASSERT_TRUE(have_imagemagick()) << "`convert -version` does not name ImageMagick";
    ImagePtr image = random_image(5, 3, 21);
    const std::string path = temp_path("tools.ppm");
    ASSERT_EQ(img_save_ppm(image.get(), path.c_str()), 1);
    // Every sample is followed by one space, the last one included, just as the words helper below
    // writes them. The masks drop the random top bytes, which the file does not hold.
    std::ostringstream expected;
    for (size_t i = 0; i < img_pixel_count(image.get()); i++) {
        const uint32_t p = image->pixels[i];
        expected << ((p >> 16) & 0xFF) << ' ' << ((p >> 8) & 0xFF) << ' ' << (p & 0xFF) << ' ';
    }
    // The words of a plain PNM after its first `skip`, comment lines left out
    // (ImageMagick carries the file's comment over).
    auto words = [](const std::string& text, size_t skip) {
        std::istringstream lines(text);
        std::string line, out;
        // Counts across lines, so the skipped header words may be spread over several lines or
        // share one. Joining with single spaces removes differences in line breaks and padding
        // between the tools.
        size_t i = 0;
        while (std::getline(lines, line)) {
            if (!line.empty() && line[0] == '#') continue;
            std::istringstream in(line);
            for (std::string word; in >> word; i++)
                if (i >= skip) out += word + ' ';
        }
        return out;
    };
    const std::string netpbm = run_tool("pnmtoplainpnm '" + path + "'");
    EXPECT_EQ(words(netpbm, 4), expected.str()) << netpbm;   // P3 5 3 255, then the samples
    // Without compression ImageMagick writes the samples as decimal text, and ppm:- sends them to
    // standard output.
    const std::string magick = run_tool("convert '" + path + "' -compress none ppm:-");
    EXPECT_EQ(words(magick, 4), expected.str()) << magick;
    ImagePtr back(img_load_pnm(path.c_str()));
    // Has to wait until both tools and the reader are done with the file.
    std::remove(path.c_str());
    ASSERT_NE(back, nullptr);
    // The top bytes of the random words are lost in the file and come back as 0.
    for (size_t i = 0; i < img_pixel_count(image.get()); i++) EXPECT_EQ(back->pixels[i], image->pixels[i] & 0xFFFFFF);
}

TEST(PnmText, RendersSixPixelsALine)
{
    struct Case {
        int32_t width, height;
        const char* expected;
    };
    // The fill 0xFF0A0B0C prints as 10, 11 and 12, each padded to three columns, and its top byte
    // does not appear. Lines break after six pixels whatever the width: 7 by 1 spills one pixel
    // onto a second line, while the two rows of 3 by 2 share one. An empty image has no header at
    // all.
    const Case cases[] = {
        {1, 1, "IMG{\nP3\n1 1\n255\n 10  11  12\n}\n"},
        {7, 1,
         "IMG{\nP3\n7 1\n255\n"
         " 10  11  12  10  11  12  10  11  12  10  11  12  10  11  12  10  11  12\n"
         " 10  11  12\n}\n"},
        {3, 2, "IMG{\nP3\n3 2\n255\n 10  11  12  10  11  12  10  11  12  10  11  12  10  11  12  10  11  12\n}\n"},
        {0, 0, "IMG{}"},
    };
    for (const Case& c : cases) {
        ImagePtr image = sized_image(c.width, c.height, 0xFF0A0B0C);
        char* text = img_to_text(image.get());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.expected) << c.width << "x" << c.height;
        // The text comes from malloc and belongs to the caller.
        std::free(text);
    }
    ImagePtr wide = sized_image(2, 1);
    // Three-digit samples fill their columns, so a single space parts them. The second pixel keeps
    // its initial 0 and shows the padding of one-digit samples.
    wide->pixels[0] = 0xFF00FF;
    char* text = img_to_text(wide.get());
    EXPECT_STREQ(text, "IMG{\nP3\n2 1\n255\n255   0 255   0   0   0\n}\n");
    std::free(text);
    DiagCapture img(img_diagnostics);
    EXPECT_EQ(img_to_text(nullptr), nullptr);
    EXPECT_EQ(img.output(), "IMG error\n");
}
