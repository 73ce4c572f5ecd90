// The graph models of the frequency, impedance and impulse windows: what a
// fresh graph shows, captions, zoom, readouts, marker rules, the impulse
// views and transforms, and what Draw puts on a canvas.

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Views/FreqGraphModel.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/GraphReadouts.h"
#include "Sonbex/Views/ImpedanceGraphModel.h"
#include "Sonbex/Views/ImpulseFromCurve.h"
#include "Sonbex/Views/MeasGraphModel.h"
#include "Sonbex/Views/PlotPrimitives.h"
#include "ViewFixtures.h"
#include "YWin/RecordingCanvas.h"
#include "YWin/YGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>

namespace sonbex::views {
namespace {

using curves::CurveDocument;
using curves::CurveFileType;
using curves::CurveKind;
using testing::LoadFixture;

// The 800 by 500 area used by every layout, zoom, readout and draw below.
constexpr ywin::YRect kArea{0, 0, 800, 500};

// Compares two vectors for exact element-wise equality; vectors of different sizes are never
// equal.
bool SameValues(const YDoubleVec& a, const YDoubleVec& b) {
    if (a.Size() != b.Size()) return false;
    for (int i = 0; i < a.Size(); ++i)
        if (a.Data()[i] != b.Data()[i]) return false;
    return true;
}

// Parses a recorded "polyline x,y x,y ..." operation. It drops the leading word, then splits each
// whitespace-separated token at its comma into a point. A token without a valid number makes stoi
// throw.
std::vector<ywin::YPoint> PolylinePoints(const std::string& op) {
    std::vector<ywin::YPoint> pts;
    std::istringstream in(op.substr(std::string("polyline").size()));
    std::string p;
    while (in >> p) {
        const auto comma = p.find(',');
        pts.push_back({std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1))});
    }
    return pts;
}

TEST(FreqGraphModelTest, FreshGraphShowsMagnitudePhaseAndThd) {
    auto doc = LoadFixture(CurveFileType::Sxf, "views_response.sxf");
    ASSERT_TRUE(doc);
    FreqGraphModel m(*doc);
    const FreqGraphLayout l = m.Layout(kArea);
    std::vector<CurveKind> kinds;
    for (const FamilyScale& s : l.scales) kinds.push_back(s.kind);
    EXPECT_EQ(kinds, (std::vector<CurveKind>{CurveKind::Magnitude, CurveKind::Phase, CurveKind::Thd}));
    // The magnitude axis of a fresh graph spans 50 dB.
    EXPECT_DOUBLE_EQ(l.scales[0].axis.hi - l.scales[0].axis.lo, 50.0);
    EXPECT_DOUBLE_EQ(l.scales[0].axis.hi, 95.0);  // 90 dB peak + 50 / 10 divisions, a multiple of 5
    // Choosing the excess group delay twice hides it again; H2 and H3 get scales of their own.
    EXPECT_TRUE(m.Command(gcmd::kExcessGroupDelay));
    EXPECT_EQ(m.options.groupDelay, 3);
    EXPECT_TRUE(m.Command(gcmd::kExcessGroupDelay));
    EXPECT_EQ(m.options.groupDelay, 0);
    m.Command(gcmd::kShowH2);
    m.Command(gcmd::kShowH3);
    // Magnitude, phase and THD plus the H2 and H3 scales give five scales.
    EXPECT_EQ(m.Layout(kArea).scales.size(), 5u);
}

// A log sweep's 4th and 5th harmonics: their own menu toggles, scales,
// titles and readout lines, kept with the other options.
TEST(FreqGraphModelTest, FourthAndFifthHarmonicsAreShownOnTheirOwnScales) {
    CurveDocument doc(CurveFileType::Sxf);
    YDoubleVec f(3), mag(3), h4(3), h5(3);
    for (int i = 0; i < 3; ++i)
        f.Data()[i] = 100.0 * (i + 1), mag.Data()[i] = 80.0, h4.Data()[i] = 0.5, h5.Data()[i] = 0.25;
    curves::CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    in.h4 = &h4;
    in.h5 = &h5;
    ASSERT_TRUE(doc.frequency.AddCurve("Sweep", nullptr, in, nullptr, true, false));
    FreqGraphModel m(doc);
    // With phase and THD turned off, only the magnitude scale is left.
    m.options.phase = 0;
    m.options.thd = false;
    EXPECT_EQ(m.Layout(kArea).scales.size(), 1u);
    // Each harmonic starts unchecked, and its command both succeeds and checks it.
    for (const int id : {gcmd::kShowH4, gcmd::kShowH5}) {
        EXPECT_FALSE(m.IsChecked(id));
        EXPECT_TRUE(m.Command(id));
        EXPECT_TRUE(m.IsChecked(id));
    }
    const FreqGraphLayout l = m.Layout(kArea);
    ASSERT_EQ(l.scales.size(), 3u);
    EXPECT_EQ(l.scales[1].kind, CurveKind::H4);
    EXPECT_EQ(l.scales[1].titles.front(), "H4 (%)");
    EXPECT_EQ(l.scales[2].titles.front(), "H5 (%)");
    // The readout is taken at the middle column of the plot.
    const auto lines = m.Readout(kArea, l.plot.left + l.plot.Width() / 2);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "H4: 0.5000%"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "H5: 0.2500%"), lines.end());
    // In dB: the level below the magnitude's.
    m.Command(gcmd::kPercentDistortion);
    EXPECT_EQ(m.Layout(kArea).scales[1].titles.front(), "H4 (dB)");
    EXPECT_NEAR(doc.frequency[0].FindCurve(CurveKind::H4, false)->values.Data()[0], 80.0 - 46.02, 0.01);
}

TEST(FreqGraphModelTest, Captions) {
    CurveDocument doc(CurveFileType::Sxf);
    FreqGraphModel m(doc);
    // An empty document names no curves.
    EXPECT_EQ(m.Caption(), "Frequency Response [Empty]: ...");
    YDoubleVec f(3), mag(3);
    for (int i = 0; i < 3; ++i) f.Data()[i] = 100.0 * (i + 1), mag.Data()[i] = 80.0;
    curves::CurveInput in;
    in.frequency = &f;
    in.magnitude = &mag;
    ASSERT_TRUE(doc.frequency.AddCurve("Woofer", nullptr, in, nullptr, true, false));
    // With one curve, the caption shows its name.
    EXPECT_EQ(m.Caption(), "Frequency Response [Single]: Woofer *");
    ASSERT_TRUE(doc.frequency.AddCurve("Tweeter", nullptr, in, nullptr, true, false));
    // With two curves, it shows their count instead.
    EXPECT_EQ(m.Caption(), "Frequency Response [Multiple]: 2 curves *");
}

TEST(FreqGraphModelTest, ZoomChangesTheRangesAndReadoutsFollowTheMapping) {
    auto doc = LoadFixture(CurveFileType::Sxf, "views_response.sxf");
    ASSERT_TRUE(doc);
    FreqGraphModel m(*doc);
    const FreqGraphLayout full = m.Layout(kArea);
    // The full view runs from 20 Hz to 20 kHz.
    EXPECT_NEAR(full.freq.FMin(), 20.0, 1e-3);
    EXPECT_NEAR(full.freq.FMax(), 20000.0, 1e-1);
    const ywin::YRect p = full.plot;
    // A selection only one unit wide is refused and leaves the view unchanged.
    EXPECT_FALSE(m.Zoom(kArea, {p.left + 10, p.top + 10, p.left + 11, p.top + 100}));  // too thin
    // Zooming from a quarter to a half of the plot's width and height narrows both frequency ends
    // by more than a factor of 1.5. It also cuts the 50 dB span to about a quarter: 50 / 4 = 12.5
    // dB.
    ASSERT_TRUE(m.Zoom(kArea, {p.left + p.Width() / 4, p.top + p.Height() / 4, p.left + p.Width() / 2,
                               p.top + p.Height() / 2}));
    EXPECT_TRUE(m.IsChecked(gcmd::kIsZoomed));
    const FreqGraphLayout z = m.Layout(kArea);
    EXPECT_GT(z.freq.FMin(), full.freq.FMin() * 1.5);
    EXPECT_LT(z.freq.FMax(), full.freq.FMax() / 1.5);
    EXPECT_NEAR(z.scales[0].axis.hi - z.scales[0].axis.lo, 12.5, 0.5);
    // The zoom command, issued while zoomed, returns to the full view.
    m.Command(gcmd::kIsZoomed);
    EXPECT_FALSE(m.IsZoomed());
    // The readout at the column of 1 kHz reads the last point at or below it.
    const int x = p.left + full.freq.ToX(1000.0);
    const auto r = m.Readout(kArea, x);
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0].substr(0, 6), "F: 100");
    EXPECT_EQ(r[1].substr(0, 8), "Mag: 90.");
    EXPECT_EQ(r[3].substr(0, 5), "THD: ");
}

TEST(FreqGraphModelTest, SmoothingIsUndone) {
    auto doc = LoadFixture(CurveFileType::Sxf, "views_response.sxf");
    ASSERT_TRUE(doc);
    FreqGraphModel m(*doc);
    // The THD values are copied here because the smoothing below changes them in place.
    const YDoubleVec before = doc->frequency[0].FindCurve(CurveKind::Thd, true)->values;
    ASSERT_TRUE(m.Smooth({0}, 3, 0));
    EXPECT_TRUE(m.CanUndo());
    EXPECT_TRUE(doc->IsModified());
    const YDoubleVec& after = doc->frequency[0].FindCurve(CurveKind::Thd, true)->values;
    // Point 100 shows that the smoothing changed the data.
    EXPECT_NE(after.Data()[100], before.Data()[100]);
    m.Undo();
    EXPECT_EQ(doc->frequency[0].FindCurve(CurveKind::Thd, true)->values.Data()[100], before.Data()[100]);
    // The single smoothing step was the only undo entry, so nothing is left to undo.
    EXPECT_FALSE(m.CanUndo());
}

TEST(FreqGraphModelTest, DrawDecimatesInsideThePlot) {
    auto doc = LoadFixture(CurveFileType::Sxf, "views_response.sxf");
    ASSERT_TRUE(doc);
    FreqGraphModel m(*doc);
    ywin::RecordingCanvas canvas(kArea);
    ywin::YGraphics g(canvas);
    m.Draw(g, kArea, 0);
    const ywin::YRect p = m.Layout(kArea).plot;
    const auto lines = canvas.OpsOf("polyline");
    // One polyline each for magnitude, phase and THD.
    ASSERT_EQ(lines.size(), 3u);  // magnitude, phase, THD
    for (const std::string& op : lines) {
        const auto pts = PolylinePoints(op);
        ASSERT_GE(pts.size(), 100u);
        // Decimation keeps at most four points per pixel column (first, last, lowest and highest),
        // so this bounds the count by four times the plot width plus a small margin.
        EXPECT_LE(pts.size(), std::size_t(4 * (p.Width() + 3)));
        // Points may lie at most one unit outside the plot's left and right edges.
        for (const auto& pt : pts) EXPECT_TRUE(pt.x >= p.left - 1 && pt.x <= p.right + 1) << op.substr(0, 40);
    }
    // The logo: shadow then text, in the top right corner.
    const auto texts = canvas.OpsOf("text");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("'Sonbex'") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("'Hz'") != std::string::npos; }));
}

// Evenly spaced samples (an impulse response) are decimated from their raw
// values: each column has the first, last, lowest and highest row the
// general path gives, whether a column holds many samples or none, the rows
// rise or fall with the value, or values are not finite.
TEST(DecimatedLineTest, EvenlySpacedSamplesGiveTheColumnsOfTheGeneralPath) {
    // In the dense case many samples share a column, in the sparse case whole columns have no
    // sample, and in the third case the first samples lie left of the plot.
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double x0, dx, scale;
        int n;
    } cases[] = {
        {"dense", 0.0, 0.013, -37.5, 40000},
        {"sparse", -0.7, 3.3, 12.25, 200},
        {"starting left of the plot", -1.2, 0.27, -20.0, 3000},  // one sample outside, as callers pass
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> v(std::size_t(c.n)), x(v.size()), y(v.size());
        for (int i = 0; i < c.n; ++i)
            v[i] = std::sin(i * 0.37) * std::exp(-i * 1e-4) + 0.1 * std::cos(i * 2.9);
        // A NaN and an infinity are placed inside the data, so both paths must deal with
        // non-finite values in the same way.
        v[std::size_t(c.n / 3)] = kNaN;
        v[std::size_t(c.n / 2)] = std::numeric_limits<double>::infinity();
        // Maps a value to a row. A negative scale makes rows fall as the value rises, so both
        // directions are covered.
        const auto row = [&c](double value) { return 200.0 + c.scale * value; };
        for (std::size_t i = 0; i < v.size(); ++i) x[i] = c.x0 + double(i) * c.dx, y[i] = row(v[i]);
        DecimatedLine general, uniform;
        // The general path gets ready-made x and y arrays.
        general.Build(x.data(), y.data(), v.size(), 1 << 20, 10, 20);
        // The uniform path gets the raw values, the first x, the spacing and the row mapping, and
        // works out x and y itself.
        uniform.BuildUniform(v.data(), v.size(), c.x0, c.dx, row, 10, 20);
        // Per column: first, last, lowest and highest row.
        using Summary = std::map<int, std::array<int, 4>>;
        // For each x column, the first point seen fixes the first row. Each later point updates
        // the last row and the lowest and highest rows.
        const auto summary = [](const std::vector<ywin::YPoint>& pts) {
            Summary s;
            for (const auto& p : pts) {
                auto [it, fresh] = s.try_emplace(p.x, std::array<int, 4>{p.y, p.y, p.y, p.y});
                auto& a = it->second;
                a[1] = p.y, a[2] = std::min(a[2], p.y), a[3] = std::max(a[3], p.y);
                (void)fresh;
            }
            return s;
        };
        EXPECT_EQ(summary(uniform.Points()), summary(general.Points()));
        // More than 10 points rules out two empty results comparing equal.
        EXPECT_GT(uniform.Points().size(), 10u);
    }
}

// Closing a set takes its undo entries with it; the other sets' changes are
// still undone newest first.
TEST(FreqGraphModelTest, ClosingSetsKeepsTheOthersUndo) {
    auto doc = LoadFixture(CurveFileType::Sxf, "views_response.sxf");
    ASSERT_TRUE(doc);
    platform::RecordingPrompt prompt;
    // Loading the same fixture again gives the document a second set.
    ASSERT_TRUE(doc->Load(testing::ViewFixture("views_response.sxf"), true, prompt));
    ASSERT_EQ(doc->frequency.Size(), 2u);
    FreqGraphModel m(*doc);
    const YDoubleVec before = doc->frequency[1].FindCurve(CurveKind::Thd, true)->values;
    // A single smoothing step that changes both sets.
    ASSERT_TRUE(m.Smooth({0, 1}, 3, 0));
    const YDoubleVec once = doc->frequency[1].FindCurve(CurveKind::Thd, true)->values;
    // A second smoothing step that touches set 0 only.
    ASSERT_TRUE(m.Smooth({0}, 1, 0));
    m.NoteChanged({1});  // as a rescale through the set's own undo would
    // A further change is recorded for set 1, through the set's own undo.
    doc->frequency[1].PushUndo();
    m.selected = 0;
    // Closing the selected set 0 clears the selection to -1, and the former set 1 becomes set 0.
    m.CloseSets({0});
    ASSERT_EQ(doc->frequency.Size(), 1u);
    EXPECT_EQ(m.selected, -1);
    // Undo goes newest first: this one restores set 1's state after the first smoothing, the next
    // one the state before it. After that no entries remain, because set 0's own entries were
    // closed with it.
    m.Undo();
    EXPECT_TRUE(SameValues(doc->frequency[0].FindCurve(CurveKind::Thd, true)->values, once));
    m.Undo();
    EXPECT_TRUE(SameValues(doc->frequency[0].FindCurve(CurveKind::Thd, true)->values, before));
    EXPECT_FALSE(m.CanUndo());
}

TEST(ImpedanceGraphModelTest, ReadoutsAndNyquist) {
    auto doc = LoadFixture(CurveFileType::Sxz, "views_driver.sxz");
    ASSERT_TRUE(doc);
    ImpedanceGraphModel m(*doc);
    EXPECT_EQ(m.Caption(), "Impedance Curve: Driver");
    const ImpedanceLayout l = m.Layout(kArea);
    EXPECT_DOUBLE_EQ(l.magnitude.hi, 100.0);  // peak 46 ohm x 1.1 = 50.6 -> 100
    // The readout is taken at the column of 2 kHz, near the top of the plot.
    const auto r = m.Readout(kArea, l.plot.left + l.freq.ToX(2000.0), l.plot.top + 10);
    ASSERT_GE(r.size(), 6u);
    EXPECT_EQ(r[1].substr(0, 3), "Z: ");
    EXPECT_EQ(r[3].substr(0, 3), "L: ");  // inductive above resonance
    EXPECT_EQ(r[4].substr(0, 4), "Z2: ");
    m.Command(gcmd::kNyquistPlot);
    const ImpedanceLayout n = m.Layout(kArea);
    // In the Nyquist view the plot is square.
    EXPECT_EQ(n.plot.Width(), n.plot.Height());
    // A Nyquist readout has four lines.
    const auto q = m.Readout(kArea, n.plot.left + 5, n.plot.bottom - 5);
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[1].substr(0, 4), "Re: ");
    EXPECT_EQ(q[3].substr(0, 7), "Index: ");
    ywin::RecordingCanvas canvas(kArea);
    ywin::YGraphics g(canvas);
    m.Draw(g, kArea, 0);
    // Every drawn point must stay inside the square plot.
    for (const std::string& op : canvas.OpsOf("polyline"))
        for (const auto& pt : PolylinePoints(op)) {
            EXPECT_TRUE(pt.x >= n.plot.left && pt.x <= n.plot.right) << pt.x;
            EXPECT_TRUE(pt.y >= n.plot.top && pt.y <= n.plot.bottom) << pt.y;
        }
}

// Smoothing an impedance set changes both curves of both measurements and
// is refused where the axis is already coarser than the width.
TEST(ImpedanceGraphModelTest, SmoothingTakesBothCurves) {
    auto doc = LoadFixture(CurveFileType::Sxz, "views_driver.sxz");
    ASSERT_TRUE(doc);
    ImpedanceGraphModel m(*doc);
    // The whole impedance set is copied so it can be compared after smoothing.
    const curves::ImpedanceSet before = doc->impedance;
    ASSERT_GT(m.PointsPerOctave(), 6);
    // Passing the set's own points-per-octave count is refused, and the document stays unmodified.
    EXPECT_FALSE(m.Smooth(m.PointsPerOctave(), 1));
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(m.Smooth(1, 1));
    EXPECT_TRUE(doc->IsModified());
    const curves::ImpedanceSet& after = doc->impedance;
    // Each pointer to member picks one of the four curves, and each of them must have changed.
    for (auto v : {&curves::ImpedanceSet::magnitude, &curves::ImpedanceSet::phase,
                   &curves::ImpedanceSet::loadedMagnitude, &curves::ImpedanceSet::loadedPhase})
        EXPECT_FALSE(SameValues(after.*v, before.*v));
    // The resonance peak is lowered by averaging over an octave.
    double peak = 0.0, smoothed = 0.0;
    // Takes the peak impedance before and after smoothing.
    for (int i = 0; i < before.magnitude.Size(); ++i) {
        peak = std::max(peak, before.magnitude[i]);
        smoothed = std::max(smoothed, after.magnitude[i]);
    }
    EXPECT_LT(smoothed, peak);
}

TEST(MeasGraphModelTest, MarkerDragConstraints) {
    auto doc = LoadFixture(CurveFileType::Sxp, "views_impulse.sxp");
    ASSERT_TRUE(doc);
    MeasGraphModel m(*doc);
    const double total = m.Duration();
    // The fixture's markers: start at 0.5 ms, window of 20 ms.
    EXPECT_NEAR(m.MarkerStart(), 0.0005, 1e-12);
    EXPECT_NEAR(m.MarkerWindow(), 0.02, 1e-12);
    const MeasGraphLayout l = m.Layout(kArea);
    const int xs = l.plot.left + l.time.ToX(m.MarkerStart());
    // A click 2 units right of the start marker still hits it.
    EXPECT_EQ(m.HitMarker(kArea, xs + 2), Marker::Start);
    EXPECT_EQ(m.HitMarker(kArea, l.plot.left + l.time.ToX(0.0205)), Marker::End);
    // The start cannot push the end out of the response; the window keeps its length.
    m.DragMarker(kArea, Marker::Start, l.plot.right + 50);
    EXPECT_NEAR(m.MarkerWindow(), 0.02, 1e-12);
    EXPECT_NEAR(m.MarkerStart() + m.MarkerWindow(), total, 1e-12);
    m.DragMarker(kArea, Marker::Start, l.plot.left - 50);
    EXPECT_EQ(m.MarkerStart(), 0.0);
    // The end sets the length, at least one sample, never past the end.
    m.DragMarker(kArea, Marker::End, l.plot.left - 20);
    EXPECT_NEAR(m.MarkerWindow(), 1.0 / 48000.0, 1e-12);
    // Since the start is now 0, the widest window is the whole response.
    m.DragMarker(kArea, Marker::End, l.plot.right + 20);
    EXPECT_NEAR(m.MarkerWindow(), total, 1e-12);
    // Dragging the markers marks the document as modified.
    EXPECT_TRUE(doc->IsModified());
    const int x = l.plot.left + l.time.ToX(0.025);
    const auto r = m.Readout(kArea, x);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], TimeReadout("t", l.time.ToT(x - l.plot.left)));
    EXPECT_EQ(r[0].substr(0, 6), "t: 24.");
    EXPECT_EQ(r[2], "ts: 0.00 ms");
    // The window is now the whole response, 85.33 ms, which is 4096 samples at 48 kHz.
    EXPECT_EQ(r[3], "tw: 85.33 ms");
}

// The sample readout names the unit of the response: pascals when the
// microphone's sensitivity was applied to an acoustic measurement, else volts.
TEST(MeasGraphModelTest, TheSampleUnitFollowsTheMeasurement) {
    auto doc = LoadFixture(CurveFileType::Sxp, "views_impulse.sxp");
    ASSERT_TRUE(doc);
    MeasGraphModel m(*doc);
    curves::SettingsBlock& s = doc->impulse.header.settings;
    const struct {
        std::uint32_t micFlags;
        double sensitivity;
        std::uint16_t kind;
        const char* unit;
    } cases[] = {
        {1, 0.01, 0, "Pa"}, {0, 0.01, 0, "V"}, {1, 0.0, 0, "V"}, {1, 0.01, 1, "V"}, {1, 0.01, 4, "Pa"}};
    for (const auto& c : cases) {
        s.SetU32(curves::settings_offset::kMicFlags, c.micFlags);
        s.SetDouble(curves::settings_offset::kMicSensitivity, c.sensitivity);
        s.SetAnalysisKind(c.kind);
        const auto r = m.Readout(kArea, m.Layout(kArea).plot.left + 10);
        ASSERT_GE(r.size(), 2u);
        // The unit is the last space-separated word of the sample line.
        EXPECT_EQ(r[1].substr(r[1].rfind(' ') + 1), c.unit) << r[1] << " kind " << c.kind;
    }
}

TEST(MeasGraphModelTest, SchroederOfAnExponentialIsAStraightLine) {
    CurveDocument doc(CurveFileType::Sxp);
    const double fs = 48000.0, tau = 0.01;
    doc.impulse.header.settings.SetSampleRate(fs);
    // The response lasts 20 time constants: 20 · 0.01 · 48000 = 9600 samples.
    const int n = int(20 * tau * fs);
    doc.impulse.samples.Resize(n);
    for (int i = 0; i < n; ++i) doc.impulse.samples.Data()[i] = std::exp(-i / fs / tau);
    MeasGraphModel m(doc);
    m.SetView(ImpulseView::Schroeder);
    const YDoubleVec& v = m.ViewVector();
    ASSERT_EQ(v.Size(), n);
    // Over the first half (where the finite tail does not matter) the slope is -8.686/tau dB/s.
    const double slope = -20.0 / std::log(10.0) / tau;
    // Checked every n/40 = 240 samples over the first half, to within 0.05 dB.
    for (int i = 0; i < n / 2; i += n / 40) EXPECT_NEAR(v.Data()[i], slope * i / fs, 0.05) << i;
}

TEST(MeasGraphModelTest, LogSquaredViewAndItsScale) {
    CurveDocument doc(CurveFileType::Sxp);
    doc.impulse.header.settings.SetSampleRate(48000.0);
    doc.impulse.samples.Resize(4);
    // The third sample lies 75 dB below the peak of 1.0.
    const double xs[] = {1.0, -0.5, std::pow(10.0, -75.0 / 20.0), 0.1};
    std::copy(std::begin(xs), std::end(xs), doc.impulse.samples.Data());
    MeasGraphModel m(doc);
    m.SetView(ImpulseView::LogSquared);
    // The view is scaled so that its peak sits at 0 dB.
    EXPECT_NEAR(m.ViewVector().Max(), 0.0, 1e-12);
    EXPECT_NEAR(m.ViewVector().Data()[2], -75.0, 1e-9);
    const MeasGraphLayout l = m.Layout(kArea);
    EXPECT_EQ(l.values.lo, -80.0);
    EXPECT_EQ(l.values.hi, 10.0);
    // Coherence and cepstrum are not offered in the log-squared view.
    EXPECT_FALSE(m.IsEnabled(gcmd::kComputeCoherence));
    EXPECT_FALSE(m.IsEnabled(gcmd::kComputeCepstrum));
}

TEST(MeasGraphModelTest, TransformsAndTheFftHook) {
    CurveDocument doc(CurveFileType::Sxp);
    doc.impulse.header.settings.SetSampleRate(48000.0);
    doc.impulse.samples.Resize(3);
    const double xs[] = {0.5, -0.5, 0.25};
    std::copy(std::begin(xs), std::end(xs), doc.impulse.samples.Data());
    MeasGraphModel m(doc);
    const auto samples = [&] {
        const YDoubleVec& s = doc.impulse.samples;
        return std::vector<double>(s.Data(), s.Data() + s.Size());
    };
    m.SetView(ImpulseView::Step);
    // Inverting from the Step view switches back to the Impulse view and negates every sample.
    m.Command(gcmd::kInvertPir);
    EXPECT_EQ(m.View(), ImpulseView::Impulse);
    EXPECT_EQ(samples(), (std::vector<double>{-0.5, 0.5, -0.25}));
    // Inverting again restores the signs before the reversal.
    m.Command(gcmd::kInvertPir);
    // Reversing puts the samples in backward order; a second reverse restores them.
    m.Command(gcmd::kReversePir);
    EXPECT_EQ(samples(), (std::vector<double>{0.25, -0.5, 0.5}));
    m.Command(gcmd::kReversePir);
    EXPECT_EQ(samples(), (std::vector<double>{0.5, -0.5, 0.25}));
    // Squaring: 0.5 gives 0.25 and 0.25 gives 0.0625.
    m.Command(gcmd::kSquarePir);
    EXPECT_EQ(samples(), (std::vector<double>{0.25, -0.25, 0.0625}));
    // Rectifying takes magnitudes, so -0.25 becomes 0.25.
    m.Command(gcmd::kRectifyPir);
    EXPECT_EQ(samples(), (std::vector<double>{0.25, 0.25, 0.0625}));
    EXPECT_TRUE(doc.IsModified());
    // "Compute FFT" is disabled until the hook is connected, then gets the marked window.
    EXPECT_FALSE(m.Command(gcmd::kComputeFft));
    double start = -1.0, window = -1.0;
    bool dialog = false;
    MeasGraphHooks::SettingsKeeper keep;
    // The hook reads the markers from the record it is given and keeps the dialog flag and the
    // keeper.
    m.hooks.computeFft = [&](const curves::ImpulseRecord& r, bool withDialog,
                             MeasGraphHooks::SettingsKeeper k) {
        start = r.header.settings.Double(kMarkerStartOffset);
        window = r.header.settings.Double(kMarkerWindowOffset);
        dialog = withDialog;
        keep = std::move(k);
    };
    // Both the start and the window are set to one sample.
    m.SetMarkers(1.0 / 48000.0, 1.0 / 48000.0);
    EXPECT_TRUE(m.Command(gcmd::kComputeFft));
    EXPECT_DOUBLE_EQ(start, 1.0 / 48000.0);
    EXPECT_DOUBLE_EQ(window, 1.0 / 48000.0);
    EXPECT_TRUE(dialog);
    // ComputeFft(false) calls the same hook, but without the dialog.
    EXPECT_TRUE(m.ComputeFft(false));
    EXPECT_FALSE(dialog) << "the quick button";
}

// The settings a computation used come back to the record, also from a
// dialog that answers after the command; once the window has gone they go
// nowhere.
TEST(MeasGraphModelTest, TheImpulseKeepsTheSettingsItsFftWasComputedWith) {
    auto doc = LoadFixture(CurveFileType::Sxp, "views_impulse.sxp");
    ASSERT_TRUE(doc);
    MeasGraphHooks::SettingsKeeper keep;
    int repaints = 0;
    {
        MeasGraphModel m(*doc);
        // The keeper is stored outside the model, so it outlives the model.
        m.hooks.computeFft = [&](const curves::ImpulseRecord&, bool, MeasGraphHooks::SettingsKeeper k) {
            keep = std::move(k);
        };
        m.onChanged = [&] { ++repaints; };
        ASSERT_TRUE(m.Command(gcmd::kComputeFft));
        // Modified is cleared so the next check sees only what the keeper does.
        doc->SetModified(false);
        curves::SettingsBlock used = doc->impulse.header.settings;
        // Identical settings change nothing and cause no repaint.
        keep(used);
        EXPECT_FALSE(doc->IsModified()) << "the same settings change nothing";
        // A changed window is written back to the record, marks the document as modified and
        // repaints once.
        used.SetDouble(kMarkerWindowOffset, 0.004);
        keep(used);
        EXPECT_DOUBLE_EQ(m.MarkerWindow(), 0.004);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(repaints, 1);
    }
    curves::SettingsBlock later = doc->impulse.header.settings;
    later.SetDouble(kMarkerWindowOffset, 0.002);
    // Once the model is gone, the keeper no longer changes the document: the window stays at 0.004
    // and there is no repaint.
    keep(later);
    EXPECT_DOUBLE_EQ(doc->impulse.header.settings.Double(kMarkerWindowOffset), 0.004);
    EXPECT_EQ(repaints, 1);
}

TEST(ImpulseFromCurveTest, AFlatResponseGivesAnImpulseAtZero) {
    const struct {
        double lowest;
        int bits;
        bool capped;
    } cases[] = {{20.0, 15, false}, {1.0, 17, false}, {0.01, kMaxImpulseTransformBits, true}};
    for (const auto& c : cases) {
        CurveDocument doc(CurveFileType::Sxf);
        const int n = 64;
        YDoubleVec f(n), mag(n), ph(n);
        // 64 points spaced logarithmically from the lowest frequency up to 20 kHz. Magnitude and
        // phase are left as constructed.
        for (int i = 0; i < n; ++i) f[i] = c.lowest * std::pow(20000.0 / c.lowest, i / (n - 1.0));
        curves::CurveInput in;
        in.frequency = &f;
        in.magnitude = &mag;
        in.phase = &ph;
        curves::SettingsBlock settings;
        settings.SetSampleRate(48000.0);
        settings.SetStimulusId(3);
        // The set carries a 48 kHz sample rate and stimulus id 3.
        ASSERT_TRUE(doc.frequency.AddCurve("Flat", nullptr, in, &settings, true, true));
        ImpulseConversion out;
        ASSERT_TRUE(ConvertToImpulse(doc.frequency[0], false, out)) << c.lowest;
        EXPECT_EQ(out.transformBits, c.bits) << c.lowest;
        EXPECT_EQ(out.note.empty(), !c.capped) << c.lowest;
        // The impulse holds half the transform length; for 15 bits that is 16384 samples.
        ASSERT_EQ(out.record.samples.Size(), (1 << c.bits) / 2);
        // The impulse sits at sample 0, with a value near 1 there and near 0 at sample 100.
        EXPECT_NEAR(out.record.samples[0], 1.0, 0.02) << c.lowest;
        EXPECT_NEAR(out.record.samples[100], 0.0, 0.02) << c.lowest;
        EXPECT_EQ(out.record.header.settings.SampleRate(), 48000.0);
        // The impulse keeps the sample rate, but its stimulus is reset to kNoStimulus and its
        // analysis kind to 0xFFFF.
        EXPECT_EQ(out.record.header.settings.StimulusId(), curves::kNoStimulus);
        EXPECT_EQ(out.record.header.settings.AnalysisKind(), 0xFFFF);
        // The set's own settings are left as they were.
        EXPECT_EQ(doc.frequency[0].Header().settings.StimulusId(), 3);
    }
}

}  // namespace
}  // namespace sonbex::views
