// The reader of the 2D object text format: objects in braces, each with
// optional name, version, author and type lines and segments given as four
// integers, colours in hexadecimal.
//
// The reader never fails on odd input; it skips what it does not know. Its
// loose rules are part of the format and are kept on purpose: a word runs
// to the next separator and so swallows punctuation ("14}" is one word),
// keywords match by prefix, '$' swallows what follows it, the sign of a '-'
// waits for the next decimal number even across parses, and a token that
// ends the text is not interpreted.
#include <cstdlib>
#include <cstring>

#include "vector/obj2d.h"

namespace {

constexpr int32_t TOKEN_MAX = 255;

// Multiplier for the next decimal number; deliberately outlives a parse.
int32_t reader_sign = 1;

struct Reader {
    const unsigned char* text;
    size_t position;
    char token[TOKEN_MAX + 1];
    int32_t length;
    List* result;
    Obj2D* open;            // between '{' and '}'
    Seg2D* pending;         // being filled
    int32_t coordinate;     // next of a.x, a.y, b.x, b.y
    uint32_t colour;
    bool colour_pending;
};

bool is_separator(unsigned char c)
{
    return (c >= 1 && c <= 32) || c >= 127 || c == ',' || c == ';';
}
bool is_printable(unsigned char c) { return c >= 33 && c <= 126; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

unsigned char current(const Reader& r) { return r.text[r.position]; }

void append(Reader& r, unsigned char c)
{
    // Bytes past the limit still belong to the word; they are just not kept.
    if (r.length < TOKEN_MAX) r.token[r.length++] = static_cast<char>(c);
}

void read_word(Reader& r)
{
    while (current(r) && !is_separator(current(r))) append(r, r.text[r.position++]);
}

// Reads the next token; false at the end of the text.
bool read_token(Reader& r)
{
    while (current(r) && is_separator(current(r))) r.position++;
    if (!current(r)) return false;
    r.length = 0;
    const unsigned char first = current(r);
    if (is_letter(first) || is_digit(first)) {
        read_word(r);
    } else {
        append(r, first);
        r.position++;
        if (first == '$') {
            if (is_letter(current(r)) || is_digit(current(r)))
                read_word(r);
            else if (is_printable(current(r)))
                append(r, r.text[r.position++]);
        }
    }
    r.token[r.length] = '\0';
    return true;
}

// Hexadecimal digits after the token's first byte; wraps past 32 bits.
uint32_t hex_value(const Reader& r)
{
    uint32_t value = 0;
    for (int32_t i = 1; i < r.length; i++) {
        const char c = lower(static_cast<unsigned char>(r.token[i]));
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else
            break;
        value = value << 4 | digit;
    }
    return value;
}

// Leading decimal digits; saturates rather than overflow.
int32_t decimal_value(const Reader& r)
{
    int32_t value = 0;
    for (int32_t i = 0; i < r.length && is_digit(static_cast<unsigned char>(r.token[i])); i++) {
        const int32_t digit = r.token[i] - '0';
        value = value > (INT32_MAX - digit) / 10 ? INT32_MAX : value * 10 + digit;
    }
    return value;
}

// Which text field a word names: 0 name, 1 version, 2 author, 3 type, -1 none.
int32_t keyword(const Reader& r)
{
    static const char* const keywords[] = {"name", "version", "author", "type"};
    if (!is_letter(static_cast<unsigned char>(r.token[0]))) return -1;
    for (int32_t k = 0; k < 4; k++) {
        const int32_t n = static_cast<int32_t>(std::strlen(keywords[k]));
        if (r.length > n) continue;
        int32_t i = 0;
        while (i < r.length && lower(static_cast<unsigned char>(r.token[i])) == keywords[k][i]) i++;
        if (i == r.length) return k;
    }
    return -1;
}

// The rest of the line after a keyword, or null when nothing is left.
char* read_text_value(Reader& r, bool is_name)
{
    // A name may begin with ',' or ';'; the other values may not.
    if (is_name)
        while (current(r) && !is_printable(current(r))) r.position++;
    else
        while (current(r) && is_separator(current(r))) r.position++;
    const size_t start = r.position;
    while (current(r) && current(r) != '\n') r.position++;
    if (r.position == start) return nullptr;
    const size_t n = r.position - start;
    char* value = static_cast<char*>(std::malloc(n + 1));
    if (!value) return nullptr;
    std::memcpy(value, r.text + start, n);
    value[n] = '\0';
    return value;
}

void set_text_field(Reader& r, int32_t field)
{
    char* value = read_text_value(r, field == 0);
    if (!r.open) {   // a header value: read and let go
        std::free(value);
        return;
    }
    char** slots[] = {&r.open->name, &r.open->version, &r.open->author, &r.open->type};
    if (r.open->owns_texts) std::free(*slots[field]);
    *slots[field] = value;
}

void take_hex(Reader& r)
{
    const uint32_t value = hex_value(r);
    if (!r.colour_pending) return;
    r.colour = value;
    r.colour_pending = false;
}

void take_decimal(Reader& r)
{
    const int32_t value = decimal_value(r) * reader_sign;
    reader_sign = 1;
    if (!r.pending) return;
    Seg2D* s = r.pending;
    switch (r.coordinate++) {
    case 0: s->a->x = value; break;
    case 1:
        s->a->y = value;
        s->a->colour = r.colour;
        break;
    case 2: s->b->x = value; break;
    default:
        s->b->y = value;
        s->b->colour = r.colour;
        r.pending = nullptr;
        if (r.open)
            obj2d_add_segment(r.open, s);
        else
            seg2d_free(&s);
        break;
    }
}

void interpret(Reader& r)
{
    const unsigned char first = static_cast<unsigned char>(r.token[0]);
    if (r.length == 1 && first == '#') {
        while (current(r) && current(r) != '\n') r.position++;
    } else if (r.length == 1 && first == '{') {
        if (!r.open) r.open = obj2d_new();
    } else if (r.length == 1 && first == '}') {
        list_push(r.result, r.open);
        r.open = nullptr;
    } else if (r.length == 1 && (first == '"' || first == '=')) {
    } else if (r.length == 1 && first == '-') {
        reader_sign = -1;
    } else if (first == '$') {
        take_hex(r);
    } else if (const int32_t field = keyword(r); field >= 0) {
        set_text_field(r, field);
    } else if (is_digit(first)) {
        take_decimal(r);
    } else if (first == 'x' || first == 'X' || first == 'h' || first == 'H') {
        take_hex(r);
    } else if (first == 'c' || first == 'C') {
        r.colour_pending = true;
    } else if (first == 's' || first == 'S') {
        if (!r.pending) {
            r.pending = seg2d_new();
            r.coordinate = 0;
        }
    }
}

}  // namespace

List* obj2d_parse_text(const char* text)
{
    if (!text) {
        diag_report(obj2d_diagnostics);
        return nullptr;
    }
    Reader r = {};
    r.text = reinterpret_cast<const unsigned char*>(text);
    r.result = list_new();
    if (!r.result) {
        diag_report(obj2d_diagnostics);
        return nullptr;
    }
    // A token that ends the text is not interpreted: texts end with a separator.
    while (read_token(r) && current(r)) interpret(r);
    obj2d_free(&r.open);
    seg2d_free(&r.pending);
    return r.result;
}
