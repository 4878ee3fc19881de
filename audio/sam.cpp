// SAM: sample files. See sam.h for the formats.
#include "audio/sam.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Moves Samples between memory and files in three formats. sam_write picks the format from the
// path, builds the complete file image in a Bytes buffer and opens the file afterwards, so a
// Sample refused while encoding leaves an existing file untouched. sam_read goes the other way: it
// loads the whole file, closes it, and lets sam_parse hand the bytes to the parser for that kind,
// which returns a new Sample. The record's stream is non-null just between opening and closing,
// and both functions refuse a record whose stream is set. Refusals are reported through
// sam_diagnostics and come back as -1 or null.
Diagnostics sam_diagnostics = {"SAM error.", false};

namespace {

using Bytes = std::vector<unsigned char>;

int32_t sam_refuse()
{
    diag_report(sam_diagnostics);
    return -1;
}

Sample* sam_refuse_null()
{
    diag_report(sam_diagnostics);
    return nullptr;
}

// Maps ASCII capitals alone and ignores the locale; other bytes pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text(std::string_view a, std::string_view b)
{
    // Equal lengths are settled first, so the loop can index both views by a's size.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Reduces the field to exactly 'b' or 'l', the two letters sample_read_raw accepts. A null record,
// or the zero byte left by sam_new, counts as 'l'; sign_of falls back to 's' in the same way.
char order_of(const SampleFile* file) { return file && lower(file->byte_order) == 'b' ? 'b' : 'l'; }
char sign_of(const SampleFile* file) { return file && lower(file->sign) == 'u' ? 'u' : 's'; }

int32_t clamp16(int32_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : v); }

void put16(Bytes& out, int32_t value, char order, char sign)
{
    // Clamping comes before the bias, so loud elements saturate instead of wrapping: 40000 becomes
    // 32767, which is stored as 0x7FFF signed or 0xFFFF unsigned. Likewise -1 is stored as 0xFFFF
    // signed or 0x7FFF unsigned.
    const uint32_t word = (static_cast<uint32_t>(clamp16(value)) + (sign == 'u' ? 0x8000u : 0u)) & 0xFFFFu;
    const unsigned char low = static_cast<unsigned char>(word), high = static_cast<unsigned char>(word >> 8);
    out.push_back(order == 'b' ? high : low);
    out.push_back(order == 'b' ? low : high);
}

void put32le(Bytes& out, uint32_t v)
{
    for (int k = 0; k < 4; k++) out.push_back(static_cast<unsigned char>(v >> (8 * k)));
}

void put_text(Bytes& out, std::string_view text)
{
    for (char ch : text) out.push_back(static_cast<unsigned char>(ch));
}

// Takes 1 to 4 bytes; a fifth would shift past the 32-bit result. The bytes 44 AC 00 00 (hex) give
// 0xAC44, that is 44100.
uint32_t get_le(const unsigned char* p, int32_t bytes)
{
    uint32_t v = 0;
    for (int32_t k = 0; k < bytes; k++) v |= uint32_t{p[k]} << (8 * k);
    return v;
}

// --- WAVE ---------------------------------------------------------------

bool write_wav(const Sample* sample, Bytes& out)
{
    const uint32_t data_bytes = static_cast<uint32_t>(sample->count) * 2u;
    // The RIFF size field has 32 bits, so the sum is checked in 64 bits and before anything is put
    // into out. The largest count that passes is 2147483629.
    if (static_cast<uint64_t>(sample->count) * 2u + 36u > 0xFFFFFFFFu) return false;
    put_text(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the fmt chunk and
    // 8 for the data header make 36. With 100 elements the field holds 236 and the file has 244
    // bytes.
    put32le(out, 36u + data_bytes);
    put_text(out, "WAVEfmt ");
    put32le(out, 16);
    // Two 16-bit fields are packed into one little-endian word, the earlier field in the low half;
    // this one is written as 01 00 01 00.
    put32le(out, 1u | 1u << 16);                   // PCM, one channel
    put32le(out, SAMPLE_RATE);
    put32le(out, SAMPLE_RATE * 2);                 // bytes per second
    put32le(out, 2u | 16u << 16);                  // block alignment, bits
    put_text(out, "data");
    put32le(out, data_bytes);
    for (int32_t i = 0; i < sample->count; i++) put16(out, sample->items[i], 'l', 's');
    return true;
}

Sample* parse_wav(const unsigned char* data, size_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return sam_refuse_null();
    // Streaming writers leave the RIFF size 0 or 0xFFFFFFFF: a size that does
    // not fit the file means "up to the end of the file".
    const uint64_t riff = get_le(data + 4, 4);
    // The chunk walk stops at end, so bytes after the RIFF form are ignored. A field of 236 in a
    // 300-byte file gives end 244; a field below 4 could not even cover "WAVE" and falls back to
    // size.
    const uint64_t end = riff >= 4 && riff + 8 <= size ? riff + 8 : size;
    const unsigned char* format = nullptr;
    const unsigned char* body = nullptr;
    uint64_t body_size = 0;
    uint64_t at = 12;
    // Every step moves at least 8 bytes on, so the walk ends.
    while (at + 8 <= end && !body) {
        const unsigned char* chunk = data + at;
        // Lengths and positions are kept in 64 bits, so a chunk length near 4 GiB moves the
        // position past end instead of wrapping it back into the file.
        const uint64_t length = get_le(chunk + 4, 4);
        const uint64_t available = end - (at + 8);
        // The first fmt chunk counts. A data chunk found before it is stepped over like an unknown
        // chunk, because its layout is not known yet.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !format) {
            // The fields read after the walk lie in the first 16 bytes of the chunk, so those must
            // both be declared and be present.
            if (length < 16 || available < 16) return sam_refuse_null();
            format = chunk + 8;
        } else if (std::memcmp(chunk, "data", 4) == 0 && format) {
            // A data chunk longer than the file keeps what is there.
            body = chunk + 8;
            body_size = length < available ? length : available;
        }
        at += 8 + length + (length & 1);   // odd chunks carry a pad byte
    }
    if (!format || !body) return sam_refuse_null();
    const uint32_t tag = get_le(format, 2), channels = get_le(format + 2, 2);
    const uint32_t align = get_le(format + 12, 2), bits = get_le(format + 14, 2);
    const uint32_t width = bits / 8;
    // Only whole-byte widths of 1 to 4 with tightly packed frames pass, for example align 4 for
    // two channels of 16 bits. These checks also keep the division by align and the later get_le
    // calls in range.
    if (tag != 1 || channels == 0 || bits == 0 || bits % 8 != 0 || bits > 32 || align == 0 ||
        align != channels * width)
        return sam_refuse_null();
    // An incomplete last frame is dropped: 10 bytes with align 4 give 2 frames.
    const uint64_t frames = body_size / align;
    if (frames > INT32_MAX) return sam_refuse_null();
    Sample* sample = sample_new();
    if (!sample) return nullptr;
    sample_resize(sample, static_cast<int32_t>(frames));
    // sample_resize returns nothing; a count that did not change to the wanted one is the sign
    // that memory ran out.
    if (sample->count != static_cast<int32_t>(frames)) {
        sample_free(&sample);
        return nullptr;
    }
    for (uint64_t f = 0; f < frames; f++) {
        // The read starts at the frame's beginning and covers one width, which selects the first
        // channel.
        const uint32_t raw = get_le(body + f * align, static_cast<int32_t>(width));
        int32_t v;
        // Scales to 16-bit range. In 8 bits 0, 128 and 255 become -32768, 0 and 32512; wider
        // elements lose their low bits, so 24-bit 0x800000 is extended to -8388608 and shifted by
        // 8 to -32768. The 8-bit case stands apart because bits - 16 would be a negative shift.
        if (bits == 8)
            v = (static_cast<int32_t>(raw) - 128) * 256;   // 8-bit WAVE is offset binary
        else
            v = sam_sign_extend(raw, static_cast<int32_t>(bits)) >> (bits - 16);
        sample->items[f] = v;
    }
    return sample;
}

// --- raw ------------------------------------------------------------------

void write_raw(const SampleFile* file, Bytes& out)
{
    for (int32_t i = 0; i < file->sample->count; i++) put16(out, file->sample->items[i], order_of(file), sign_of(file));
}

// --- the module's own format ----------------------------------------------

void write_sam(const SampleFile* file, Bytes& out)
{
    // The storage field is the only one of the record's format fields used here; both forms are
    // signed, little endian and clamped to 16 bits.
    const bool ascii = lower(file->storage) == 'a';
    const Sample* sample = file->sample;
    // Seven header lines in the order parse_sam reads them. From the "bits" and "chanels" lines it
    // takes just the number, while the words on the other text lines are compared whole.
    put_text(out, "SAM\n");
    put_text(out, ascii ? "ASCII\n" : "binary\n");
    put_text(out, "signed\nbits 16\nlittle endian\nchanels 1\n");
    put_text(out, std::to_string(sample->count) + "\n");
    for (int32_t i = 0; i < sample->count; i++) {
        if (ascii)
            put_text(out, std::to_string(clamp16(sample->items[i])) + "\n");
        else
            put16(out, sample->items[i], 'l', 's');
    }
}

// Reads lines and numbers from memory with the length in hand.
struct Reader {
    const unsigned char* data;
    size_t size;
    size_t at;

    // Yields the next line as a view into data, so it lives no longer than that buffer. A final
    // line without a line end still counts, an empty line is a success with empty text, and a CR
    // before the LF is cut off. Afterwards at stands on the first byte of the next line.
    bool line(std::string_view& text)
    {
        if (at >= size) return false;
        const size_t start = at;
        while (at < size && data[at] != '\n') at++;
        size_t stop = at;
        if (at < size) at++;   // the line end
        if (stop > start && data[stop - 1] == '\r') stop--;
        text = std::string_view(reinterpret_cast<const char*>(data) + start, stop - start);
        return true;
    }
};

// A decimal with an optional minus sign, alone or after a word and spaces
// ("bits 16"); false when there is none or it leaves 32 bits.
bool number_in(std::string_view text, int64_t& value)
{
    size_t i = text.find_first_of("-0123456789");
    if (i == std::string_view::npos) return false;
    const bool negative = text[i] == '-';
    if (negative) i++;
    // A minus sign must be followed directly by a digit, so "-" and "- 5" are refused.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        v = v * 10 + (text[i] - '0');
        // Stopping here keeps a long run of digits from overflowing v.
        if (v > int64_t{1} << 32) return false;
    }
    // Just spaces and tabs may follow the number: "16 " passes, "16x" and "1 2" do not.
    for (; i < text.size(); i++)
        if (text[i] != ' ' && text[i] != '\t') return false;
    value = negative ? -v : v;
    // value has been written by now even if it is out of range, so callers must go by the result.
    return value >= INT32_MIN && value <= INT32_MAX;
}

Sample* parse_sam(const unsigned char* data, size_t size)
{
    Reader in{data, size, 0};
    std::string_view magic, storage, sign, width, order, channels, count_line;
    if (!in.line(magic) || !in.line(storage) || !in.line(sign) || !in.line(width) || !in.line(order) ||
        !in.line(channels) || !in.line(count_line))
        return sam_refuse_null();
    int64_t bits = 0, channel_count = 0, count = 0;
    const bool ascii = same_text(storage, "ascii");
    const bool is_signed = same_text(sign, "signed");
    const bool big = same_text(order, "big endian");
    if (magic != "SAM" || (!ascii && !same_text(storage, "binary")) || (!is_signed && !same_text(sign, "unsigned")) ||
        (!big && !same_text(order, "little endian")) || !number_in(width, bits) ||
        !(bits == 8 || bits == 16 || bits == 24 || bits == 32) || !number_in(channels, channel_count) ||
        channel_count != 1 || !number_in(count_line, count) || count < 0)
        return sam_refuse_null();
    // After the seventh line the reader stands on the first payload byte, which in the binary form
    // may have any value, so no more lines are read there.
    const size_t rest = size - in.at;
    if (!ascii) {
        const uint64_t bytes = static_cast<uint64_t>(count) * static_cast<uint64_t>(bits / 8);
        // Too few payload bytes are refused; surplus ones are left out, since exactly the computed
        // number of bytes is passed on.
        if (bytes > rest) return sam_refuse_null();
        return sample_read_raw(data + in.at, static_cast<size_t>(bytes), static_cast<int32_t>(bits),
                               big ? 'b' : 'l', is_signed ? 's' : 'u');
    }
    // Every element takes at least two bytes ("0\n"), so a count beyond
    // that is refused before anything is allocated for it.
    if (static_cast<uint64_t>(count) > rest / 2 + 1) return sam_refuse_null();
    Sample* sample = sample_new();
    if (!sample) return nullptr;
    // Reserving 0 would release the storage, so an empty Sample keeps what sample_new gave it.
    if (count > 0) sample_reserve(sample, static_cast<int32_t>(count));
    // Unsigned text is stored around the middle of its range: with 8 bits the offset is 128, so
    // "0" becomes -128 and "255" becomes 127. In 64 bits the offset for 32 bits is still positive.
    const int64_t offset = is_signed ? 0 : int64_t{1} << (bits - 1);
    for (int64_t k = 0; k < count; k++) {
        std::string_view text;
        int64_t v = 0;
        // The range is tested after the offset is taken off, because subtracting can push a value
        // that fits below INT32_MIN. One bad or absent line discards the whole Sample.
        if (!in.line(text) || !number_in(text, v) || v - offset < INT32_MIN || v - offset > INT32_MAX) {
            sample_free(&sample);
            return sam_refuse_null();
        }
        sample_push(sample, static_cast<int32_t>(v - offset));
    }
    return sample;
}

}  // namespace

// The zeroed record is ready for use: no Sample, path or stream, position 0, and format fields
// that act as signed, little endian and binary.
SampleFile* sam_new()
{
    SampleFile* file = static_cast<SampleFile*>(std::calloc(1, sizeof(SampleFile)));
    // As every creator: null when memory runs out, and the caller goes on without.
    if (!file) diag_report(sam_diagnostics);
    return file;
}

void sam_free(SampleFile** file)
{
    if (!file || !*file) {
        diag_report(sam_diagnostics);
        return;
    }
    if ((*file)->stream) std::fclose((*file)->stream);
    std::free((*file)->path);
    std::free(*file);
    *file = nullptr;
}

// The play position stays as it was, unlike in sam_read, which sets it back to 0.
void sam_attach(SampleFile* file, Sample* sample)
{
    if (!file || !sample) {
        diag_report(sam_diagnostics);
        return;
    }
    file->sample = sample;
}

int32_t sam_set_path(SampleFile* file, const char* path)
{
    if (!file || !path) return sam_refuse();
    // The copy is made before the old path is freed, so a failed allocation keeps the old path,
    // and passing the record's own path works.
    char* copy = static_cast<char*>(std::malloc(std::strlen(path) + 1));
    if (!copy) return sam_refuse();
    std::strcpy(copy, path);
    std::free(file->path);
    file->path = copy;
    return 0;
}

bool sam_at_end(const SampleFile* file)
{
    if (!file || !file->sample) {
        diag_report(sam_diagnostics);
        return true;
    }
    if (file->play_mode == 'l' || file->play_mode == 'p') return false;
    // A position equal to count is already past the last element, so an empty Sample is at its end
    // from position 0.
    return file->position >= file->sample->count;
}

int32_t sam_sign_extend(uint32_t value, int32_t bits)
{
    if (bits < 1 || bits > 32) {
        diag_report(sam_diagnostics);
        return static_cast<int32_t>(value);
    }
    // Moves the wanted bits to the top, which drops whatever lay above them, then shifts back
    // copying the sign: 0xFF with 8 bits gives -1, 0x7F gives 127. With 32 bits the shift is 0.
    const int32_t shift = 32 - bits;
    return static_cast<int32_t>(value << shift) >> shift;
}

SamKind sam_kind_of(const char* path)
{
    if (!path) return SamKind::other;
    const std::string_view p(path);
    const size_t dot = p.rfind('.'), slash = p.rfind('/');
    // A dot before the last slash belongs to a directory, so "a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return SamKind::other;
    const std::string_view extension = p.substr(dot + 1);
    if (same_text(extension, "wav")) return SamKind::wav;
    if (same_text(extension, "raw")) return SamKind::raw;
    if (same_text(extension, "sam")) return SamKind::sam;
    return SamKind::other;
}

int32_t sam_write(SampleFile* file)
{
    // The negative count is refused here because write_wav converts count to unsigned without
    // looking at its sign.
    if (!file || !file->sample || !file->path || file->stream || file->sample->count < 0) return sam_refuse();
    Bytes out;
    const SamKind kind = sam_kind_of(file->path);
    if (kind == SamKind::wav) {
        if (!write_wav(file->sample, out)) return sam_refuse();
    } else if (kind == SamKind::raw) {
        write_raw(file, out);
    } else {
        write_sam(file, out);
    }
    // Opening with "wb" empties an existing file, which is why encoding is finished by now.
    file->stream = std::fopen(file->path, "wb");
    if (!file->stream) return sam_refuse();
    const bool written = std::fwrite(out.data(), 1, out.size(), file->stream) == out.size();
    // The file is closed even after a short write, and the result matters: buffered bytes may
    // reach the disk, or fail to, only at this point.
    const bool closed = std::fclose(file->stream) == 0;
    file->stream = nullptr;
    return written && closed ? 0 : sam_refuse();
}

Sample* sam_parse(const SampleFile* file, SamKind kind, const unsigned char* data, size_t size)
{
    if (!data && size) return sam_refuse_null();
    static const unsigned char empty = 0;
    if (!data) data = &empty;
    switch (kind) {
    case SamKind::wav: return parse_wav(data, size);
    case SamKind::sam: return parse_sam(data, size);
    case SamKind::raw: return sample_read_raw(data, size, 16, order_of(file), sign_of(file));
    default: return sam_refuse_null();
    }
}

int32_t sam_read(SampleFile* file)
{
    if (!file || !file->path || file->stream) return sam_refuse();
    const SamKind kind = sam_kind_of(file->path);
    if (kind == SamKind::other) return sam_refuse();
    file->stream = std::fopen(file->path, "rb");
    if (!file->stream) return sam_refuse();
    Bytes bytes;
    bool ok = std::fseek(file->stream, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file->stream) : -1;
    // The sign is tested before the cast, since ftell's -1 would turn into a huge unsigned number.
    ok = ok && length >= 0 && static_cast<unsigned long>(length) <= SAM_MAX_FILE_BYTES &&
         std::fseek(file->stream, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), file->stream) == bytes.size();
    }
    std::fclose(file->stream);
    file->stream = nullptr;
    if (!ok) return sam_refuse();
    Sample* sample = sam_parse(file, kind, bytes.data(), bytes.size());
    // A refused input was already reported during parsing, so it is not reported a second time.
    if (!sample) return -1;
    // The record changes only after a successful parse. The position goes back to 0 because the
    // old one may lie beyond the new Sample's end.
    file->sample = sample;
    file->position = 0;
    return 0;
}
