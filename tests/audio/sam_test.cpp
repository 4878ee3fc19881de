/*
 * Checks reading, writing and parsing of sample files against bytes built by hand, so that the
 * expected layout does not depend on the writer under test. Small helpers stack up: numbers and
 * text go into chunk bodies, chunks into a RIFF file, and parse runs the parser on the result in
 * memory, without touching the disk. The writing and round-trip tests go through temporary files
 * instead, where a record needs its path set before it is written or read. A record does not own
 * its Sample, so the tests free the two separately. The malformed inputs sit in tables that pair
 * the bytes with either a refusal or the exact elements expected.
 */
#include "audio/sam.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/diag_capture.h"
#include "support/files.h"
#include "support/samples.h"

namespace {

using Bytes = std::vector<unsigned char>;

void put32(Bytes& b, uint32_t v)
{
    // Lowest byte first, as RIFF wants it: 44100 is 0xAC44 and becomes 44 AC 00 00.
    for (int k = 0; k < 4; k++) b.push_back(static_cast<unsigned char>(v >> (8 * k)));
}
void put16(Bytes& b, uint32_t v)
{
    // Bits above the sixteenth are dropped, which is what lets pcm16 pass negative numbers: -2
    // arrives as 0xFFFFFFFE and is stored as FE FF.
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
// The terminating zero is left out, as chunk names are exactly four bytes.
void put_text(Bytes& b, const char* t) { b.insert(b.end(), t, t + std::strlen(t)); }

// The defaults describe plain 16-bit mono PCM. length is not stored in the body; it is the body's
// own size, so a test can ask for a format chunk that is cut short.
struct Fmt {
    uint32_t tag = 1, channels = 1, rate = 44100, align = 2, bits = 16, length = 16;
};

// A chunk as it stands in the file; the size field may lie.
void chunk(Bytes& b, const char* id, const Bytes& body, uint32_t size, bool pad = true)
{
    put_text(b, id);
    put32(b, size);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte after an odd body is not counted in the size
    // field; pad = false leaves it out to build a broken file.
    if (pad && (body.size() & 1)) b.push_back(0);
}

Bytes fmt_body(const Fmt& f)
{
    Bytes b;
    put16(b, f.tag);
    put16(b, f.channels);
    put32(b, f.rate);
    // The byte rate, 44100 * 2 = 88200 by default.
    put32(b, f.rate * f.align);
    put16(b, f.align);
    put16(b, f.bits);
    // Cuts the body or fills it with zeros. At length 14 the two bytes holding the bits per sample
    // are lost.
    b.resize(f.length, 0);
    return b;
}

Bytes pcm16(std::initializer_list<int32_t> values)
{
    Bytes b;
    for (int32_t v : values) put16(b, static_cast<uint32_t>(v));
    return b;
}

// RIFF header with the given size field; WAVE; then the chunks.
Bytes riff(uint32_t size_field, const Bytes& chunks)
{
    Bytes b;
    put_text(b, "RIFF");
    put32(b, size_field);
    put_text(b, "WAVE");
    b.insert(b.end(), chunks.begin(), chunks.end());
    return b;
}

Bytes simple_wav(const Fmt& f, const Bytes& data, uint32_t data_size)
{
    Bytes chunks;
    chunk(chunks, "fmt ", fmt_body(f), f.length);
    chunk(chunks, "data", data, data_size);
    // The RIFF size counts everything after the size field itself, hence 4 more for the WAVE mark.
    return riff(static_cast<uint32_t>(chunks.size() + 4), chunks);
}

std::vector<int32_t> values_of(const Sample* s)
{
    // A null Sample and an empty one both give an empty list, so this alone cannot tell a refusal
    // from a valid file without elements; Parsed keeps that apart.
    return s ? std::vector<int32_t>(s->items, s->items + s->count) : std::vector<int32_t>{};
}

// Parses and gives back the elements; `refused` when the parser said no.
struct Parsed {
    bool refused;
    std::vector<int32_t> values;
};
Parsed parse(SamKind kind, const Bytes& bytes, char sign = 's', char order = 'l')
{
    // Zeroed, so no Sample, path or stream is set; only the two settings that a headerless file
    // needs from its caller are filled in.
    SampleFile file{};
    file.sign = sign;
    file.byte_order = order;
    Sample* s = sam_parse(&file, kind, bytes.data(), bytes.size());
    // The elements are copied out before the Sample is released, so the result stays valid on its
    // own.
    Parsed p{s == nullptr, values_of(s)};
    sample_free(&s);
    return p;
}

Bytes read_file(const std::string& path)
{
    Bytes b;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that can't be opened reads as empty, which then shows up as a mismatch in the
    // comparing test.
    if (!f) return b;
    // Must be an int: in a char, the byte 0xFF could not be told from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return b;
}

}  // namespace

TEST(Sam, NewAttachAndFree)
{
    SampleFile* file = sam_new();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->sample, nullptr);
    EXPECT_EQ(file->path, nullptr);
    EXPECT_EQ(file->stream, nullptr);
    EXPECT_EQ(file->position, 0);
    Sample* a = sample_of({1});
    Sample* b = sample_of({2});
    sam_attach(file, a);
    // Attaching again just replaces the pointer. The first Sample stays with the caller, who frees
    // it below.
    sam_attach(file, b);
    EXPECT_EQ(file->sample, b);
    {
        DiagCapture capture(sam_diagnostics);
        // Each call with a missing part reports one line, and the refused Sample does not displace
        // the one already attached.
        sam_attach(file, nullptr);
        sam_attach(nullptr, a);
        EXPECT_EQ(capture.output(), "SAM error.\nSAM error.\n");
    }
    EXPECT_EQ(file->sample, b);
    sam_free(&file);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(a->count + b->count, 2);   // neither Sample was released with the record
    sample_free(&a);
    sample_free(&b);
}

TEST(Sam, EndOfPlayAndSignExtension)
{
    Sample* s = sample_of({1, 2, 3});
    SampleFile file{};
    file.sample = s;
    struct {
        int32_t position;
        char mode;
        bool end;
    } ends[] = {{0, 0, false}, {2, 0, false}, {3, 0, true}, {9, 'x', true}, {3, 'l', false}, {99, 'p', false}};
    for (const auto& c : ends) {
        file.position = c.position;
        file.play_mode = c.mode;
        EXPECT_EQ(sam_at_end(&file), c.end) << c.position << " " << c.mode;
    }
    sample_free(&s);
    EXPECT_TRUE(sam_at_end(nullptr));

    struct {
        uint32_t value;
        int32_t bits, result;
    } extend[] = {{0xFF, 8, -1},         {0x7F, 8, 127},           {0x1FF, 8, -1},
                  {0x8000, 16, -32768},  {0x7FFF, 16, 32767},      {0x800000, 24, -8388608},
                  {0xFFFFFFFF, 32, -1},  {1, 1, -1},               {0x12345, 0, 0x12345}};
    for (const auto& c : extend) EXPECT_EQ(sam_sign_extend(c.value, c.bits), c.result) << c.value << " " << c.bits;
}

TEST(Sam, KindByExtension)
{
    struct {
        const char* path;
        SamKind kind;
    } cases[] = {{"a.wav", SamKind::wav}, {"A.WaV", SamKind::wav}, {"x.raw", SamKind::raw}, {"x.RAW", SamKind::raw},
                 {"s.sam", SamKind::sam}, {"s.txt", SamKind::other}, {"noext", SamKind::other},
                 {"dir.wav/file", SamKind::other}, {nullptr, SamKind::other}};
    for (const auto& c : cases) EXPECT_EQ(sam_kind_of(c.path), c.kind) << (c.path ? c.path : "null");
}

TEST(Sam, WavWriterLaysOutACanonicalHeader)
{
    const std::string path = temp_path("header.wav");
    SampleFile* file = sam_new();
    Sample* s = sample_of({1, -2, 40000});
    sam_attach(file, s);
    // The extension picks the format that sam_write produces, so the path has to be set first.
    ASSERT_EQ(sam_set_path(file, path.c_str()), 0);
    ASSERT_EQ(sam_write(file), 0);
    Bytes expected;
    Bytes chunks;
    chunk(chunks, "fmt ", fmt_body(Fmt{}), 16);
    chunk(chunks, "data", pcm16({1, -2, 32767}), 6);   // elements clamped to 16 bits
    // The chunks take 24 + 14 = 38 bytes, so the size field holds 42, which is the file's 50 bytes
    // less the first 8.
    expected = riff(4 + static_cast<uint32_t>(chunks.size()), chunks);
    EXPECT_EQ(read_file(path), expected);
    // 12 bytes of RIFF and WAVE, 24 of format chunk and 8 of data chunk header make 44; three
    // elements of two bytes follow.
    EXPECT_EQ(expected.size(), 44u + 6u);
    std::remove(path.c_str());
    sam_free(&file);
    sample_free(&s);
}

TEST(Sam, FilesRoundTripInEveryFormat)
{
    // Zeros leave the writer to its defaults. The mixed-case names check that the extension is
    // matched without regard to case when writing as well as reading.
    struct Case {
        const char* name;
        char storage, sign, order;
    } cases[] = {
        {"a.wav", 0, 0, 0},     {"b.WAV", 'B', 'u', 'b'}, {"c.raw", 0, 's', 'l'}, {"d.raw", 0, 'u', 'b'},
        {"e.sam", 'A', 0, 0},   {"f.sam", 'a', 0, 0},     {"g.sam", 'B', 0, 0},   {"h.SAM", 'b', 'u', 'b'},
    };
    for (const Case& c : cases) {
        const std::string path = temp_path(c.name);
        // The extremes of 16 bits and one value beyond each: -40000 and 40000 come back clamped to
        // -32768 and 32767.
        Sample* s = sample_of({0, 1, -1, 32767, -32768, 1234, -40000, 40000});
        SampleFile* out = sam_new();
        sam_attach(out, s);
        out->storage = c.storage;
        out->sign = c.sign;
        out->byte_order = c.order;
        sam_set_path(out, path.c_str());
        ASSERT_EQ(sam_write(out), 0) << c.name;
        SampleFile* in = sam_new();
        // A raw file has no header, so the reader must be told the same sign and byte order as the
        // writer. Storage is not passed on, since the reader has to find that out from the file.
        in->sign = c.sign;
        in->byte_order = c.order;
        sam_set_path(in, path.c_str());
        // A stale play position, to show that a successful read starts again from 0.
        in->position = 5;
        ASSERT_EQ(sam_read(in), 0) << c.name;
        EXPECT_EQ(values_of(in->sample), (std::vector<int32_t>{0, 1, -1, 32767, -32768, 1234, -32768, 32767}))
            << c.name;
        EXPECT_EQ(in->position, 0);
        EXPECT_EQ(in->stream, nullptr);
        // Keep the pointer before the record goes: sam_read made this Sample, and sam_free does
        // not release it.
        Sample* read = in->sample;
        sample_free(&read);
        sam_free(&in);
        sam_free(&out);
        sample_free(&s);
        std::remove(path.c_str());
    }
}

TEST(Sam, OwnFormatTextAndOtherExtensions)
{
    // The writer falls back to its own format for an extension it doesn't know, while the reader
    // refuses the same name. Both halves are used below.
    const std::string path = temp_path("text.dat");
    Sample* s = sample_of({5, -7});
    SampleFile* file = sam_new();
    sam_attach(file, s);
    file->storage = 'A';
    sam_set_path(file, path.c_str());
    ASSERT_EQ(sam_write(file), 0);
    const Bytes bytes = read_file(path);
    // Six header lines, then the element count, then one element per line. The spelling "chanels"
    // is part of the format, as the reader's inputs further down use it too, so correcting it
    // would break existing files.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "SAM\nASCII\nsigned\nbits 16\nlittle endian\nchanels 1\n2\n5\n-7\n");
    DiagCapture capture(sam_diagnostics);
    EXPECT_EQ(sam_read(file), -1);   // "dat" is not a kind the reader knows
    // A failed read leaves the attached Sample in place.
    EXPECT_EQ(file->sample, s);
    sam_set_path(file, (path + ".missing.wav").c_str());
    EXPECT_EQ(sam_read(file), -1);
    EXPECT_EQ(capture.output(), "SAM error.\nSAM error.\n");
    std::remove(path.c_str());
    sam_free(&file);
    sample_free(&s);
}

TEST(Sam, WavReaderStaysBoundedOnMalformedFiles)
{
    const Bytes data = pcm16({100, -200, 300});
    Bytes tiny_chunks;
    // Each of these is a bare 8-byte header, 40000 bytes in all. The reader must step past the
    // header even when the size is 0, or it would stand still.
    for (int k = 0; k < 5000; k++) chunk(tiny_chunks, "junk", {}, 0);
    chunk(tiny_chunks, "fmt ", fmt_body(Fmt{}), 16);
    chunk(tiny_chunks, "data", data, 6);
    Bytes odd_padded, odd_unpadded, data_first, riff_zero, riff_max, fmt_twice;
    chunk(odd_padded, "fmt ", fmt_body(Fmt{}), 16);
    chunk(odd_padded, "LIST", {'a', 'b', 'c'}, 3);
    chunk(odd_padded, "data", data, 6);
    chunk(odd_unpadded, "fmt ", fmt_body(Fmt{}), 16);
    // The reader skips a pad byte that isn't there, lands on the second letter of "data" and no
    // longer finds that chunk, so this file is refused.
    chunk(odd_unpadded, "LIST", {'a', 'b', 'c'}, 3, false);
    chunk(odd_unpadded, "data", data, 6);
    chunk(data_first, "data", data, 6);
    chunk(data_first, "fmt ", fmt_body(Fmt{}), 16);
    // The alignment stays 2 by default, which fits two channels of one byte each.
    Fmt stereo8;
    stereo8.channels = 2;
    stereo8.bits = 8;
    // One frame is 65535 bytes, the most the 16-bit alignment field can hold. Six bytes of data
    // are less than one frame, so the file is accepted with no elements.
    Fmt many8;
    many8.channels = 65535;
    many8.bits = 8;
    many8.align = 65535;
    // A frame would need 65535 * 2 = 131070 bytes, more than the alignment field can state, so no
    // header of this kind can be consistent.
    Fmt many16;
    many16.channels = 65535;
    Fmt deep;
    deep.bits = 24;
    deep.align = 3;
    // Takes the format by value, so each variation starts from fresh defaults and leaves its
    // source alone.
    auto with = [](Fmt f, auto change) {
        change(f);
        return f;
    };
    const Fmt short_fmt = with(Fmt{}, [](Fmt& f) { f.length = 14; });
    const Bytes plain_wav = simple_wav(Fmt{}, data, 6);
    // Drops the 12 bytes of RIFF header so the same chunks can be wrapped again with a false size
    // field.
    const Bytes plain_chunks(plain_wav.begin() + 12, plain_wav.end());
    Bytes short_fmt_chunks;
    chunk(short_fmt_chunks, "fmt ", fmt_body(short_fmt), 14);
    chunk(short_fmt_chunks, "data", data, 6);

    // Wrong sizes are tolerated where the bytes present still make sense: a data size beyond the
    // file is cut to what is there, and a trailing half element is dropped. A format that can't be
    // played is refused. 8-bit data is unsigned and scaled up, so 0x80 is 0 and 0xFF is 127 * 256;
    // 24-bit data loses its lowest byte, so 00 01 02 becomes 0x0201.
    struct Case {
        const char* what;
        Bytes bytes;
        bool refused;
        std::vector<int32_t> values;
    } cases[] = {
        {"plain", simple_wav(Fmt{}, data, 6), false, {100, -200, 300}},
        {"riff size 0", riff(0, plain_chunks), false, {100, -200, 300}},
        {"riff size max", riff(0xFFFFFFFF, plain_chunks), false, {100, -200, 300}},
        {"data longer than the file", simple_wav(Fmt{}, data, 0xFFFFFFF0u), false, {100, -200, 300}},
        {"data size odd, last byte half an element", simple_wav(Fmt{}, Bytes{1, 0, 2}, 3), false, {1}},
        {"format shorter than 16", riff(100, short_fmt_chunks), true, {}},
        {"no channels", simple_wav(with(Fmt{}, [](Fmt& f) { f.channels = 0; }), data, 6), true, {}},
        {"65535 channels of 16 bits cannot align", simple_wav(many16, data, 6), true, {}},
        {"65535 channels of 8 bits, less than a frame", simple_wav(many8, data, 6), false, {}},
        {"0 bits", simple_wav(with(Fmt{}, [](Fmt& f) { f.bits = 0; }), data, 6), true, {}},
        {"12 bits", simple_wav(with(Fmt{}, [](Fmt& f) { f.bits = 12; }), data, 6), true, {}},
        {"block alignment 0", simple_wav(with(Fmt{}, [](Fmt& f) { f.align = 0; }), data, 6), true, {}},
        {"compressed", simple_wav(with(Fmt{}, [](Fmt& f) { f.tag = 2; }), data, 6), true, {}},
        {"odd chunk with pad", riff(4 + static_cast<uint32_t>(odd_padded.size()), odd_padded), false, {100, -200, 300}},
        {"odd chunk without pad", riff(4 + static_cast<uint32_t>(odd_unpadded.size()), odd_unpadded), true, {}},
        {"data before format", riff(4 + static_cast<uint32_t>(data_first.size()), data_first), true, {}},
        {"5000 empty chunks", riff(4 + static_cast<uint32_t>(tiny_chunks.size()), tiny_chunks), false, {100, -200, 300}},
        {"stereo 8-bit: first channel", simple_wav(stereo8, Bytes{0x80, 1, 0xFF, 2, 0x00, 3}, 6), false, {0, 127 * 256, -32768}},
        {"24 bits to 16", simple_wav(deep, Bytes{0x00, 0x01, 0x02, 0xFF, 0xFF, 0xFF}, 6), false, {0x0201, -1}},
        {"only the header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, true, {}},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, true, {}},
        {"too short", Bytes{'R', 'I', 'F'}, true, {}},
        {"empty", Bytes{}, true, {}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(SamKind::wav, c.bytes);
        EXPECT_EQ(p.refused, c.refused) << c.what;
        EXPECT_EQ(p.values, c.values) << c.what;
    }
}

TEST(Sam, RawReaderTakesWholeElements)
{
    // Unsigned elements are shifted down by 32768: 0x8000 becomes 0 and 0xFFFF becomes 32767.
    struct Case {
        Bytes bytes;
        char sign, order;
        std::vector<int32_t> values;
    } cases[] = {
        {{0x01, 0x02, 0xFF, 0xFF, 0x07}, 's', 'l', {0x0201, -1}},   // odd length: the last byte is dropped
        {{0x01, 0x02, 0x80, 0x00}, 's', 'b', {0x0102, -32768}},
        {{0x00, 0x80, 0xFF, 0xFF}, 'u', 'l', {0, 32767}},
        {{0x07}, 's', 'l', {}},
        {{}, 's', 'l', {}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(SamKind::raw, c.bytes, c.sign, c.order);
        // With no header there is nothing to refuse: a single byte or no bytes at all give an
        // empty Sample, not a null one.
        EXPECT_FALSE(p.refused);
        EXPECT_EQ(p.values, c.values);
    }
}

TEST(Sam, OwnFormatReaderRefusesWhatItCannotTrust)
{
    // Stops at the first zero byte, so the binary bodies below must not contain one. The bytes are
    // copied, which makes passing a temporary string's c_str() fine.
    auto text = [](const char* t) { return Bytes(t, t + std::strlen(t)); };
    const std::string head = "SAM\nbinary\nsigned\nbits 16\nlittle endian\nchanels 1\n";
    // The count is in elements, not bytes: 3 elements of 16 bits need 6 bytes, so 4 are refused,
    // unlike a WAV data chunk that is merely cut short. 8-bit elements keep their value here (0x7f
    // is 127), where the WAV reader scales them to 16 bits. Counts that are negative, too wide for
    // 32 bits or larger than the text behind them are refused too.
    struct Case {
        const char* what;
        Bytes bytes;
        bool refused;
        std::vector<int32_t> values;
    } cases[] = {
        {"ascii", text("SAM\nASCII\nsigned\nbits 16\nlittle endian\nchanels 1\n3\n1\n-2\n3\n"), false, {1, -2, 3}},
        {"ascii with CR LF", text("SAM\r\nascii\r\nsigned\r\nbits 16\r\nlittle endian\r\nchanels 1\r\n1\r\n-9\r\n"), false, {-9}},
        {"ascii unsigned", text("SAM\nASCII\nunsigned\nbits 16\nlittle endian\nchanels 1\n2\n32768\n0\n"), false, {0, -32768}},
        {"binary", text((head + "2\n\x01\x02\xff\xff").c_str()), false, {0x0201, -1}},
        {"binary big endian 8 bits", text("SAM\nbinary\nsigned\nbits 8\nbig endian\nchanels 1\n2\n\x7f\x80"), false, {127, -128}},
        {"binary shorter than its count", text((head + "3\n\x01\x02\xff\xff").c_str()), true, {}},
        {"ascii shorter than its count", text("SAM\nASCII\nsigned\nbits 16\nlittle endian\nchanels 1\n3\n1\n2\n"), true, {}},
        {"huge ascii count", text("SAM\nASCII\nsigned\nbits 16\nlittle endian\nchanels 1\n2000000000\n1\n"), true, {}},
        {"count past 32 bits", text((head + "99999999999\n").c_str()), true, {}},
        {"negative count", text((head + "-1\n").c_str()), true, {}},
        {"not a number", text("SAM\nASCII\nsigned\nbits 16\nlittle endian\nchanels 1\n1\n12x\n"), true, {}},
        {"two channels", text("SAM\nbinary\nsigned\nbits 16\nlittle endian\nchanels 2\n0\n"), true, {}},
        {"12 bits", text("SAM\nbinary\nsigned\nbits 12\nlittle endian\nchanels 1\n0\n"), true, {}},
        {"unknown storage", text("SAM\nhex\nsigned\nbits 16\nlittle endian\nchanels 1\n0\n"), true, {}},
        {"wrong magic", text("MAS\nbinary\nsigned\nbits 16\nlittle endian\nchanels 1\n0\n"), true, {}},
        {"header cut short", text("SAM\nbinary\nsigned\n"), true, {}},
        {"empty", Bytes{}, true, {}},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(SamKind::sam, c.bytes);
        EXPECT_EQ(p.refused, c.refused) << c.what;
        // A refused file must also give no elements, so a partly read body can't slip through.
        EXPECT_EQ(p.values, c.values) << c.what;
    }
}
