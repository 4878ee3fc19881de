// The fuzz targets' full-size seeds: inputs of the sizes the readers are
// built for, too large to keep in the tree. Written into DIR/<target>/ for
// the bounded full-size runs, beside the embedded assets that CMake copies
// there (the real pictures and object texts).
//
//     full_size_seeds DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t RATE = 44100;
constexpr int32_t LOOP_SECONDS = 4;   // the music loop's length

void append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

void append_le(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A tone, so that every bit of the samples changes somewhere.
int32_t tone(int32_t i, int32_t bits)
{
    const double level = std::sin(i * 2.0 * 3.14159265358979 * 441.0 / RATE) * 0.9;
    return static_cast<int32_t>(level * static_cast<double>((int64_t{1} << (bits - 1)) - 1));
}

Bytes wav(int32_t frames, int32_t channels, int32_t bits)
{
    const uint32_t bytes_per_sample = static_cast<uint32_t>(bits / 8);
    const uint32_t data_size = static_cast<uint32_t>(frames) * static_cast<uint32_t>(channels) * bytes_per_sample;
    Bytes out;
    append(out, "RIFF");
    append_le(out, 36 + data_size, 4);
    append(out, "WAVEfmt ");
    append_le(out, 16, 4);
    append_le(out, 1, 2);   // PCM
    append_le(out, static_cast<uint32_t>(channels), 2);
    append_le(out, RATE, 4);
    append_le(out, RATE * static_cast<uint32_t>(channels) * bytes_per_sample, 4);
    append_le(out, static_cast<uint32_t>(channels) * bytes_per_sample, 2);
    append_le(out, static_cast<uint32_t>(bits), 2);
    append(out, "data");
    append_le(out, data_size, 4);
    for (int32_t i = 0; i < frames; i++)
        for (int32_t c = 0; c < channels; c++) {
            const int32_t v = tone(i + 37 * c, bits);
            // 8-bit WAVE is offset binary, the wider ones two's complement.
            append_le(out, bits == 8 ? static_cast<uint32_t>(v + 128) : static_cast<uint32_t>(v), bits / 8);
        }
    return out;
}

// Bare little-endian two's complement elements of `bits` bits.
Bytes raw(int32_t count, int32_t bits)
{
    Bytes out;
    for (int32_t i = 0; i < count; i++) append_le(out, static_cast<uint32_t>(tone(i, bits)), bits / 8);
    return out;
}

Bytes with_selector(uint8_t selector, const Bytes& body)
{
    Bytes out{selector};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes sam_file(bool ascii, int32_t count)
{
    Bytes out;
    append(out, std::string("SAM\n") + (ascii ? "ASCII" : "binary") +
                    "\nsigned\nbits 16\nlittle endian\nchanels 1\n" + std::to_string(count) + "\n");
    for (int32_t i = 0; i < count; i++) {
        if (ascii)
            append(out, std::to_string(tone(i, 16)) + "\n");
        else
            append_le(out, static_cast<uint32_t>(tone(i, 16)), 2);
    }
    return out;
}

Bytes sample_text(int32_t count)
{
    Bytes out;
    append(out, "SAMPLE { " + std::to_string(count));
    for (int32_t i = 0; i < count; i++) append(out, "\n" + std::to_string(tone(i, 16)));
    append(out, " }\n");
    return out;
}

// A picture with edges and gradients in every channel.
uint32_t pixel(int32_t x, int32_t y) { return static_cast<uint32_t>((x * 7) ^ (y * 3)) & 0xFF; }

Bytes pnm(char kind, int32_t width, int32_t height)
{
    Bytes out;
    const bool bitmap = kind == '1' || kind == '4';
    append(out, std::string("P") + kind + "\n# full size\n" + std::to_string(width) + " " + std::to_string(height) +
                    (bitmap ? "\n" : "\n255\n"));
    for (int32_t y = 0; y < height; y++) {
        if (kind == '4') {
            for (int32_t x = 0; x < width; x += 8) out.push_back(static_cast<uint8_t>(pixel(x, y) ^ y));
            continue;
        }
        for (int32_t x = 0; x < width; x++) {
            const uint32_t v = pixel(x, y);
            switch (kind) {
            case '1': append(out, (v & 16) ? "1 " : "0 "); break;
            case '2': append(out, std::to_string(v) + " "); break;
            case '3': append(out, std::to_string(v) + " " + std::to_string(255 - v) + " " + std::to_string(x & 255) + " "); break;
            case '5': out.push_back(static_cast<uint8_t>(v)); break;
            default:
                out.push_back(static_cast<uint8_t>(v));
                out.push_back(static_cast<uint8_t>(255 - v));
                out.push_back(static_cast<uint8_t>(x));
            }
        }
        if (kind == '1' || kind == '2' || kind == '3') append(out, "\n");
    }
    return out;
}

bool write_seed(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "full_size_seeds: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: full_size_seeds DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    mkdir(root.c_str(), 0755);
    const int32_t loop = RATE * LOOP_SECONDS;
    bool ok = true;

    // The picture sizes of the demo: the scroll font's 512 x 288 bitmap, the
    // 256 x 256 frame, the 256 x 128 colour picture; plain ones smaller.
    const std::string pnm_dir = root + "/pnm_fuzz";
    ok &= write_seed(pnm_dir, "full_512x288.pbm", pnm('4', 512, 288));
    ok &= write_seed(pnm_dir, "full_256x256.pgm", pnm('5', 256, 256));
    ok &= write_seed(pnm_dir, "full_256x256.ppm", pnm('6', 256, 256));
    ok &= write_seed(pnm_dir, "full_256x128.ppm", pnm('6', 256, 128));
    ok &= write_seed(pnm_dir, "plain_256x128.pbm", pnm('1', 256, 128));
    ok &= write_seed(pnm_dir, "plain_128x64.pgm", pnm('2', 128, 64));
    ok &= write_seed(pnm_dir, "plain_64x64.ppm", pnm('3', 64, 64));

    // The first byte picks the reader: 0 WAVE, 1 SAM, 2 raw.
    const std::string sam_dir = root + "/sam_fuzz";
    ok &= write_seed(sam_dir, "loop_16bit_mono.wav", with_selector(0, wav(loop, 1, 16)));
    ok &= write_seed(sam_dir, "second_8bit_stereo.wav", with_selector(0, wav(RATE, 2, 8)));
    ok &= write_seed(sam_dir, "second_24bit_mono.wav", with_selector(0, wav(RATE, 1, 24)));
    ok &= write_seed(sam_dir, "half_second_32bit_stereo.wav", with_selector(0, wav(RATE / 2, 2, 32)));
    ok &= write_seed(sam_dir, "two_seconds_binary.sam", with_selector(1, sam_file(false, 2 * RATE)));
    ok &= write_seed(sam_dir, "second_ascii.sam", with_selector(1, sam_file(true, RATE)));
    ok &= write_seed(sam_dir, "loop.raw", with_selector(2, raw(loop, 16)));

    // The first byte: odd for the text reader; 2 is raw 16-bit, little
    // endian, signed; 4 is 24-bit, 6 is 32-bit.
    const std::string sample_dir = root + "/sample_fuzz";
    ok &= write_seed(sample_dir, "second_text.txt", with_selector(1, sample_text(RATE)));
    ok &= write_seed(sample_dir, "loop_16bit.raw", with_selector(2, raw(loop, 16)));
    ok &= write_seed(sample_dir, "second_24bit.raw", with_selector(4, raw(RATE, 24)));
    ok &= write_seed(sample_dir, "second_32bit.raw", with_selector(6, raw(RATE, 32)));
    return ok ? 0 : 1;
}
