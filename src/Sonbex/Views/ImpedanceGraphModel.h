#pragma once
// The impedance graph without its window: one impedance set (free-air and
// loaded magnitude and phase) on a logarithmic frequency axis, the magnitude
// on a linear or logarithmic scale in ohms, the phase in degrees, or the
// same curves as a Nyquist plot; zoom and the cursor readouts with the
// equivalent inductance or capacitance.
// Threads: the thread that owns the document.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/CalcScale.h"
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

inline constexpr const char* kImpedanceGraphSection = "Impedance Graph";

struct ImpedanceGraphOptions {
    bool freeMagnitude = true, freePhase = true, loadedMagnitude = true, loadedPhase = true;
    bool logMagnitude = false;
    bool nyquist = false;
    bool grid = true;
    ywin::YColor magnitudeColour = 0xC00000;  // 0x00BBGGRR: blue
    ywin::YColor phaseColour = 0x0000C0;      // red
    ywin::YColor nyquistCursorColour = 0x008000;

    void Load(const platform::SettingsStore& store);
    void Save(platform::SettingsStore& store) const;
};

struct ImpedanceLayout {
    ywin::YRect plot;
    YFreqGraph freq;
    ValueRange magnitude;     // ohms, bottom..top
    ValueAxis magnitudeAxis;  // linear in ohms, or in log10(ohms) with logMagnitude
    ValueAxis phaseAxis;      // degrees
    NyquistScale nyquist;     // with the Nyquist plot
};

class ImpedanceGraphModel : public ywin::IGraphWnd {
public:
    explicit ImpedanceGraphModel(curves::CurveDocument& doc) : doc_(doc) {}

    curves::ImpedanceSet& Set() { return doc_.impedance; }
    const curves::ImpedanceSet& Set() const { return doc_.impedance; }
    curves::CurveDocument& Document() { return doc_; }

    ImpedanceGraphOptions options;
    GraphStyle style;

    ImpedanceLayout Layout(const ywin::YRect& area) const;
    // Row of a magnitude (ohms) in the plot, plot-relative.
    double MagnitudeRow(const ImpedanceLayout& l, double ohms) const;

    // Smooths the magnitudes and phases of both curves over 1/fraction octave
    // (a method of YSmooth); false with the set unchanged when the axis is
    // already coarser than that or a curve cannot be smoothed.
    bool Smooth(int fraction, int method);
    // Points per octave of the axis (0 for an unusable axis).
    int PointsPerOctave() const;

    bool Command(int id);
    bool IsChecked(int id) const;
    bool Zoom(const ywin::YRect& area, const ywin::YRect& rect);
    void Unzoom() { zoom_.reset(); }
    bool IsZoomed() const { return zoom_.has_value(); }

    std::vector<std::string> Readout(const ywin::YRect& area, int x, int y) const;
    // "Impedance Curve: Woofer *".
    std::string Caption() const;

    bool IsModified() const override { return doc_.IsModified(); }
    bool CanSave() const override { return true; }
    void Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned flags) override;
    ywin::YRect GetRect() const override { return rect_; }
    void SetRect(const ywin::YRect& r) { rect_ = r; }
    std::string KindName() const override { return "Impedance Curve"; }
    std::string Title() const override;
    std::optional<ywin::YDateTime> AcquireTime() const override;

private:
    struct ZoomState {
        double f0, f1, top, bottom;
    };
    bool HasLoaded() const;
    void DrawNyquist(ywin::YGraphics& g, const ImpedanceLayout& l);

    curves::CurveDocument& doc_;
    std::optional<ZoomState> zoom_;
    ywin::YRect rect_{0, 0, 800, 500};
};

}  // namespace sonbex::views
