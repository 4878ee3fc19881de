// The sample buffer: growth, validated access, the ramp rule, the 32.32
// normalisation, rotation, wrapping arithmetic and the byte readers.
#include "audio/sample.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/wide_support.h"
#include "support/diag_capture.h"

namespace {

// A Sample owned by the test.
struct Owned {
    // Each Owned is the sole holder of its pointer, because the destructor frees it; a test passes
    // the object itself on, not a copy of it.
    Sample* s;
    // Values go in by sample_push, so a list of up to 32 leaves the capacity at the initial 32.
    // Tests that expect capacity 32 rely on that.
    explicit Owned(std::vector<int32_t> values = {}) : s(sample_new())
    {
        for (int32_t v : values) sample_push(s, v);
    }
    ~Owned()
    {
        if (s) sample_free(&s);
    }
    Sample* operator->() const { return s; }
    // Lets an Owned stand wherever a function takes a Sample*, so the calls below read as they
    // would with a bare pointer.
    operator Sample*() const { return s; }
};

// Copies only the first count items; storage beyond them is not compared. With released storage
// (null items, count 0) the result is an empty vector.
std::vector<int32_t> values(const Sample* s) { return {s->items, s->items + s->count}; }

}  // namespace

TEST(Sample, NewIsEmptyWith32ZeroedElements)
{
    Owned s;
    ASSERT_NE(s.s, nullptr);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->capacity, 32);
    // Reads items directly, since sample_get refuses an index at or above the count, which is 0
    // here.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(s->items[i], 0);
}

TEST(Sample, FreeNullsTheOwner)
{
    Sample* s = sample_new();
    sample_free(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(Sample, PushDoublesAtThe33rdElement)
{
    Owned s;
    for (int i = 0; i < 32; ++i) sample_push(s, i);
    EXPECT_EQ(s->capacity, 32);
    // This push finds count and capacity both at 32. The storage must double and still hold the
    // earlier elements, so both the new last one and the first are read back.
    sample_push(s, 32);
    EXPECT_EQ(s->capacity, 64);
    EXPECT_EQ(s->count, 33);
    EXPECT_EQ(sample_get(s, 32), 32);
    EXPECT_EQ(sample_get(s, 0), 0);
}

TEST(Sample, PushOnReleasedStorageIsRefused)
{
    Owned s({1});
    // Reserving 0 releases the storage, and doubling a capacity of 0 gives no room. The push must
    // therefore report once and leave the count and capacity at 0.
    sample_reserve(s, 0);
    EXPECT_EQ(s->items, nullptr);
    DiagCapture capture(sample_diagnostics);
    sample_push(s, 5);
    EXPECT_EQ(capture.output(), "SAMPLE error\n");
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->capacity, 0);
}

TEST(Sample, ResizeWithinCapacityBringsOldValuesBack)
{
    Owned s({1, 2, 3, 4});
    // Shrinking changes only the count and leaves 2, 3, 4 in the storage, so growing back within
    // the capacity shows them again. A caller that wants zeros there has to write them.
    sample_resize(s, 1);
    sample_resize(s, 4);
    EXPECT_EQ(values(s), (std::vector<int32_t>{1, 2, 3, 4}));
    sample_resize(s, 40);   // beyond the capacity: exactly 40, zeros after the old count
    EXPECT_EQ(s->capacity, 40);
    EXPECT_EQ(sample_get(s, 3), 4);
    for (int i = 4; i < 40; ++i) EXPECT_EQ(sample_get(s, i), 0) << i;
}

TEST(Sample, ReserveShrinksCountAndKeepsLeadingElements)
{
    Owned s({5, 6, 7});
    // Reserve sets the capacity exactly, even downwards; a count above it is cut to match, here
    // from 3 to 2.
    sample_reserve(s, 2);
    EXPECT_EQ(s->capacity, 2);
    EXPECT_EQ(values(s), (std::vector<int32_t>{5, 6}));
    sample_reserve(s, 0);
    EXPECT_EQ(s->count, 0);
    EXPECT_EQ(s->items, nullptr);
}

TEST(Sample, GetAndSetOutsideAreRefused)
{
    Owned s({9, 8});
    DiagCapture capture(sample_diagnostics);
    // A refused read returns 0, which a stored zero would too, so only the diagnostics tell them
    // apart. Index 2 is within the capacity of 32 but equals the count, and the count is the
    // limit. Four refused calls give four lines.
    EXPECT_EQ(sample_get(s, -1), 0);
    EXPECT_EQ(sample_get(s, 2), 0);
    sample_set(s, -1, 1);
    sample_set(s, 2, 1);
    EXPECT_EQ(capture.output(), "SAMPLE error\nSAMPLE error\nSAMPLE error\nSAMPLE error\n");
    EXPECT_EQ(values(s), (std::vector<int32_t>{9, 8}));
    EXPECT_EQ(s->count, 2);
}

TEST(Sample, CopyRangeOverlappingShiftsWithoutSmearing)
{
    Owned s({1, 2, 3, 4, 5});
    // The arguments after the samples are length, source start and target start. Copying upwards
    // element by element within one sample would spread the first value and give 1, 1, 1, 1, 1;
    // the second call checks the downward direction.
    sample_copy_range(s, s, 4, 0, 1);
    EXPECT_EQ(values(s), (std::vector<int32_t>{1, 1, 2, 3, 4}));
    sample_copy_range(s, s, 4, 1, 0);
    EXPECT_EQ(values(s), (std::vector<int32_t>{1, 2, 3, 4, 4}));
}

TEST(Sample, CopyRangeOutOfBoundsChangesNothing)
{
    Owned a({1, 2, 3}), b({0, 0, 0});
    struct Case { int32_t n, from, to; };
    // In turn: the source range ends past the count, the target range does, the source start is
    // negative, the target start is negative. Nothing is clipped to the part that would fit.
    for (const Case c : {Case{3, 1, 0}, Case{3, 0, 1}, Case{1, -1, 0}, Case{1, 0, -1}}) {
        sample_copy_range(a, b, c.n, c.from, c.to);
        EXPECT_EQ(values(b), (std::vector<int32_t>{0, 0, 0})) << c.n << " " << c.from << " " << c.to;
    }
    // Both ranges end exactly at the count of 3, the last position still allowed.
    sample_copy_range(a, b, 2, 1, 1);
    EXPECT_EQ(values(b), (std::vector<int32_t>{0, 2, 3}));
}

TEST(Sample, RampSteepAndShallowBranchesReachTheirEnds)
{
    Owned s;
    sample_resize(s, 22050);
    // Steep: 32767 levels over 22049 steps, so the value rises by more than one per index. Both
    // ends must still be hit exactly, rising and falling.
    sample_ramp(s, 0, 0, 22049, 32767);
    EXPECT_EQ(sample_get(s, 0), 0);
    EXPECT_EQ(sample_get(s, 22049), 32767);
    sample_ramp(s, 0, 32767, 22049, 0);
    EXPECT_EQ(sample_get(s, 0), 32767);
    EXPECT_EQ(sample_get(s, 22049), 0);
    for (int i = 1; i < 22050; ++i) ASSERT_LE(sample_get(s, i), sample_get(s, i - 1));

    // Shallow: more indices than levels, each level held over a run.
    Owned t;
    sample_resize(t, 11);
    // The expected values are i * 3 / 10 rounded to nearest, halves upwards: index 2 is 0.6 and
    // gives 1, index 5 is 1.5 and gives 2, index 9 is 2.7 and gives 3.
    sample_ramp(t, 0, 0, 10, 3);
    EXPECT_EQ(values(t), (std::vector<int32_t>{0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3}));
}

TEST(Sample, RampWithSwappedXStartsWithY0AtTheLowerIndex)
{
    Owned s({9, 9, 9, 9, 9, 9, 9});
    sample_ramp(s, 5, 10, 2, 40);
    EXPECT_EQ(values(s), (std::vector<int32_t>{9, 9, 10, 15, 25, 35, 9}));
    sample_ramp(s, 3, 7, 3, 100);   // one index: y0 only
    EXPECT_EQ(sample_get(s, 3), 7);
    // Seven elements end at index 6, so the whole ramp is dropped rather than cut off, and index 0
    // keeps its 9.
    sample_ramp(s, 0, 0, 7, 1);     // upper end outside: refused
    EXPECT_EQ(sample_get(s, 0), 9);
}

// The whole-sequence loops run in every wide build.
class SampleEachBuild : public EachWideBuild {};

TEST_P(SampleEachBuild, Extremes)
{
    // Both extremes occur twice, at 1 and 2 and at 4 and 5; the lower position is the answer.
    Owned s({3, 7, 7, 1, -4, -4});
    EXPECT_EQ(sample_max(s), 7);
    EXPECT_EQ(sample_min(s), -4);
    EXPECT_EQ(sample_argmax(s), 1);
    EXPECT_EQ(sample_argmin(s), 4);
}

TEST_P(SampleEachBuild, ExtremePositionsAreTheFirstOnesForEveryLengthAndTie)
{
    // Against the plain scan, with the extremes repeated on both sides of
    // the searched blocks' edges.
    std::mt19937 random_values(3);
    // The lengths lie around multiples of 256, leaving remainders such as 255, 0 and 1, and end
    // with a loop-sized buffer.
    for (int32_t n : {1, 2, 255, 256, 257, 511, 513, 1000, 176400}) {
        std::vector<int32_t> v(static_cast<size_t>(n));
        for (int32_t& x : v) x = static_cast<int32_t>(random_values() % 2001) - 1000;
        // Odd positions get the maximum and even ones the minimum, far outside the random
        // -1000..1000. For n = 1000 the maximum lands at 999 and 255, so 255 must win; the minimum
        // lands at 500, 256 and 0, so 0 must win.
        for (int32_t at : {n - 1, n / 2, 256, 255, 0})
            if (at >= 0 && at < n) v[static_cast<size_t>(at)] = at % 2 ? INT32_MAX : INT32_MIN;
        Owned s(v);
        // The strict comparisons keep the earlier of two equal values, which is the tie rule being
        // tested.
        int32_t high = 0, low = 0;
        for (int32_t i = 1; i < n; i++) {
            if (v[static_cast<size_t>(i)] > v[static_cast<size_t>(high)]) high = i;
            if (v[static_cast<size_t>(i)] < v[static_cast<size_t>(low)]) low = i;
        }
        EXPECT_EQ(sample_argmax(s), high) << n;
        EXPECT_EQ(sample_argmin(s), low) << n;
        // Starting from -1, which is no position, shows an output that was never written.
        int32_t both_high = -1, both_low = -1;
        sample_arg_extremes(s, &both_high, &both_low);
        EXPECT_EQ(both_high, high) << n;
        EXPECT_EQ(both_low, low) << n;
    }
    // An empty sample also answers 0, though no element is there, so a caller has to check the
    // count before using the position.
    Owned empty;
    EXPECT_EQ(sample_argmax(empty), 0);
    EXPECT_EQ(sample_argmin(empty), 0);
    int32_t both_high = -1, both_low = -1;
    sample_arg_extremes(empty, &both_high, &both_low);
    EXPECT_EQ(both_high, 0);
    EXPECT_EQ(both_low, 0);
}

TEST_P(SampleEachBuild, ArithmeticWrapsAt32Bits)
{
    Owned a({INT32_MAX, INT32_MIN, 70000, -3, 5}), b({1, -1, 70000, 2});
    sample_add(a, b);   // the fifth element is beyond b: untouched
    EXPECT_EQ(values(a), (std::vector<int32_t>{INT32_MIN, INT32_MAX, 140000, -1, 5}));
    sample_mul(a, b);
    EXPECT_EQ(sample_get(a, 0), INT32_MIN);
    EXPECT_EQ(sample_get(a, 1), -INT32_MAX);
    // The product 9800000000 does not fit in 32 bits and keeps its low ones, 1210065408. The
    // unsigned operands make that wrap well defined in the expectation.
    EXPECT_EQ(sample_get(a, 2), static_cast<int32_t>(140000u * 70000u));
    EXPECT_EQ(sample_get(a, 4), 5);

    Owned c({INT32_MAX, -3, 3, INT32_MIN});
    sample_scale(c, 2);
    EXPECT_EQ(values(c), (std::vector<int32_t>{-2, -6, 6, 0}));
    Owned d({-3, 3, -1});
    // The shift rounds down, so -3 gives -2, while sample_div below truncates towards zero and
    // turns -7 / 2 into -3. The two are not interchangeable for negative values.
    sample_shr(d, 1);
    EXPECT_EQ(values(d), (std::vector<int32_t>{-2, 1, -1}));
    Owned e({-7, 7, INT32_MIN});
    sample_div(e, 2);
    EXPECT_EQ(values(e), (std::vector<int32_t>{-3, 3, INT32_MIN / 2}));
    Owned f({INT32_MIN, 5});
    // The true quotient of INT32_MIN is 2^31, one more than fits, and wraps back to INT32_MIN.
    sample_div(f, -1);   // would trap in 32-bit division
    EXPECT_EQ(values(f), (std::vector<int32_t>{INT32_MIN, -5}));
    sample_div(f, 0);    // refused
    EXPECT_EQ(values(f), (std::vector<int32_t>{INT32_MIN, -5}));
}

// Powers of two take a shift; every divisor must truncate like '/'.
TEST_P(SampleEachBuild, DivMatchesTruncatingDivision)
{
    const std::vector<int32_t> x = {0, 1, -1, 7, -7, 8, -8, 9, -9, 1000, -1000, INT32_MAX, INT32_MIN, INT32_MIN + 1,
                                    123456789, -123456789};
    // A bare shift would fail on negative values: -9 >> 3 is -2, but -9 / 8 is -1. INT32_MIN is
    // included because its magnitude has no positive 32-bit form. The expectation divides in 64
    // bits.
    for (int32_t d : {1, 2, 3, 4, 8, 127, 1 << 20, 1 << 30, INT32_MAX, -2, -8, -127, INT32_MIN}) {
        Owned s(x);
        sample_div(s, d);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(s->items[i], static_cast<int32_t>(int64_t{x[i]} / d)) << x[i] << " / " << d;
    }
}

TEST_P(SampleEachBuild, NormalizeIn3232FixedPoint)
{
    struct Case {
        std::vector<int32_t> in;
        int32_t level;
        std::vector<int32_t> out;
    };
    // The scale is (level << 32) / peak, itself truncated, and each product is shifted down by 32.
    // For {3, -2} at level 10 the scale is 14316557653; three times that is one short of 10 *
    // 2^32, so the peak comes out as 9, not 10.
    const Case cases[] = {
        {{10, -20, 0}, 32000, {16000, -32000, 0}},
        {{0, 0}, 32000, {0, 0}},                        // peak is at least 1
        {{1, -1}, 8000, {8000, -8000}},
        {{3, -2}, 10, {9, -7}},                         // rounded down: -6.67 gives -7
        {{INT32_MIN, 1}, 1 << 30, {-(1 << 30), 0}},     // |INT32_MIN| is 2^31 in 64 bits
    };
    for (const Case& c : cases) {
        Owned s(c.in);
        sample_normalize(s, c.level);
        EXPECT_EQ(values(s), c.out) << c.level;
    }
}

TEST(Sample, RotateTowardsHigherIndices)
{
    struct Case {
        int32_t amount;
        std::vector<int32_t> out;
    };
    for (const Case& c : {Case{2, {4, 5, 1, 2, 3}}, Case{7, {4, 5, 1, 2, 3}}, Case{0, {1, 2, 3, 4, 5}},
                          Case{5, {1, 2, 3, 4, 5}}, Case{1, {5, 1, 2, 3, 4}}}) {
        Owned s({1, 2, 3, 4, 5});
        // The amount counts modulo the length: 7 on five elements acts like 2, and 5 like 0.
        sample_rotate(s, c.amount);
        EXPECT_EQ(values(s), c.out) << c.amount;
        EXPECT_EQ(s->capacity, 32);
    }
    Owned s({1, 2, 3, 4, 5});
    // Turning left by 2 is the same as turning right by 3 here.
    sample_rotate_left(s, 2);
    EXPECT_EQ(values(s), (std::vector<int32_t>{3, 4, 5, 1, 2}));
}

// The rotation is memcpy work; hold it to new[(i + a) mod n] = old[i] on a
// loop-sized buffer.
TEST(Sample, RotateMatchesTheIndexRule)
{
    Owned s;
    sample_resize(s, 176400);
    // Every value is different, so a single misplaced element shows up in the comparison.
    for (int i = 0; i < s->count; ++i) s->items[i] = i * 7 - 1000;
    const std::vector<int32_t> old = values(s);
    for (int32_t a : {11025, 165375, 176399, 29400}) {
        std::vector<int32_t> expect(old.size());
        for (size_t i = 0; i < old.size(); ++i) expect[(i + a) % old.size()] = old[i];
        Owned t(old);
        sample_rotate(t, a);
        ASSERT_EQ(values(t), expect) << a;
    }
}

TEST(Sample, CloneHasCapacityOfTheCount)
{
    Owned s({4, 5, 6});
    Sample* c = sample_clone(s);
    ASSERT_NE(c, nullptr);
    // The clone's storage fits its three elements exactly instead of starting at 32, and it is
    // separate from the source's, so each must be freed on its own.
    EXPECT_EQ(c->capacity, 3);
    EXPECT_EQ(values(c), values(s));
    EXPECT_NE(c->items, s->items);
    sample_free(&c);
}

TEST(Sample, NullIsRefusedEverywhere)
{
    DiagCapture capture(sample_diagnostics);
    sample_push(nullptr, 1);
    EXPECT_EQ(sample_get(nullptr, 0), 0);
    sample_add(nullptr, nullptr);
    sample_rotate(nullptr, 1);
    EXPECT_EQ(sample_clone(nullptr), nullptr);
    std::string expect;
    // One line for each of the five calls above; sample_add reports once even though both its
    // arguments are null.
    for (int i = 0; i < 5; ++i) expect += "SAMPLE error\n";
    EXPECT_EQ(capture.output(), expect);
}

// The operations the demo does not use: one light check each.
TEST(Sample, InsertRemoveFindReverse)
{
    Owned s({1, 2, 3});
    sample_insert(s, 0, 9);
    // Index 4 equals the count at this point, so inserting there appends.
    sample_insert(s, 4, 8);
    EXPECT_EQ(values(s), (std::vector<int32_t>{9, 1, 2, 3, 8}));
    sample_remove_at(s, 1);
    EXPECT_EQ(values(s), (std::vector<int32_t>{9, 2, 3, 8}));
    // The source is also the sample being shifted, so its four elements 9, 2, 3, 8 must go in as
    // they were before the call.
    sample_insert_all(s, 1, s);   // inserting itself
    EXPECT_EQ(values(s), (std::vector<int32_t>{9, 9, 2, 3, 8, 2, 3, 8}));
    EXPECT_EQ(sample_find(s, 0, 3), 3);
    // The search starts at index 4, but the result still counts from the beginning of the sample.
    EXPECT_EQ(sample_find(s, 4, 3), 6);
    EXPECT_EQ(sample_find(s, 0, 42), -1);
    sample_reverse(s);
    EXPECT_EQ(values(s), (std::vector<int32_t>{8, 3, 2, 8, 3, 2, 9, 9}));
}

TEST(Sample, ShiftedRatioAndFitRange)
{
    Owned s({1, 2, -1}), o({65536, -131072, 3});
    sample_shl(s, 3);
    EXPECT_EQ(values(s), (std::vector<int32_t>{8, 16, -8}));
    // Worked through: 3 * 65536 >> 16 adds 3 to 8, 3 * -131072 >> 16 adds -6 to 16, and 9 >> 16
    // adds nothing.
    sample_add_shifted(s, o, 3);   // += (3 * o) >> 16
    EXPECT_EQ(values(s), (std::vector<int32_t>{11, 10, -8}));
    sample_add_ratio(s, o, 1, 65536);
    EXPECT_EQ(values(s), (std::vector<int32_t>{12, 8, -8}));

    Owned r({10, 20, 30});
    // The smallest value goes to -100 and the largest to 100, with the rest in proportion, so 20,
    // halfway, becomes 0.
    sample_fit_range(r, -100, 100);
    EXPECT_EQ(values(r), (std::vector<int32_t>{-100, 0, 100}));
}

TEST(Sample, MatchOffsetResampleSliceChars)
{
    Owned s({5, 1, 2, 3, 7}), o({1, 2, 3});
    EXPECT_EQ(sample_match_count(s, o, 1), 3);
    EXPECT_EQ(sample_match_count(s, o, 0), 0);
    EXPECT_EQ(sample_best_offset(s, o), 1);

    Owned r({0, 10, 20, 30});
    // Resampling picks existing elements without blending: new index i takes old index i * 4 / 8,
    // rounded down.
    sample_resample(r, 8);
    EXPECT_EQ(values(r), (std::vector<int32_t>{0, 0, 10, 10, 20, 20, 30, 30}));
    sample_resample(r, 2);
    EXPECT_EQ(values(r), (std::vector<int32_t>{0, 20}));

    // The end index is exclusive: 1 to 4 gives three elements. The slice 3 to 6 below runs past
    // the count of 5 and gives null, not a shorter slice.
    Sample* slice = sample_slice(s, 1, 4);
    EXPECT_EQ(values(slice), (std::vector<int32_t>{1, 2, 3}));
    Owned into({0, 0});
    // The target's count of 2 limits the copy; the target does not grow to take the third element.
    sample_copy_into(slice, into);
    EXPECT_EQ(values(into), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(sample_equal(slice, o));
    EXPECT_FALSE(sample_equal(slice, into));
    sample_free(&slice);
    EXPECT_EQ(sample_slice(s, 3, 6), nullptr);

    const char bytes[] = {'\x80', '\x7f', 'A'};
    Sample* c = sample_from_chars(bytes, 3);
    // Bytes are read as signed, so 0x80 is -128 whether or not the platform's plain char is
    // signed.
    EXPECT_EQ(values(c), (std::vector<int32_t>{-128, 127, 65}));
    sample_free(&c);
}

TEST(Sample, TextFormRoundTrips)
{
    Owned empty;
    char* text = sample_to_text(empty);
    EXPECT_STREQ(text, "SAMPLE { 0 }\n");
    // The text is released with std::free, unlike a Sample, which goes through sample_free.
    std::free(text);

    Owned s({-2147483647 - 1, 0, 42});
    text = sample_to_text(s);
    EXPECT_STREQ(text, "SAMPLE { 3\n-2147483648\n0\n42 }\n");
    Sample* back = sample_parse_text(text, std::strlen(text));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(sample_equal(back, s));
    sample_free(&back);
    std::free(text);
}

TEST(Sample, TextReaderRefusesBadInput)
{
    const std::string bad[] = {
        "",
        "SAMPLE {",
        "SAMPLE { 2\n1 }\n",             // fewer values than counted
        "SAMPLE { 1\n2147483648 }\n",    // out of range
        "SAMPLE { 2000000000\n1 }",      // a count the text cannot hold: nothing allocated
        "SAMPLE { -1 }",
        "SAMPLE { 1\n5",                 // no closing brace
        "SAMPLES { 0 }",
    };
    for (const std::string& text : bad) EXPECT_EQ(sample_parse_text(text.data(), text.size()), nullptr) << text;
    // The length bounds the read: a valid text cut short is refused.
    const std::string good = "SAMPLE { 1\n77 }";
    // The missing brace is still in memory right after the given length, so a reader that ignored
    // the length would accept this text.
    EXPECT_EQ(sample_parse_text(good.data(), good.size() - 1), nullptr);
    Sample* s = sample_parse_text(good.data(), good.size());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sample_get(s, 0), 77);
    sample_free(&s);
}

TEST(Sample, RawIntegersEveryWidthOrderAndSign)
{
    // All values lie within -128..127, so they survive even the 8-bit round trip.
    const std::vector<int32_t> in = {-1, 0, 1, 100, -100};
    for (int32_t bits : {8, 16, 24, 32})
        for (char order : {'b', 'l'})
            for (char sign : {'s', 'u'}) {
                Owned s(in);
                unsigned char bytes[64] = {};
                const size_t n = sample_write_raw(s, bytes, sizeof bytes, bits, order, sign);
                ASSERT_EQ(n, in.size() * static_cast<size_t>(bits / 8));
                Sample* back = sample_read_raw(bytes, n, bits, order, sign);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(values(back), in) << bits << order << sign;
                sample_free(&back);
            }
    // Byte layout of one case, and a trailing partial element ignored.
    const unsigned char be16[] = {0x12, 0x34, 0xFF, 0xFE, 0x99};
    Sample* s = sample_read_raw(be16, sizeof be16, 16, 'b', 's');
    EXPECT_EQ(values(s), (std::vector<int32_t>{0x1234, -2}));
    sample_free(&s);
    const unsigned char u8[] = {0x00, 0x80, 0xFF};
    s = sample_read_raw(u8, sizeof u8, 8, 'l', 'u');
    // Unsigned data is centred on half its range: 0x80 is 0, 0x00 is -128 and 0xFF is 127.
    EXPECT_EQ(values(s), (std::vector<int32_t>{-128, 0, 127}));
    sample_free(&s);
    EXPECT_EQ(sample_read_raw(u8, sizeof u8, 12, 'l', 'u'), nullptr);
    EXPECT_EQ(sample_read_raw(u8, sizeof u8, 8, 'x', 'u'), nullptr);
}

TEST_P(SampleEachBuild, NormalizeEqualsThe64BitProductOnEveryScale)
{
    // Levels and peaks that give scales with the low word's top bit set and
    // clear, and a high word of 0, 1 and many.
    std::vector<int32_t> in;
    uint32_t x = 99;
    for (int i = 0; i < 997; ++i) {
        x = x * 1664525u + 1013904223u;
        // Shifting by 0 to 16 bits mixes large and small magnitudes of both signs.
        in.push_back(static_cast<int32_t>(x) >> (i % 17));
    }
    in.push_back(INT32_MIN);
    in.push_back(INT32_MAX);
    for (int32_t peak_at : {3, 1000, 32767, 65536, 1 << 20, INT32_MAX}) {
        for (int32_t level : {1, 7, 8000, 32000, 1 << 30, INT32_MAX, -5, INT32_MIN}) {
            std::vector<int32_t> v(in);
            // The remainder keeps every magnitude at or below peak_at. It is taken in 64 bits
            // because INT32_MAX + 1 would overflow in 32.
            for (int32_t& e : v) e = static_cast<int32_t>(int64_t{e} % (int64_t{peak_at} + 1));
            Owned s(v), copy({5, 6});
            // The copy has to come first, as sample_normalize overwrites s. The target starts with
            // two elements and must end up with the source's count.
            sample_normalized_copy(s, copy, level);
            sample_normalize(s, level);
            ASSERT_EQ(values(copy), values(s)) << "level " << level;
            int64_t peak = 1;
            for (int32_t e : v) peak = std::max(peak, e < 0 ? -int64_t{e} : int64_t{e});
            // The level is shifted as unsigned, because it may be negative, then divided as
            // signed, which truncates towards zero. The peak starts at 1, so silence does not
            // divide by zero.
            const uint64_t scale = static_cast<uint64_t>(static_cast<int64_t>(static_cast<uint64_t>(int64_t{level}) << 32) / peak);
            for (size_t i = 0; i < v.size(); ++i) {
                // No magnitude exceeds the peak, so the product stays within 2^63. An item of
                // -65536 at that peak with level INT32_MIN gives exactly +2^63, which a signed
                // 64-bit product could not hold; unsigned arithmetic wraps it.
                const uint64_t product = static_cast<uint64_t>(int64_t{v[i]}) * scale;
                ASSERT_EQ(s->items[i], static_cast<int32_t>(static_cast<int64_t>(product) >> 32))
                    << "item " << v[i] << " level " << level << " peak " << peak;
            }
        }
    }
}

INSTANTIATE_EACH_WIDE_BUILD(SampleEachBuild);
