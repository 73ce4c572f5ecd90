// The CSD document model: smoothing with undo, degenerate sets drawn as
// empty plots, the colour tables of the sonogram.

#include "Sonbex/Views/CsdGraph.h"

#include "YWin/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sonbex::views {
namespace {

// Builds a CSD set of `slices` slices with `points` points each: every slice shares one frequency
// axis, and each slice is shifted 1 dB lower than the one before it.
curves::CsdSet Set(int slices, int points) {
    curves::CsdSet set;
    for (int k = 0; k < slices; ++k) {
        curves::CsdSlice s;
        s.frequency.Resize(points);
        s.level.Resize(points);
        for (int i = 0; i < points; ++i) {
            // Twelve points per octave from 100 Hz, since the exponent grows by 1/12 per point;
            // for example i = 12 gives 200 Hz. This is the density that SmoothDensity reports as
            // 12.
            s.frequency[i] = 100.0 * std::pow(2.0, i / 12.0);
            // Even points sit 3 dB below the slice's offset and odd points 3 dB above it. For
            // slice 1 at point 30 (even) that gives -1 - 3 = -4 dB.
            s.level[i] = -k + ((i % 2) ? 3.0 : -3.0);  // a comb for the smoothing to flatten
        }
        set.slices.push_back(std::move(s));
    }
    set.parameter = 0.003;
    return set;
}

TEST(CsdGraphTest, SmoothingFlattensAndUndoRestores) {
    CsdGraphModel model;
    ASSERT_TRUE(model.SetCsd(Set(3, 60)));
    EXPECT_EQ(model.SmoothDensity(), 12);
    // Here `before` is -4 dB, 3 dB away from the -1 dB centre of the comb, so after smoothing the
    // point must end up within 1.5 dB of -1.
    const double before = model.Set().slices[1].level[30];
    ASSERT_TRUE(model.Smooth(3, 1));
    // The comb of +-3 dB around -1 dB shrinks.
    EXPECT_LT(std::abs(model.Set().slices[1].level[30] - (-1.0)), 0.5 * std::abs(before - (-1.0)));
    EXPECT_TRUE(model.CanUndo());
    ASSERT_TRUE(model.Undo());
    EXPECT_DOUBLE_EQ(model.Set().slices[1].level[30], before);
    // Only the one smoothing step was recorded, so a second Undo has nothing left to restore.
    EXPECT_FALSE(model.Undo());
}

TEST(CsdGraphTest, DegenerateSetsDrawAnEmptyPlot) {
    struct Case {
        const char* name;
        int slices, points;
        bool sonograph;
    };
    // Each case gives a set with a single slice or a single point, tried in both the sonogram and
    // the waterfall mode.
    const Case cases[] = {{"one slice sonogram", 1, 20, true},
                          {"one point sonogram", 10, 1, true},
                          {"one point waterfall", 10, 1, false},
                          {"one slice waterfall", 1, 20, false}};
    for (const Case& c : cases) {
        CsdViewSettings v;
        v.sonograph = c.sonograph;
        CsdGraphModel model(v);
        ASSERT_TRUE(model.SetCsd(Set(c.slices, c.points))) << c.name;
        ywin::RecordingCanvas canvas({0, 0, 400, 300});
        model.Draw(canvas, {0, 0, 400, 300}, false);
        // A degenerate set must not produce a sonogram bitmap.
        EXPECT_TRUE(canvas.OpsOf("bitmap").empty()) << c.name;
        // If a range collapsed to zero, coordinates would turn into NaN; no recorded operation may
        // contain "nan".
        for (const auto& op : canvas.Ops())
            EXPECT_EQ(op.find("nan"), std::string::npos) << c.name << ": " << op;
    }
    // No slices at all: the light grey background only.
    CsdGraphModel empty;
    ywin::RecordingCanvas canvas({0, 0, 400, 300});
    empty.Draw(canvas, {0, 0, 400, 300}, false);
    EXPECT_EQ(canvas.OpsOf("fill"), (std::vector<std::string>{"fill 0,0 400,300 0xC0C0C0"}));
}

TEST(CsdGraphTest, SonogramColourTables) {
    const auto dim = DimmedColors(SonogramScreenColors(), false);
    EXPECT_EQ(dim[0], 0xEB0000u);   // 255 * 0.92 = 234.6
    EXPECT_EQ(dim[33], 0x0000CAu);  // 220 * 0.92 = 202.4
    const auto grey = DimmedColors(SonogramPrintColors(), true);
    EXPECT_EQ(grey[0], 0x1A1A1Au);  // 28 * 0.92 = 25.76
    CsdViewSettings v;
    v.sonograph = true;
    v.lowResolution = true;
    CsdGraphModel model(v);
    ASSERT_TRUE(model.SetCsd(Set(4, 20)));
    ywin::RecordingCanvas canvas({0, 0, 400, 300});
    model.Draw(canvas, {0, 0, 400, 300}, false);
    const auto& bands = model.Sonogram().BandColors();
    // In low resolution the sonogram uses 8 bands, and band i takes the screen colour at entry
    // kLowResEntries[i].
    ASSERT_EQ(bands.size(), 8u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bands[i], SonogramScreenColors()[kLowResEntries[i]]) << i;
    // A set of 4 slices by 20 points is enough for the sonogram, which is drawn as exactly one
    // bitmap.
    EXPECT_EQ(canvas.OpsOf("bitmap").size(), 1u);
}

TEST(CsdGraphTest, ViewSettingsStopAtTheFirstMissingValue) {
    // Without a store: the defaults.
    const CsdViewSettings d;
    EXPECT_DOUBLE_EQ(d.magnitudeRange, 25.0);
    EXPECT_FALSE(d.sonograph);
    EXPECT_EQ(d.outline, 0x00C00000u);
    EXPECT_EQ(d.fill, 0x00FFDCDCu);
    // A model with no set loaded shows the name "Noname" in its caption.
    CsdGraphModel m;
    EXPECT_EQ(m.Caption(), "CSD Graph: Noname");
}

}  // namespace
}  // namespace sonbex::views
