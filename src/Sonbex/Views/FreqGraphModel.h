#pragma once
// The frequency graph without its window: up to 255 frequency curve sets on
// one logarithmic frequency axis, the magnitude on the left scale and every
// other shown family (phase, group delay, THD, THD+N, H2 .. H5) on a scale of
// its own on the right; zoom, cursor readouts, the display options of the
// context menu, and the operations on sets that can be undone. The window,
// the headless `render` verb and the tests all draw through Draw.
// Threads: the thread that owns the document.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/PlotPrimitives.h"
#include "Sonbex/Views/YFreqGraph.h"
#include "YWin/IGraphWnd.h"

#include <optional>
#include <string>
#include <vector>

namespace sonbex::platform {
class SettingsStore;
}

namespace sonbex::views {

inline constexpr const char* kFreqGraphSection = "Frequency Graph";

struct FreqGraphOptions {
    double magnitudeRange = 50.0;  // dB; -1 automatic
    bool magnitude = true;
    int phase = 1;  // 0 none, 1 measured, 2 minimum, 3 excess
    bool unwrapped = false;
    int groupDelay = 0;  // 0 none, 1 measured, 2 minimum, 3 excess
    bool thd = true, thdN = false, h2 = false, h3 = false, h4 = false, h5 = false;
    bool percent = true;
    bool grid = true;
    bool groupDelayAsDistance = false;

    // Reads the values kept under "Frequency Graph" (absent ones keep their defaults).
    void Load(const platform::SettingsStore& store);
    void Save(platform::SettingsStore& store) const;
};

// One vertical scale of the graph.
struct FamilyScale {
    curves::CurveKind kind = curves::CurveKind::Magnitude;
    ValueAxis axis;
    std::vector<std::string> titles;  // longest first; the longest that fits is drawn
    bool left = false;
    int x = 0;  // the axis column (device)
};

struct FreqGraphLayout {
    ywin::YRect plot;
    YFreqGraph freq;
    std::vector<FamilyScale> scales;  // magnitude first when shown
};

class FreqGraphModel : public ywin::IGraphWnd {
public:
    explicit FreqGraphModel(curves::CurveDocument& doc) : doc_(doc) {}

    curves::CurveDocument& Document() { return doc_; }
    const curves::CurveDocument& Document() const { return doc_; }
    curves::FreqCurveList& Sets() { return doc_.frequency; }
    const curves::FreqCurveList& Sets() const { return doc_.frequency; }

    FreqGraphOptions options;
    double speedOfSound = 343.3;  // m/s, for group delays shown as distance
    GraphStyle style;
    int selected = -1;  // the set the readout reads (-1: the first)

    // The kinds shown for a set, in drawing order (only kinds the set holds
    // and the options select).
    std::vector<curves::CurveKind> ShownKinds() const;
    // The layout for a drawing area (the whole frequency range or the zoom).
    FreqGraphLayout Layout(const ywin::YRect& area) const;

    // Applies the display options to every set (phase unwrapping, distortion unit).
    void ApplyOptions();
    // A context-menu toggle or choice; false for an id it does not handle.
    bool Command(int id);
    bool IsChecked(int id) const;

    // Zoom to a rectangle of the drawing area `area` (device units); a
    // rectangle narrower than 3 units in either direction is ignored.
    bool Zoom(const ywin::YRect& area, const ywin::YRect& rect);
    void Unzoom() { zoom_.reset(); }
    bool IsZoomed() const { return zoom_.has_value(); }

    // The status-bar texts for the mouse at column x of `area`.
    std::vector<std::string> Readout(const ywin::YRect& area, int x) const;

    // Operations on sets (indexes into Sets()); each can be undone by Undo.
    bool Smooth(const std::vector<std::size_t>& which, int fraction, int method);
    void Normalize(const std::vector<std::size_t>& which, double f);
    void AddLevel(const std::vector<std::size_t>& which, double dB);
    // Sets that an operation elsewhere changed after pushing their own undo
    // snapshots (rescale, tail correction): Undo takes them back in turn.
    void NoteChanged(const std::vector<std::size_t>& which);
    void Undo();
    // Takes the sets out of the graph (their undo entries go with them).
    void CloseSets(const std::vector<std::size_t>& which);

    // "Frequency Response [Single]: Woofer *" ...
    std::string Caption() const;

    // IGraphWnd
    bool CanUndo() const override;
    bool IsModified() const override { return doc_.IsModified(); }
    bool CanSave() const override { return true; }
    void Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned flags) override;
    ywin::YRect GetRect() const override { return rect_; }
    void SetRect(const ywin::YRect& r) { rect_ = r; }
    std::string KindName() const override { return "Frequency Curve"; }
    std::string Title() const override;
    std::optional<ywin::YDateTime> AcquireTime() const override;

private:
    struct ZoomState {
        double f0, f1;       // frequency range
        double top, bottom;  // fractions of the full plot height (0 top .. 1 bottom)
    };
    void FullRange(double& fmin, double& fmax) const;
    const curves::YCurve* DisplayCurve(const curves::YFreqGraphCurve& set, curves::CurveKind kind) const;

    curves::CurveDocument& doc_;
    std::optional<ZoomState> zoom_;
    ywin::YRect rect_{0, 0, 800, 500};
    std::vector<std::vector<const curves::YFreqGraphCurve*>> undo_;
};

// The kinds a phase / group-delay choice (1 measured, 2 minimum, 3 excess) shows.
curves::CurveKind PhaseKind(int choice);
curves::CurveKind GroupDelayKind(int choice);

}  // namespace sonbex::views
