// SAMPLE: a growable sequence of signed 32-bit integers with whole-sequence
// arithmetic (see sample.h for the audio glossary).
//
// Wrapping arithmetic is done in uint32_t so overflow stays defined; the
// loops are plain single passes that the compiler vectorises.
#include "audio/sample.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif


// Implements the Sample container, one owned array of int32_t with a count and a capacity, and the
// operations on it. Arithmetic and editing functions pass sample_usable before touching elements;
// on bad input they report through sample_diagnostics and return a neutral value or leave the
// Sample alone. sample_reserve replaces the storage, and since it returns nothing, its callers
// learn from count or capacity whether it worked. The heavy loops are called through the WideTable
// entries, while block handling, scales and argument checks stay here. The last functions convert
// Samples to and from text and raw bytes.
Diagnostics sample_diagnostics = {"SAMPLE error", false};

static void sample_error() { diag_report(sample_diagnostics); }

// A Sample whose elements can be read or written.
static bool sample_usable(const Sample* sample)
{
    // The rule the other functions rely on: 0 <= count <= capacity, and items may be null only
    // when capacity is 0. A usable Sample can therefore have null items, but then its count is 0.
    if (sample && (sample->items || sample->capacity == 0) && sample->count >= 0 &&
        sample->count <= sample->capacity)
        return true;
    sample_error();
    return false;
}

static int32_t wrap(uint32_t value) { return static_cast<int32_t>(value); }

#include "base/wide.h"
#if defined(WIDE_X86) && defined(QUON_WIDE_SIMDE)
#include <simde/x86/avx512/types.h>
// SIMDe 0.7.4 multiplies the low words as signed ints, which wrap as the
// instruction does but which the undefined-behaviour sanitizer stops at.
extern "C" {
SIMDE_FUNCTION_ATTRIBUTES simde__m512i simde_mm512_mullo_epi32(simde__m512i a, simde__m512i b)
    __attribute__((no_sanitize("signed-integer-overflow")));
}
#endif
#define WIDE_LOOPS "audio/sample_loops.inc"
#include "base/wide_builds.h"

namespace {
using Extreme = int32_t(const int32_t*, int32_t);
using Pairwise = void(int32_t*, const int32_t*, int32_t);
using ByValue = void(int32_t*, int32_t, int32_t);
constexpr WideTable<Extreme> max_table = WIDE_TABLE(run_max);
constexpr WideTable<Extreme> min_table = WIDE_TABLE(run_min);
// The results come back smallest first, then largest, the opposite of the argmax, argmin order of
// sample_arg_extremes.
constexpr WideTable<void(const int32_t*, int32_t, int32_t*, int32_t*)> extremes_table = WIDE_TABLE(run_extremes);
constexpr WideTable<Pairwise> mul_table = WIDE_TABLE(mul_items);
constexpr WideTable<Pairwise> add_table = WIDE_TABLE(add_items);
// ByValue loops take the items, then the count, then the operand. Both numbers are int32_t, so the
// compiler will not notice them swapped.
constexpr WideTable<ByValue> shr_table = WIDE_TABLE(shr_items);
constexpr WideTable<ByValue> shl_table = WIDE_TABLE(shl_items);
constexpr WideTable<ByValue> scale_table = WIDE_TABLE(scale_items);
constexpr WideTable<ByValue> div_pow2_table = WIDE_TABLE(div_pow2_items);
// Takes source, destination, count and the two scale words; sample_normalize passes the same array
// as source and destination.
constexpr WideTable<void(const int32_t*, int32_t*, int32_t, int32_t, uint32_t)> normalize_table = WIDE_TABLE(normalize_items);
// Plain functions around the tables, so that first_extreme can receive them as arguments.
int32_t run_max(const int32_t* items, int32_t n) { return max_table.in_use()(items, n); }
int32_t run_min(const int32_t* items, int32_t n) { return min_table.in_use()(items, n); }
}  // namespace

// The elements start at zero. Callers pass n above 0, because calloc may answer a zero size with
// null, which they would take for a failure.
static int32_t* sample_alloc(int32_t n)
{
    return static_cast<int32_t*>(std::calloc(static_cast<size_t>(n), sizeof(int32_t)));
}

// Starts with room for 32 elements and count 0. If the second allocation fails, the record is
// freed again and null is returned without a report.
Sample* sample_new()
{
    Sample* sample = static_cast<Sample*>(std::calloc(1, sizeof(Sample)));
    if (!sample) return nullptr;
    sample->items = sample_alloc(32);
    if (!sample->items) {
        std::free(sample);
        return nullptr;
    }
    sample->capacity = 32;
    return sample;
}

void sample_free(Sample** sample)
{
    if (!sample || !*sample) {
        sample_error();
        return;
    }
    std::free((*sample)->items);
    std::free(*sample);
    *sample = nullptr;
}

// Sets the capacity to exactly n, growing or shrinking; a smaller n cuts off the elements beyond
// it. Pointers into items are invalid after a change.
void sample_reserve(Sample* sample, int32_t n)
{
    if (!sample || n < 0) {
        sample_error();
        return;
    }
    if (n == sample->capacity) return;
    // Reserving 0 releases the storage. The Sample stays usable but empty, and sample_push refuses
    // it until sample_reserve or sample_resize gives it room again.
    if (n == 0) {
        std::free(sample->items);
        sample->items = nullptr;
        sample->count = sample->capacity = 0;
        return;
    }
    // The new block is obtained before the old one is touched, so a failure leaves contents and
    // capacity as they were.
    int32_t* items = sample_alloc(n);
    if (!items) {
        sample_error();
        return;
    }
    sample->count = std::min(sample->count, n);
    if (sample->count > 0)
        std::memcpy(items, sample->items, static_cast<size_t>(sample->count) * sizeof(int32_t));
    std::free(sample->items);
    sample->items = items;
    sample->capacity = n;
}

// Changes count and allocates only when n exceeds the capacity. Growing within the capacity does
// not clear anything: elements cut off by an earlier, smaller resize show up again with their old
// values.
void sample_resize(Sample* sample, int32_t n)
{
    if (!sample || n < 0) {
        sample_error();
        return;
    }
    if (n > sample->capacity) {
        sample_reserve(sample, n);
        // sample_reserve reports its own failure; a capacity other than n means count must not be
        // raised.
        if (sample->capacity != n) return;
    }
    sample->count = n;
}

// Makes room for one more element, doubling a full capacity.
static bool sample_grow_one(Sample* sample)
{
    if (!sample_usable(sample)) return false;
    if (sample->count < sample->capacity) return true;
    // Released storage (capacity 0) is refused rather than regrown.
    if (sample->capacity == 0 || sample->capacity > INT32_MAX / 2) {
        sample_error();
        return false;
    }
    sample_reserve(sample, sample->capacity * 2);
    // Checks the outcome instead of assuming it, since a failed reserve leaves the Sample full.
    return sample->count < sample->capacity;
}

void sample_push(Sample* sample, int32_t value)
{
    if (!sample_grow_one(sample)) return;
    sample->items[sample->count++] = value;
}

// The 0 returned for a bad index or an unusable Sample looks like a stored 0; only the report
// tells them apart.
int32_t sample_get(const Sample* sample, int32_t index)
{
    if (!sample_usable(sample)) return 0;
    if (index < 0 || index >= sample->count) {
        sample_error();
        return 0;
    }
    return sample->items[index];
}

void sample_set(Sample* sample, int32_t index, int32_t value)
{
    if (!sample_usable(sample)) return;
    if (index < 0 || index >= sample->count) {
        sample_error();
        return;
    }
    sample->items[index] = value;
}

void sample_copy_range(const Sample* source, Sample* destination, int32_t n,
                       int32_t source_start, int32_t destination_start)
{
    // The sums are formed in 64 bits, so a start and n near INT32_MAX cannot wrap and pass. The
    // ranges must lie within the counts, not just the capacities: the copy never extends the
    // destination.
    if (!sample_usable(source) || !sample_usable(destination) || !source->items ||
        !destination->items || source_start < 0 || destination_start < 0 ||
        int64_t{source_start} + n > source->count ||
        int64_t{destination_start} + n > destination->count) {
        sample_error();
        return;
    }
    // A zero or negative n gets here without tripping the sums above, and must stop before it is
    // cast to size_t.
    if (n <= 0) return;
    // memmove copies overlapping runs correctly in both directions.
    std::memmove(destination->items + destination_start, source->items + source_start,
                 static_cast<size_t>(n) * sizeof(int32_t));
}

// Writes a straight line of values over the indices between x0 and x1, both included, with an
// integer error term in place of a division for every element. Both ends must be existing indices.
void sample_ramp(Sample* sample, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (!sample_usable(sample)) return;
    if (x0 > x1) std::swap(x0, x1);
    if (x0 < 0 || x1 >= sample->count) {
        sample_error();
        return;
    }
    if (x0 == x1) {   // the steep walk below would never end
        sample->items[x0] = y0;
        return;
    }
    // The differences are taken in 64 bits because y0 and y1 may be up to 2^32 - 1 apart.
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = y1 < y0 ? int64_t{y0} - y1 : int64_t{y1} - y0;
    const int64_t step = y1 < y0 ? -1 : (y1 > y0 ? 1 : 0);
    int64_t y = y0;
    int32_t* out = sample->items;
    if (dy < dx) {
        // Shallow line: y moves by at most one step per index. From (0, 0) to (4, 2), dx is 4, dy
        // is 2 and err starts at 2; the values written are 0, 1, 1, 2, 2.
        int64_t err = dx >> 1;
        for (int32_t x = x0; x <= x1; ++x) {
            out[x] = static_cast<int32_t>(y);
            err -= dy;
            if (err <= 0) {
                err += dx;
                y += step;
            }
        }
    } else {
        // Steep line: y may move several steps between two indices. Each step costs dx and each
        // index adds dy, so the inner loop ends because dx is at least 1 here.
        int64_t err = dy >> 1;
        for (int32_t x = x0; x <= x1; ++x) {
            out[x] = static_cast<int32_t>(y);
            while (err > 0) {
                y += step;
                err -= dx;
            }
            err += dy;
        }
    }
}

void sample_clear(Sample* sample)
{
    if (!sample_usable(sample)) return;
    // With count 0 items may be null, which memset must not receive. The count itself stays the
    // same.
    if (sample->count > 0)
        std::memset(sample->items, 0, static_cast<size_t>(sample->count) * sizeof(int32_t));
}

namespace {

// The first position of the largest value (or, with `better` reversed, the
// smallest): the extreme of every block of 256 first, then a plain search of
// the first block that reached the winning value.
template <typename Better, typename Extreme>
int32_t first_extreme(const Sample* sample, Better better, Extreme extreme)
{
    // An empty or unusable Sample also gives 0, so a caller must check count before using the
    // result as an index.
    if (!sample_usable(sample) || sample->count == 0) return 0;
    constexpr int32_t BLOCK = 256;
    const int32_t* items = sample->items;
    const int32_t count = sample->count;
    int32_t best = items[0], best_block = 0;
    for (int32_t start = 0; start < count; start += BLOCK) {
        const int32_t value = extreme(items + start, std::min(BLOCK, count - start));
        // The comparison has to be strict: on a tie the earlier block stays, which makes the
        // result the first position of the extreme.
        if (better(value, best)) {
            best = value;
            best_block = start;
        }
    }
    // This search needs no bound, because best was found in the block starting here. With 600
    // elements and the largest first at 300, the blocks start at 0, 256 and 512, and the search
    // runs from 256 to 300.
    int32_t i = best_block;
    while (items[i] != best) i++;
    return i;
}

}  // namespace

int32_t sample_argmax(const Sample* sample)
{
    return first_extreme(sample, [](int32_t a, int32_t b) { return a > b; }, run_max);
}

int32_t sample_argmin(const Sample* sample)
{
    return first_extreme(sample, [](int32_t a, int32_t b) { return a < b; }, run_min);
}

void sample_arg_extremes(const Sample* sample, int32_t* argmax, int32_t* argmin)
{
    // Both outputs are required and are set to 0 before the Sample is checked, so they hold
    // defined values on the early returns too.
    if (!argmax || !argmin) return sample_error();
    *argmax = *argmin = 0;
    if (!sample_usable(sample) || sample->count == 0) return;
    // As first_extreme, for both at once: the blocks' extremes in one pass.
    constexpr int32_t BLOCK = 256;
    const int32_t* items = sample->items;
    const int32_t count = sample->count;
    int32_t high = items[0], low = items[0], high_block = 0, low_block = 0;
    for (int32_t start = 0; start < count; start += BLOCK) {
        int32_t block_low = 0, block_high = 0;
        extremes_table.in_use()(items + start, std::min(BLOCK, count - start), &block_low, &block_high);
        // Strict comparisons again, so ties resolve to the first position, as in sample_argmax and
        // sample_argmin.
        if (block_high > high) {
            high = block_high;
            high_block = start;
        }
        if (block_low < low) {
            low = block_low;
            low_block = start;
        }
    }
    int32_t i = high_block;
    while (items[i] != high) i++;
    *argmax = i;
    i = low_block;
    while (items[i] != low) i++;
    *argmin = i;
}

int32_t sample_max(const Sample* sample)
{
    if (!sample_usable(sample) || sample->count == 0) return 0;
    return run_max(sample->items, sample->count);
}

int32_t sample_min(const Sample* sample)
{
    if (!sample_usable(sample) || sample->count == 0) return 0;
    return run_min(sample->items, sample->count);
}

void sample_mul(Sample* sample, const Sample* other)
{
    if (!sample_usable(sample) || !sample_usable(other)) return;
    // Only the shared length is processed, so elements of the longer Sample beyond it take no
    // part. The same holds for sample_add.
    mul_table.in_use()(sample->items, other->items, std::min(sample->count, other->count));
}

void sample_add(Sample* sample, const Sample* other)
{
    if (!sample_usable(sample) || !sample_usable(other)) return;
    add_table.in_use()(sample->items, other->items, std::min(sample->count, other->count));
}

// A usable Sample and a shift of 0..31.
static bool sample_shift_valid(const Sample* sample, int32_t n)
{
    if (!sample_usable(sample)) return false;
    // Shifting a 32-bit value by 32 or more, or by a negative amount, is undefined in C++, hence
    // the limit.
    if (n >= 0 && n <= 31) return true;
    sample_error();
    return false;
}

void sample_shr(Sample* sample, int32_t n)
{
    if (!sample_shift_valid(sample, n)) return;
    shr_table.in_use()(sample->items, sample->count, n);
}

void sample_shl(Sample* sample, int32_t n)
{
    if (!sample_shift_valid(sample, n)) return;
    shl_table.in_use()(sample->items, sample->count, n);
}

void sample_scale(Sample* sample, int32_t factor)
{
    if (!sample_usable(sample)) return;
    scale_table.in_use()(sample->items, sample->count, factor);
}

void sample_div(Sample* sample, int32_t divisor)
{
    if (!sample_usable(sample)) return;
    if (divisor == 0) {
        sample_error();
        return;
    }
    // INT32_MIN / -1 traps in 32 bits; in 64 it wraps back to INT32_MIN.
    if (divisor == -1) {
        // Negation in unsigned arithmetic, where INT32_MIN maps to itself.
        for (int32_t i = 0; i < sample->count; ++i)
            sample->items[i] = wrap(0u - static_cast<uint32_t>(sample->items[i]));
        return;
    }
    // The sign test comes first: it keeps INT32_MIN out, for which divisor - 1 would overflow. 8 &
    // 7 is 0, so 8 takes the fast path with a shift of 3; 6 & 5 is 4, so 6 goes to the plain
    // division below.
    if (divisor > 0 && (divisor & (divisor - 1)) == 0) {
        // The blend's weight 8 every pattern change: a biased shift.
        div_pow2_table.in_use()(sample->items, sample->count, std::countr_zero(static_cast<uint32_t>(divisor)));
        return;
    }
    for (int32_t i = 0; i < sample->count; ++i) sample->items[i] /= divisor;
}

namespace {

// The 32.32 scale that takes the peak magnitude of items to level, as the
// two words normalize_items takes.
struct NormalizeScale {
    int32_t lo;
    uint32_t hi;
};

// Needs at least one element, which both callers check.
NormalizeScale normalize_scale(const int32_t* items, int32_t count, int32_t level)
{
    int32_t smallest = 0, largest = 0;
    extremes_table.in_use()(items, count, &smallest, &largest);
    const int64_t high = largest, low = smallest;
    // The floor of 1 avoids a division by zero for a silent Sample. The magnitudes are 64-bit
    // because -INT32_MIN does not fit in 32 bits.
    const int64_t peak = std::max({int64_t{1}, high < 0 ? -high : high, low < 0 ? -low : low});
    // The shift is done unsigned so that a negative level stays defined. The division truncates,
    // so a positive peak can land one below level: level 100 with peak 3 gives 99.
    const int64_t scale = static_cast<int64_t>(static_cast<uint64_t>(int64_t{level}) << 32) / peak;
    // 32.32: keep the upper word of the 64-bit product (wrapping only for
    // levels near the 32-bit limit, which nothing uses).
    // Only bits 32..63 of the product are kept, so with s = 2^32 hi + lo
    // they are ((x * lo) >> 32) + x * hi modulo 2^32. lo is taken signed
    // (32 x 32 products vectorise) and the 2^32 it lacks when its top bit is
    // set becomes one more x.
    const uint64_t s = static_cast<uint64_t>(scale);
    // With level 32767 and peak 16384, s is 2^33 - 2^18: upper word 1, lower word with its top bit
    // set. So lo is -262144 and hi is 1 + 1 = 2. The peak then gives (16384 * -262144 >> 32) +
    // 16384 * 2 = -1 + 32768 = 32767.
    return {static_cast<int32_t>(static_cast<uint32_t>(s)),
            static_cast<uint32_t>(s >> 32) + static_cast<uint32_t>((s >> 31) & 1)};
}

}  // namespace

void sample_normalize(Sample* sample, int32_t level)
{
    if (!sample_usable(sample) || sample->count == 0) return;
    const NormalizeScale scale = normalize_scale(sample->items, sample->count, level);
    normalize_table.in_use()(sample->items, sample->items, sample->count, scale.lo, scale.hi);
}

void sample_normalized_copy(const Sample* source, Sample* destination, int32_t level)
{
    if (!sample_usable(source) || !sample_usable(destination)) return;
    sample_resize(destination, source->count);
    // Resizing can fail and leave the old count, in which case nothing is written. An empty source
    // leaves the destination empty.
    if (destination->count != source->count || source->count == 0) return;
    const NormalizeScale scale = normalize_scale(source->items, source->count, level);
    normalize_table.in_use()(source->items, destination->items, source->count, scale.lo, scale.hi);
}

// Rotation towards higher indices by a, 0 <= a < count, through one
// temporary of count elements.
static void sample_rotate_by(Sample* sample, int32_t a)
{
    const int32_t count = sample->count;
    if (count == 0 || a == 0) return;
    std::unique_ptr<int32_t[]> temp(new (std::nothrow) int32_t[static_cast<size_t>(count)]);
    if (!temp) {
        sample_error();
        return;
    }
    int32_t* items = sample->items;
    // The last a elements move to the front: 1 2 3 4 5 with a = 2 becomes 4 5 1 2 3.
    const size_t tail = static_cast<size_t>(a), head = static_cast<size_t>(count - a);
    std::memcpy(temp.get(), items + head, tail * sizeof(int32_t));
    std::memcpy(temp.get() + tail, items, head * sizeof(int32_t));
    std::memcpy(items, temp.get(), static_cast<size_t>(count) * sizeof(int32_t));
}

void sample_rotate(Sample* sample, int32_t amount)
{
    if (!sample_usable(sample)) return;
    if (amount < 0) {
        sample_error();
        return;
    }
    // The remainder brings the amount below count, as sample_rotate_by demands; an empty Sample is
    // skipped because the remainder by 0 is undefined.
    if (sample->count > 0) sample_rotate_by(sample, amount % sample->count);
}

void sample_rotate_left(Sample* sample, int32_t amount)
{
    if (!sample_usable(sample)) return;
    if (amount < 0) {
        sample_error();
        return;
    }
    if (sample->count > 0) {
        const int32_t a = amount % sample->count;
        // Left by a is right by count - a: five elements and amount 7 give a = 2, so a rotation by
        // 3 turns 1 2 3 4 5 into 3 4 5 1 2. When a is 0, count - a would equal count, outside the
        // helper's range.
        sample_rotate_by(sample, a == 0 ? 0 : sample->count - a);
    }
}

Sample* sample_clone(const Sample* sample)
{
    if (!sample_usable(sample)) return nullptr;
    Sample* copy = static_cast<Sample*>(std::calloc(1, sizeof(Sample)));
    if (!copy) return nullptr;
    if (sample->count > 0) {
        copy->items = sample_alloc(sample->count);
        if (!copy->items) {
            std::free(copy);
            return nullptr;
        }
        std::memcpy(copy->items, sample->items, static_cast<size_t>(sample->count) * sizeof(int32_t));
    }
    // The copy has no spare room. The clone of an empty Sample has capacity 0 and null items, so
    // sample_push refuses it until it is given storage.
    copy->count = copy->capacity = sample->count;
    return copy;
}

void sample_remove_at(Sample* sample, int32_t index)
{
    if (!sample_usable(sample)) return;
    if (index < 0 || index >= sample->count) {
        sample_error();
        return;
    }
    // Closes the gap by moving the rest down one place; for the last index that is zero elements.
    // The capacity does not shrink.
    std::memmove(sample->items + index, sample->items + index + 1,
                 static_cast<size_t>(sample->count - index - 1) * sizeof(int32_t));
    --sample->count;
}

void sample_insert(Sample* sample, int32_t index, int32_t value)
{
    if (!sample_usable(sample)) return;
    // index may equal count, which appends.
    if (index < 0 || index > sample->count) {
        sample_error();
        return;
    }
    // Growing may replace items, so it must come before any address into the array is formed.
    if (!sample_grow_one(sample)) return;
    std::memmove(sample->items + index + 1, sample->items + index,
                 static_cast<size_t>(sample->count - index) * sizeof(int32_t));
    sample->items[index] = value;
    ++sample->count;
}

// Inserts all of other before index; index equal to count appends. When room is lacking, the
// capacity grows to exactly the new count rather than doubling.
void sample_insert_all(Sample* sample, int32_t index, const Sample* other)
{
    if (!sample_usable(sample) || !sample_usable(other)) return;
    // Testing the sum in 64 bits here is what allows old_count + n to be computed in int32_t
    // below.
    if (index < 0 || index > sample->count || int64_t{sample->count} + other->count > INT32_MAX) {
        sample_error();
        return;
    }
    const int32_t n = other->count;
    if (n == 0) return;
    // Copy first: the other Sample may be this one.
    std::unique_ptr<int32_t[]> copy(new (std::nothrow) int32_t[static_cast<size_t>(n)]);
    if (!copy) {
        sample_error();
        return;
    }
    std::memcpy(copy.get(), other->items, static_cast<size_t>(n) * sizeof(int32_t));
    const int32_t old_count = sample->count;
    if (old_count + n > sample->capacity) {
        sample_reserve(sample, old_count + n);
        if (sample->capacity < old_count + n) return;
    }
    // The tail moves up by n before the copy fills the gap; the other way round, the copy would
    // overwrite elements not yet moved.
    std::memmove(sample->items + index + n, sample->items + index,
                 static_cast<size_t>(old_count - index) * sizeof(int32_t));
    std::memcpy(sample->items + index, copy.get(), static_cast<size_t>(n) * sizeof(int32_t));
    sample->count = old_count + n;
}

int32_t sample_find(const Sample* sample, int32_t start, int32_t key)
{
    if (!sample_usable(sample)) return -1;
    // A negative start searches from the beginning, and one at or past count finds nothing. The
    // result -1 stands both for "not found" and for an unusable Sample.
    for (int32_t i = std::max(start, 0); i < sample->count; ++i)
        if (sample->items[i] == key) return i;
    return -1;
}

void sample_reverse(Sample* sample)
{
    if (!sample_usable(sample)) return;
    std::reverse(sample->items, sample->items + sample->count);
}

void sample_add_shifted(Sample* sample, const Sample* other, int32_t factor)
{
    if (!sample_usable(sample) || !sample_usable(other)) return;
    const int32_t n = std::min(sample->count, other->count);
    for (int32_t i = 0; i < n; ++i) {
        // factor is 16.16 fixed point: 65536 adds other unchanged, 32768 adds half. The shift
        // rounds down, so at half weight 5 contributes 2 and -5 contributes -3.
        const int64_t term = (int64_t{factor} * other->items[i]) >> 16;
        sample->items[i] = wrap(static_cast<uint32_t>(sample->items[i]) + static_cast<uint32_t>(term));
    }
}

void sample_add_ratio(Sample* sample, const Sample* other, int32_t factor, int32_t divisor)
{
    if (!sample_usable(sample) || !sample_usable(other)) return;
    if (divisor == 0) {
        sample_error();
        return;
    }
    const int32_t n = std::min(sample->count, other->count);
    for (int32_t i = 0; i < n; ++i) {
        // Multiplies in 64 bits before dividing, which keeps the precision. Unlike the shift in
        // sample_add_shifted, division rounds towards zero: -5 with 1/2 contributes -2.
        const int64_t term = int64_t{factor} * other->items[i] / divisor;
        sample->items[i] = wrap(static_cast<uint32_t>(sample->items[i]) + static_cast<uint32_t>(term));
    }
}

void sample_fit_range(Sample* sample, int32_t low, int32_t high)
{
    if (!sample_usable(sample) || sample->count == 0) return;
    // The extremes are taken before the loop, which overwrites the elements they come from.
    const int64_t min = sample_min(sample), span = int64_t{sample_max(sample)} - min;
    // A 32.32 factor, or 0 when all elements are equal, which then sets them all to low. Mapping
    // 10 .. 20 onto 0 .. 100 gives a factor of exactly 10, so 15 becomes (15 - 10) * 10 = 50. The
    // quotient is truncated, so the largest element can end one below high.
    const int64_t scale =
        span == 0 ? 0 : static_cast<int64_t>(static_cast<uint64_t>(int64_t{high} - low) << 32) / span;
    for (int32_t i = 0; i < sample->count; ++i) {
        const uint64_t product = static_cast<uint64_t>(sample->items[i] - min) * static_cast<uint64_t>(scale);
        sample->items[i] = wrap(static_cast<uint32_t>(low) +
                                static_cast<uint32_t>(static_cast<int64_t>(product) >> 32));
    }
}

int32_t sample_match_count(const Sample* sample, const Sample* other, int32_t offset)
{
    if (!sample_usable(sample) || !sample_usable(other)) return 0;
    int32_t matches = 0;
    for (int32_t i = 0; i < other->count; ++i) {
        // Element i of other is compared with element i + offset of sample, and positions outside
        // sample do not count. For 1 2 3 against 2 3, offset 1 gives 2 matches. The 64-bit sum
        // keeps large offsets from wrapping.
        const int64_t j = int64_t{i} + offset;
        if (j >= 0 && j < sample->count && sample->items[j] == other->items[i]) ++matches;
    }
    return matches;
}

int32_t sample_best_offset(const Sample* sample, const Sample* other)
{
    if (!sample_usable(sample) || !sample_usable(other)) return 0;
    int32_t best = 0, best_count = -1;
    // Covers the offsets at which two non-empty Samples overlap by at least one element. Each one
    // is a full pass over other, so the time grows with the product of the counts.
    for (int32_t offset = 1 - other->count; offset < sample->count; ++offset) {
        const int32_t matches = sample_match_count(sample, other, offset);
        // Strictly greater, so the smallest of equally good offsets wins. As best_count starts at
        // -1, the first offset tried is accepted even with no match.
        if (matches > best_count) {
            best_count = matches;
            best = offset;
        }
    }
    return best;
}

void sample_resample(Sample* sample, int32_t length)
{
    if (!sample_usable(sample)) return;
    // There is nothing to repeat when an empty Sample is asked to grow; length 0 is allowed and
    // empties it.
    if (length < 0 || (sample->count == 0 && length > 0)) {
        sample_error();
        return;
    }
    // The old elements are read from a clone, because when stretching, writing in place would
    // overwrite elements still to be read.
    Sample* old = sample_clone(sample);
    if (!old) {
        sample_error();
        return;
    }
    sample_resize(sample, length);
    // Picks the element at i * old count / length, rounded down, without blending: four elements
    // cut to two keep indices 0 and 2, two stretched to four read 0 0 1 1. If the resize failed,
    // the Sample keeps its old contents.
    if (sample->count == length)
        for (int32_t i = 0; i < length; ++i)
            sample->items[i] = old->items[int64_t{i} * old->count / length];
    sample_free(&old);
}

// end is exclusive, so start == end gives an empty Sample. The caller owns the result.
Sample* sample_slice(const Sample* sample, int32_t start, int32_t end)
{
    if (!sample_usable(sample)) return nullptr;
    if (start < 0 || end < start || end > sample->count) {
        sample_error();
        return nullptr;
    }
    Sample* slice = sample_new();
    if (!slice) return nullptr;
    sample_resize(slice, end - start);
    if (slice->count != end - start) {
        sample_free(&slice);
        return nullptr;
    }
    if (end > start)
        std::memcpy(slice->items, sample->items + start, static_cast<size_t>(end - start) * sizeof(int32_t));
    return slice;
}

Sample* sample_from_chars(const char* chars, int32_t n)
{
    if (!chars || n < 0) {
        sample_error();
        return nullptr;
    }
    Sample* sample = sample_new();
    if (!sample) return nullptr;
    sample_resize(sample, n);
    if (sample->count != n) {
        sample_free(&sample);
        return nullptr;
    }
    // The cast fixes the sign whatever plain char is on the platform: byte 0xFF becomes -1. A zero
    // byte is an element like any other, not an end mark.
    for (int32_t i = 0; i < n; ++i) sample->items[i] = static_cast<signed char>(chars[i]);
    return sample;
}

void sample_copy_into(const Sample* source, Sample* destination)
{
    if (!sample_usable(source) || !sample_usable(destination)) return;
    const int32_t n = std::min(source->count, destination->count);
    // Copies the shared length and leaves the destination's count alone. memmove also allows
    // source and destination to be the same Sample.
    if (n > 0) std::memmove(destination->items, source->items, static_cast<size_t>(n) * sizeof(int32_t));
}

bool sample_equal(const Sample* a, const Sample* b)
{
    if (!sample_usable(a) || !sample_usable(b)) return false;
    // Compares counts and elements but not capacities. The test for 0 keeps possibly null items
    // away from memcmp.
    return a->count == b->count &&
           (a->count == 0 || std::memcmp(a->items, b->items, static_cast<size_t>(a->count) * sizeof(int32_t)) == 0);
}

// Gives for example "SAMPLE { 2", then 1 and -2 on lines of their own, the last followed by " }".
// sample_parse_text reads this form back; the caller releases the text with free.
char* sample_to_text(const Sample* sample)
{
    if (!sample_usable(sample)) return nullptr;
    // "-2147483648" plus its newline is the longest element.
    const size_t size = 32 + static_cast<size_t>(sample->count) * 12;
    char* text = static_cast<char*>(std::calloc(size, 1));
    if (!text) return nullptr;
    size_t used = static_cast<size_t>(std::snprintf(text, size, "SAMPLE { %d", sample->count));
    for (int32_t i = 0; i < sample->count; ++i)
        used += static_cast<size_t>(std::snprintf(text + used, size - used, "\n%d", sample->items[i]));
    std::snprintf(text + used, size - used, " }\n");
    return text;
}

// A cursor over text with its length in hand: nothing reads past `end`.
struct TextCursor {
    const char* at;
    const char* end;
};

static void skip_space(TextCursor& c)
{
    while (c.at < c.end && (*c.at == ' ' || *c.at == '\n' || *c.at == '\t' || *c.at == '\r')) ++c.at;
}

static bool take_word(TextCursor& c, const char* word)
{
    skip_space(c);
    const size_t n = std::strlen(word);
    // The remaining length is compared first, so memcmp stays inside the text. No separator is
    // needed after the word: "SAMPLE{" is accepted. After a mismatch only the skipped space has
    // been consumed.
    if (static_cast<size_t>(c.end - c.at) < n || std::memcmp(c.at, word, n) != 0) return false;
    c.at += n;
    return true;
}

static bool take_int(TextCursor& c, int32_t& value)
{
    skip_space(c);
    bool negative = false;
    if (c.at < c.end && (*c.at == '-' || *c.at == '+')) negative = *c.at++ == '-';
    if (c.at >= c.end || *c.at < '0' || *c.at > '9') return false;
    int64_t magnitude = 0;
    while (c.at < c.end && *c.at >= '0' && *c.at <= '9') {
        magnitude = magnitude * 10 + (*c.at++ - '0');
        // Allows 2147483648 for the moment, since with a minus sign it is INT32_MIN; the test
        // after the loop refuses it without one. Leaving early also keeps long digit runs from
        // overflowing.
        if (magnitude > int64_t{INT32_MAX} + 1) return false;
    }
    if (!negative && magnitude > INT32_MAX) return false;
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

Sample* sample_parse_text(const char* text, size_t size)
{
    if (!text) {
        sample_error();
        return nullptr;
    }
    TextCursor c = {text, text + size};
    int32_t count = 0;
    // Every element needs at least a digit and a separator, so a count the
    // text cannot hold is refused before anything is allocated.
    if (!take_word(c, "SAMPLE") || !take_word(c, "{") || !take_int(c, count) || count < 0 ||
        static_cast<size_t>(count) > static_cast<size_t>(c.end - c.at) / 2) {
        sample_error();
        return nullptr;
    }
    Sample* sample = sample_new();
    if (!sample) return nullptr;
    // At least 1, because reserving 0 would release the storage and a later sample_push would be
    // refused.
    sample_reserve(sample, std::max(count, 1));
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!take_int(c, value)) {
            sample_free(&sample);
            sample_error();
            return nullptr;
        }
        sample->items[sample->count++] = value;
    }
    // The closing brace must follow the announced number of elements, so a count that is too small
    // is refused as well. Text after the brace is not looked at.
    if (!take_word(c, "}")) {
        sample_free(&sample);
        sample_error();
        return nullptr;
    }
    return sample;
}

// The letters are case-sensitive here; sam.cpp lowers them with order_of and sign_of before
// calling.
static bool raw_format_valid(int32_t bits, char order, char sign)
{
    return (bits == 8 || bits == 16 || bits == 24 || bits == 32) && (order == 'b' || order == 'l') &&
           (sign == 's' || sign == 'u');
}

size_t sample_write_raw(const Sample* sample, unsigned char* out, size_t size, int32_t bits,
                        char order, char sign)
{
    if (!sample_usable(sample) || !out || !raw_format_valid(bits, order, sign)) {
        sample_error();
        return 0;
    }
    const size_t width = static_cast<size_t>(bits / 8);
    const uint32_t offset = sign == 'u' ? 1u << (bits - 1) : 0u;
    // Writes just the whole elements that fit: 5 bytes of room at 16 bits take 2 elements, and 4
    // is returned.
    const size_t n = std::min(static_cast<size_t>(sample->count), size / width);
    for (size_t i = 0; i < n; ++i) {
        // Elements are not clamped; the low bits are stored, so 70000 at 16 bits is written as
        // 4464. For unsigned output the offset moves the lowest value to 0: at 8 bits, -128
        // becomes 0.
        const uint32_t value = static_cast<uint32_t>(sample->items[i]) + offset;
        for (size_t b = 0; b < width; ++b) {
            // Little endian puts the low byte first, big endian the high one: at 16 bits 0x1234 is
            // written as 34 12 or as 12 34.
            const size_t shift = 8 * (order == 'l' ? b : width - 1 - b);
            out[i * width + b] = static_cast<unsigned char>(value >> shift);
        }
    }
    return n * width;
}

Sample* sample_read_raw(const unsigned char* data, size_t size, int32_t bits, char order,
                        char sign)
{
    if (!data || !raw_format_valid(bits, order, sign)) {
        sample_error();
        return nullptr;
    }
    const size_t width = static_cast<size_t>(bits / 8);
    // Bytes left over after the last whole element are ignored.
    const size_t n = size / width;
    if (n > INT32_MAX) {
        sample_error();
        return nullptr;
    }
    Sample* sample = sample_new();
    if (!sample) return nullptr;
    sample_resize(sample, static_cast<int32_t>(n));
    if (sample->count != static_cast<int32_t>(n)) {
        sample_free(&sample);
        return nullptr;
    }
    const uint32_t offset = sign == 'u' ? 1u << (bits - 1) : 0u;
    const int shift_up = 32 - bits;
    for (size_t i = 0; i < n; ++i) {
        uint32_t value = 0;
        for (size_t b = 0; b < width; ++b) {
            const size_t shift = 8 * (order == 'l' ? b : width - 1 - b);
            value |= uint32_t{data[i * width + b]} << shift;
        }
        // For unsigned input this may borrow into the bits above the element, which the shifts
        // below discard: 8-bit 0x7F minus 0x80 is 0xFFFFFFFF and ends as -1. At 32 bits shift_up
        // is 0 and the value is taken as it is.
        value -= offset;
        // Sign-extend the n-bit value.
        sample->items[i] = static_cast<int32_t>(value << shift_up) >> shift_up;
    }
    return sample;
}
