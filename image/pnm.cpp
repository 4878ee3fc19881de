// PNM in and out. One decoder serves memory and files; the two differ only
// in how a header number ends and how a P1 pixel is read (see pnm.h). Every
// read is checked against the end of the data, and the raster's minimum
// length is checked before the image is allocated, so a short input can
// never make a large allocation.
#include "image/pnm.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr int64_t NUMBER_CAP = INT32_MAX;   // header numbers saturate here

enum class Source { memory, file };

struct Reader {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

bool is_digit(unsigned char b) { return b >= '0' && b <= '9'; }

// The run of digits at pos, saturating; pos ends on the byte after the run.
int64_t read_digits(Reader& in)
{
    int64_t value = 0;
    while (in.pos < in.size && is_digit(in.data[in.pos])) {
        value = value * 10 + (in.data[in.pos] - '0');
        if (value > NUMBER_CAP) value = NUMBER_CAP;
        in.pos++;
    }
    return value;
}

// Skips to the next digit and reads the number there; false at the end.
bool next_number(Reader& in, int64_t& value)
{
    while (in.pos < in.size && !is_digit(in.data[in.pos])) in.pos++;
    if (in.pos >= in.size) return false;
    value = read_digits(in);
    return true;
}

struct Header {
    int32_t format = 0;   // 1 .. 6
    int64_t fields[3] = {0, 0, 0};   // width, height, maximum value
    int32_t seen = 0;                // how many of the fields are filled
    size_t raster = 0;               // offset of the first raster byte
};

bool read_header(Reader& in, Source source, Header& h)
{
    bool magic = false;
    bool separator_taken = false;   // a file number took the byte that ended it
    while (!(magic && h.seen == 3)) {
        if (in.pos >= in.size) return false;   // the header never completes
        const unsigned char b = in.data[in.pos];
        separator_taken = false;
        if (b < 33 || b > 126) {
            in.pos++;
        } else if (b == 'P' && !magic) {
            if (in.pos + 1 >= in.size || in.data[in.pos + 1] < '1' || in.data[in.pos + 1] > '6') return false;
            h.format = in.data[in.pos + 1] - '0';
            in.pos += 2;
            magic = true;
        } else if (b == '#') {
            const void* end = std::memchr(in.data + in.pos, '\n', in.size - in.pos);
            if (!end) return false;   // a comment that never ends
            in.pos = static_cast<size_t>(static_cast<const unsigned char*>(end) - in.data) + 1;
        } else {
            // A number; a byte that is not a digit reads as 0. In memory the
            // byte that ends it is examined next, in a file it goes with it.
            const size_t start = in.pos;
            const int64_t value = read_digits(in);
            if (source == Source::file && in.pos < in.size) {
                in.pos++;
                separator_taken = true;
            }
            if (h.seen < 3)
                h.fields[h.seen++] = value;
            else if (in.pos == start)
                in.pos++;   // nothing left to fill before the magic: move on rather than spin
        }
        // Bitmaps have no maximum value: it counts as seen with the magic.
        if (magic && (h.format == 1 || h.format == 4) && h.seen == 2) h.seen = 3;
    }
    // Exactly one separator byte follows the header.
    h.raster = separator_taken ? in.pos : in.pos + 1;
    return true;
}

// What the raster needs at the least, in bytes, or 0 when the header is refused.
size_t minimum_raster(const Header& h)
{
    const int64_t w = h.fields[0], hh = h.fields[1];
    if (w <= 0 || hh <= 0 || w > PNM_MAX_SIDE || hh > PNM_MAX_SIDE || w * hh > PNM_MAX_PIXELS) return 0;
    if ((h.format == 5 || h.format == 6) && h.fields[2] > 255) return 0;   // two-byte samples
    const size_t pixels = static_cast<size_t>(w * hh);
    switch (h.format) {
    case 3:
    case 6: return 3 * pixels;   // a P3 sample is at least one digit
    case 4: return static_cast<size_t>((w + 7) / 8 * hh);
    default: return pixels;
    }
}

uint32_t grey(int64_t g) { return static_cast<uint32_t>(g > 255 ? 255 : g) * 0x010101u; }

bool decode_raster(Reader& in, Source source, const Header& h, Image* image)
{
    uint32_t* out = image->pixels;
    const size_t w = static_cast<size_t>(image->width), n = img_pixel_count(image);
    const unsigned char* p = in.data + in.pos;
    switch (h.format) {
    case 1:
        for (size_t i = 0; i < n; i++) {
            int64_t v = 0;
            if (source == Source::file) {
                if (!next_number(in, v)) return false;
            } else {
                while (in.pos < in.size && !is_digit(in.data[in.pos])) in.pos++;
                if (in.pos >= in.size) return false;
                v = in.data[in.pos++] - '0';
            }
            out[i] = v != 0 ? WHITE : 0;
        }
        return true;
    case 2:
        for (size_t i = 0; i < n; i++) {
            int64_t g = 0;
            if (!next_number(in, g)) return false;
            out[i] = grey(g);
        }
        return true;
    case 3:
        for (size_t i = 0; i < n; i++) {
            int64_t c[3];
            for (int64_t& v : c)
                if (!next_number(in, v)) return false;
            out[i] = (grey(c[0]) & 0xFF0000) | (grey(c[1]) & 0xFF00) | (grey(c[2]) & 0xFF);   // each clamped
        }
        return true;
    case 4: {
        const size_t row_bytes = (w + 7) / 8;
        for (size_t y = 0; y < static_cast<size_t>(image->height); y++)
            for (size_t x = 0; x < w; x++)
                out[y * w + x] = (p[y * row_bytes + x / 8] >> (7 - x % 8)) & 1 ? WHITE : 0;
        return true;
    }
    case 5:
        for (size_t i = 0; i < n; i++) out[i] = p[i] * 0x010101u;
        return true;
    default:
        for (size_t i = 0; i < n; i++)
            out[i] = static_cast<uint32_t>(p[3 * i]) << 16 | static_cast<uint32_t>(p[3 * i + 1]) << 8 | p[3 * i + 2];
        return true;
    }
}

Image* decode(const unsigned char* data, size_t size, Source source)
{
    Reader in{data, size, 0};
    Header h;
    if (!data || !read_header(in, source, h)) return nullptr;
    const size_t needed = minimum_raster(h);
    if (needed == 0 || h.raster > size || size - h.raster < needed) return nullptr;
    in.pos = h.raster;
    Image* image = img_new();
    if (!image) return nullptr;
    img_resize(image, static_cast<int32_t>(h.fields[0]), static_cast<int32_t>(h.fields[1]));
    if (!image->pixels || !decode_raster(in, source, h, image)) {
        img_destroy(&image);
        return nullptr;
    }
    return image;
}

}  // namespace

Image* img_from_pnm(const unsigned char* data, size_t size)
{
    Image* image = decode(data, size, Source::memory);
    if (!image) diag_report(img_diagnostics);
    return image;
}

// The whole file, at most PNM_MAX_FILE_BYTES; false when it cannot be read.
static bool read_file(const char* path, unsigned char*& data, size_t& size)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    data = nullptr;
    size = 0;
    size_t capacity = 0;
    bool ok = true;
    for (;;) {
        if (size == capacity) {
            if (capacity >= PNM_MAX_FILE_BYTES) {
                ok = false;   // too big to be one of ours
                break;
            }
            capacity = capacity ? capacity * 2 : 65536;
            void* grown = std::realloc(data, capacity);
            if (!grown) {
                ok = false;
                break;
            }
            data = static_cast<unsigned char*>(grown);
        }
        const size_t got = std::fread(data + size, 1, capacity - size, file);
        size += got;
        if (got == 0) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok) {
        std::free(data);
        data = nullptr;
    }
    return ok;
}

Image* img_load_pnm(const char* path)
{
    unsigned char* data = nullptr;
    size_t size = 0;
    Image* image = nullptr;
    if (path && read_file(path, data, size)) image = decode(data, size, Source::file);
    std::free(data);
    if (!image) diag_report(img_diagnostics);
    return image;
}

int32_t img_save_ppm(const Image* image, const char* path)
{
    if (!image || !path || !image->pixels || image->width == 0 || image->height == 0) {
        diag_report(img_diagnostics);
        return 0;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        diag_report(img_diagnostics);
        return 0;
    }
    // The comment line is the maker's mark, 15 characters in all.
    std::fprintf(file, "P6\n# QUON capture.\n%d %d\n255\n", image->width, image->height);
    const size_t n = img_pixel_count(image);
    for (size_t i = 0; i < n; i++) {
        const uint32_t p = image->pixels[i];
        std::fputc(static_cast<int>((p >> 16) & 0xFF), file);
        std::fputc(static_cast<int>((p >> 8) & 0xFF), file);
        std::fputc(static_cast<int>(p & 0xFF), file);
    }
    const bool written = !std::ferror(file);
    return std::fclose(file) == 0 && written ? 1 : 0;
}

char* img_to_text(const Image* image)
{
    if (!img_usable(image)) return nullptr;
    const size_t n = img_pixel_count(image);
    if (n == 0) {
        char* text = static_cast<char*>(std::malloc(6));
        if (text) std::memcpy(text, "IMG{}", 6);
        return text;
    }
    constexpr size_t HEADER_MAX = 48;   // "IMG{\nP3\n" + two numbers + "\n255\n"
    if (n > (SIZE_MAX - HEADER_MAX - 3) / 12) return nullptr;
    char* text = static_cast<char*>(std::malloc(HEADER_MAX + 12 * n + 3));
    if (!text) {
        diag_report(img_diagnostics);
        return nullptr;
    }
    char* at = text + std::snprintf(text, HEADER_MAX, "IMG{\nP3\n%d %d\n255\n", image->width, image->height);
    for (size_t i = 0; i < n; i++) {
        const uint32_t p = image->pixels[i];
        // Twelve characters per pixel; the sixth pixel of a line ends it.
        at += std::snprintf(at, 13, "%3d %3d %3d ", static_cast<int>((p >> 16) & 0xFF),
                            static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
        if (i % 6 == 5 || i == n - 1) at[-1] = '\n';
    }
    std::memcpy(at, "}\n", 3);
    return text;
}
