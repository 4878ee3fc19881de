/*
 * Draws waveforms, play markers and peak markers into in-memory images and reads the pixels back.
 * A Scope links sample, file, image and draw settings; a test then changes elements or the range,
 * calls samdraw_wave, samdraw_marker or samdraw_peaks, and measures single columns with run().
 * samdraw_wave also paints the background, so it goes first where calls are combined, and the
 * peaks are drawn over its bars. Expected rows follow from the image height: one row stands for
 * 256 units at 256 rows and for 128 units at 512 rows.
 */
#include "audio/samdraw.h"

#include <gtest/gtest.h>

#include "support/diag_capture.h"

namespace {

// The three colours must differ, because run() tells background, bar and marker apart by exact
// colour alone.
constexpr uint32_t BG = 0x202020, WAVE = 0xFFFFFF, MARK = 0xFF0000;

// A SamDraw with its own image, SampleFile and Sample of `count` zeros.
struct Scope {
    Image* image = img_new();
    Sample* sample = sample_new();
    SampleFile* file = sam_new();
    SamDraw* draw = samdraw_new();
    Scope(int32_t count, int32_t w = 256, int32_t h = 256)
    {
        img_resize(image, w, h);
        sample_resize(sample, count);
        sam_attach(file, sample);
        draw->source = file;
        draw->image = image;
        draw->background = BG;
        draw->wave_colour = WAVE;
        draw->marker_colour = MARK;
        draw->first = 0;
        // The range is inclusive, so the last element is count - 1; a count of 0 gives -1.
        draw->last = count - 1;
    }
    ~Scope()
    {
        // The draw settings go first because they point at the file and image, and the file goes
        // before the sample it points at.
        samdraw_free(&draw);
        sam_free(&file);
        sample_free(&sample);
        img_destroy(&image);
    }
    // Rows of column x in the colour, as [top, bottom]; {-1, -1} when none.
    std::pair<int32_t, int32_t> run(int32_t x, uint32_t colour) const
    {
        // Only the first and last matching rows are kept; -1 marks that no row has matched yet.
        int32_t top = -1, bottom = -1;
        for (int32_t y = 0; y < image->height; y++)
            if (img_get_pixel(image, x, y) == colour) {
                if (top < 0) top = y;
                bottom = y;
            }
        return {top, bottom};
    }
};

using Rows = std::pair<int32_t, int32_t>;

}  // namespace

TEST(SamDraw, CreationValues)
{
    SamDraw* draw = samdraw_new();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->source, nullptr);
    EXPECT_EQ(draw->image, nullptr);
    EXPECT_EQ(draw->background, 0x808080u);
    EXPECT_EQ(draw->wave_colour, 0xFFFFFFu);
    EXPECT_EQ(draw->marker_colour, 0u);
    // The OR is 0 only when both ends are 0.
    EXPECT_EQ(draw->first | draw->last, 0);
    samdraw_free(&draw);
    EXPECT_EQ(draw, nullptr);
}

TEST(SamDraw, BarsHangFromTheMiddleRow)
{
    // 256 steps over 256 columns: column x shows element x.
    Scope s(1000);
    s.draw->last = 256;
    // 32767 / 256 is 127 whole rows, so the bar ends at 128 + 127 = 255, the last row. Positive
    // values grow downwards, negative ones upwards.
    sample_set(s.sample, 10, 32767);
    sample_set(s.sample, 20, -16384);
    sample_set(s.sample, 30, -32768);
    sample_set(s.sample, 40, 1 << 20);   // far past full scale: clipped, not wrapped
    samdraw_wave(s.draw);
    EXPECT_EQ(s.run(10, WAVE), Rows(128, 255));
    EXPECT_EQ(s.run(20, WAVE), Rows(64, 128));
    EXPECT_EQ(s.run(30, WAVE), Rows(0, 128));
    EXPECT_EQ(s.run(40, WAVE), Rows(128, 255));
    EXPECT_EQ(s.run(11, WAVE), Rows(128, 128));   // a zero is one pixel on the middle row
    EXPECT_EQ(img_get_pixel(s.image, 11, 0), BG);
    EXPECT_EQ(img_get_pixel(s.image, 10, 127), BG);
}

TEST(SamDraw, RangeIsClampedSwappedAndWrittenBack)
{
    struct Case {
        // In the last case both ends lie outside and in reverse order: 2000 and -3 end up as 0 and
        // 999.
        int32_t first, last, stored_first, stored_last;
    } cases[] = {{300, 100, 100, 300}, {0, 5000, 0, 999}, {-5, 10, 0, 10}, {2000, -3, 0, 999}};
    for (const Case& c : cases) {
        Scope s(1000);
        s.draw->first = c.first;
        s.draw->last = c.last;
        samdraw_wave(s.draw);
        EXPECT_EQ(s.draw->first, c.stored_first) << c.first << ".." << c.last;
        EXPECT_EQ(s.draw->last, c.stored_last) << c.first << ".." << c.last;
    }
    Scope p(1000);
    p.draw->first = 300;
    p.draw->last = 5000;
    samdraw_peaks(p.draw);   // clamps, never swaps
    EXPECT_EQ(p.draw->first, 300);
    EXPECT_EQ(p.draw->last, 999);
}

TEST(SamDraw, ColumnsStepThroughTheRange)
{
    // Element first + k is 128 * k: on a 512-high image its bar is k rows long.
    Scope s(400, 256, 512);
    for (int32_t k = 0; k < 300; k++) sample_set(s.sample, 100 + k, 128 * k);
    s.draw->first = 100;
    // Column 255 shows 255 * 65280 >> 16 = 254, so the element at last itself is not reached.
    s.draw->last = 355;   // 255 steps over 256 columns: first + floor(x * 65280 / 65536)
    samdraw_wave(s.draw);
    for (int32_t x = 0; x < 256; x++) {
        const int32_t shown = (x * 65280) >> 16;
        ASSERT_EQ(s.run(x, WAVE), Rows(256, 256 + shown)) << "column " << x;
    }
    EXPECT_EQ(s.run(1, WAVE), Rows(256, 256));
    EXPECT_EQ(s.run(255, WAVE), Rows(256, 510));

    // Nine steps over 256 columns: 2304 per column, so column 255 shows first + 8.
    s.draw->first = 100;
    s.draw->last = 109;
    // The second call has to repaint the background: column 255 held a bar down to row 510, which
    // would otherwise still be measured.
    samdraw_wave(s.draw);
    EXPECT_EQ(s.run(255, WAVE), Rows(256, 264));
    EXPECT_EQ(s.run(29, WAVE), Rows(256, 257));   // 29 * 2304 >> 16 = 1
    EXPECT_EQ(s.run(0, WAVE), Rows(256, 256));
}

TEST(SamDraw, WholeLoopKeepsOnlyTheWholeStep)
{
    struct Case {
        // Column 255 reads element 255 * 689 = 175695. With the fraction of 176399 / 256 kept it
        // would read 175709 instead. A column of -1 means that no column shows the spike.
        int32_t spike, column;
    } cases[] = {{689, 1}, {175695, 255}, {175696, -1}, {176399, -1}, {0, 0}};
    for (const Case& c : cases) {
        Scope s(176400);
        sample_set(s.sample, c.spike, 32767);
        s.draw->last = 176400;   // clamped to 176399: step 689
        samdraw_wave(s.draw);
        int32_t found = -1;
        for (int32_t x = 0; x < 256; x++)
            if (s.run(x, WAVE) == Rows(128, 255)) found = x;
        EXPECT_EQ(found, c.column) << "spike at " << c.spike;
    }
}

TEST(SamDraw, MarkerAtThePlayPosition)
{
    struct Case {
        // The column is position * 256 / count, rounded down: 999 * 256 / 1000 gives 255, so the
        // last position still lands inside the image.
        int32_t count, position, column;
    } cases[] = {{176400, 88200, 128}, {176400, 0, 0}, {176400, 176399, 255}, {1000, 999, 255}, {10, 5, 128}};
    for (const Case& c : cases) {
        Scope s(c.count);
        // No wave is drawn here, so the image gets its known background by hand.
        img_fill(s.image, BG);
        s.file->position = c.position;
        samdraw_marker(s.draw);
        EXPECT_EQ(s.run(c.column, MARK), Rows(0, 255)) << c.position << "/" << c.count;
        int32_t marked = 0;
        for (int32_t x = 0; x < 256; x++) marked += s.run(x, MARK).first >= 0;
        // The marker is exactly one column wide.
        EXPECT_EQ(marked, 1);
    }
}

TEST(SamDraw, PeaksUseTheWholeSample)
{
    Scope s(1000);
    sample_set(s.sample, 500, 16384);
    sample_set(s.sample, 250, -32768);
    // Both peaks lie outside this range, yet their columns are still worked out from the full
    // count of 1000.
    s.draw->first = 900;
    s.draw->last = 999;
    samdraw_wave(s.draw);
    samdraw_peaks(s.draw);
    EXPECT_EQ(s.run(128, MARK), Rows(128, 192));   // 500 * 256 / 1000
    EXPECT_EQ(s.run(64, MARK), Rows(0, 128));      // 250 * 256 / 1000

    // A silent Sample stays silent when normalised: single pixels in the
    // middle row, and both peaks at column 0.
    Scope quiet(176400);
    sample_normalize(quiet.sample, 32000);
    samdraw_wave(quiet.draw);
    samdraw_peaks(quiet.draw);
    // Column 0 is left out because the peak marker has replaced its wave pixel.
    for (int32_t x = 1; x < 256; x++) ASSERT_EQ(quiet.run(x, WAVE), Rows(128, 128)) << x;
    EXPECT_EQ(quiet.run(0, MARK), Rows(128, 128));
}

TEST(SamDraw, MissingPartsDrawNothing)
{
    Scope s(16);
    img_fill(s.image, 0x123456);
    DiagCapture capture(samdraw_diagnostics);
    samdraw_wave(nullptr);
    s.draw->source = nullptr;
    samdraw_wave(s.draw);
    s.draw->source = s.file;
    s.file->sample = nullptr;
    samdraw_marker(s.draw);
    // Each part is put back before the next is removed, so every refusal has a single cause.
    s.file->sample = s.sample;
    s.draw->image = nullptr;
    samdraw_peaks(s.draw);
    EXPECT_EQ(capture.output(), "SAMDRAW error.\nSAMDRAW error.\nSAMDRAW error.\nSAMDRAW error.\n");
    for (size_t p = 0; p < img_pixel_count(s.image); p++) ASSERT_EQ(s.image->pixels[p], 0x123456u);

    // An empty Sample: the background and nothing else, and no division by zero.
    Scope empty(0);
    samdraw_wave(empty.draw);
    samdraw_marker(empty.draw);
    samdraw_peaks(empty.draw);
    for (size_t p = 0; p < img_pixel_count(empty.image); p++) ASSERT_EQ(empty.image->pixels[p], BG);
}
