#pragma once
// The impulse graph without its window: one impulse response against time in
// one of five views (impulse, step response, Schroeder decay, energy-time
// curve, log squared), the two time markers that set the start and length of
// the analysis window, the sample transforms of the context menu, zoom and
// the cursor readouts.
//
// The post-processing that other parts of the program provide is reached
// through MeasGraphHooks: the window's owner fills them in, and an empty hook
// leaves its menu entry disabled. The markers live in the record's settings
// (start offset and time window), so a hook that gets the record gets them.
// Threads: the thread that owns the document.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/PlotPrimitives.h"
#include "YWin/IGraphWnd.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonbex::platform {
class SettingsStore;
}

namespace sonbex::views {

inline constexpr const char* kImpulseGraphSection = "Impulse Graph";
// The settings offsets of the analysis window the markers set (float64, seconds).
inline constexpr std::size_t kMarkerStartOffset = 2576;
inline constexpr std::size_t kMarkerWindowOffset = 2560;

enum class ImpulseView { Impulse = 0, Step, Schroeder, Etc, LogSquared };
inline constexpr int kImpulseViewCount = 5;
// " Impulse (PIR)", " Step Response" ...: the entries of the view selector.
const char* ImpulseViewName(ImpulseView v);
bool IsLevelView(ImpulseView v);

// The connections to the impulse-response post-processing. Each gets the
// record (samples, title, date, settings with the marker start at offset
// 2576 and the window length at 2560, both in seconds).
struct MeasGraphHooks {
    // Takes the settings a computation used, for the record to keep.
    using SettingsKeeper = std::function<void(const curves::SettingsBlock&)>;
    // "Compute FFT" (withDialog) and the quick FFT button (the record's own
    // settings): the frequency response of the marked window. `keep` takes
    // the settings it was computed with (the dialog's edits, the start Auto
    // mode found); a modeless dialog calls it later, or never.
    std::function<void(const curves::ImpulseRecord&, bool withDialog, SettingsKeeper keep)> computeFft;
    // "Compute CSD (Waterfall)" (withDialog: `keep` takes the time window,
    // offset and range its dialog settled on) and the quick CSD button (the
    // stored CSD settings, no dialog).
    std::function<void(const curves::ImpulseRecord&, bool withDialog, SettingsKeeper keep)> computeCsd;
    // "Adaptive Filter on PIR" and "Extend/Shrink PIR": change the samples in
    // place (the record's rate in its settings); false when nothing changed.
    std::function<bool(curves::ImpulseRecord&)> adaptiveFilter;
    std::function<bool(curves::ImpulseRecord&)> extendPir;
};

struct MeasGraphOptions {
    ywin::YColor curveColour = 0xC00000;
    ywin::YColor markerColour = 0x0000C0;
    int etcWindowType = 0;
    bool showMarkers = true;
    bool grid = true;

    void Load(const platform::SettingsStore& store);
    void Save(platform::SettingsStore& store) const;
};

struct MeasGraphLayout {
    ywin::YRect plot;
    YTimeGraph time;
    ValueAxis values;
};

enum class Marker { None, Start, End };

class MeasGraphModel : public ywin::IGraphWnd {
public:
    explicit MeasGraphModel(curves::CurveDocument& doc) : doc_(doc) { Recompute(); }

    curves::ImpulseRecord& Record() { return doc_.impulse; }
    const curves::ImpulseRecord& Record() const { return doc_.impulse; }
    curves::CurveDocument& Document() { return doc_; }

    MeasGraphOptions options;
    GraphStyle style;
    MeasGraphHooks hooks;
    // Of the samples, for the axis and the readout: "Pa" for a pressure
    // response, "V" for a voltage.
    std::string Unit() const { return Record().header.settings.InPascals() ? "Pa" : "V"; }

    double SampleRate() const;
    double Duration() const;  // seconds

    ImpulseView View() const { return view_; }
    void SetView(ImpulseView v);
    // The vector the view shows (after the last change of the samples).
    const YDoubleVec& ViewVector() const { return viewVec_; }
    // Recomputes the view vector from the samples.
    void Recompute();

    MeasGraphLayout Layout(const ywin::YRect& area) const;

    // The marker start and window length (seconds), from the settings.
    double MarkerStart() const;
    double MarkerWindow() const;
    // Sets both, kept inside the response: 0 <= ts, a window of at least one
    // sample, ts + tw <= the duration.
    void SetMarkers(double start, double window);
    // The marker within `slop` columns of x (start first), or None.
    Marker HitMarker(const ywin::YRect& area, int x, int slop = 3) const;
    // Dragging: the start moves ts with the window length kept (the end stays
    // inside the response); the end sets tw = position - ts.
    void DragMarker(const ywin::YRect& area, Marker m, int x);

    // A context-menu command (views, transforms, toggles, hooks); false when
    // the id is not handled or its hook is missing.
    bool Command(int id);
    // The FFT and CSD commands, with their dialogs or as the quick buttons.
    bool ComputeFft(bool withDialog);
    bool ComputeCsd(bool withDialog);
    // Called when the record changes outside a command (a modeless dialog
    // handing back its settings): the window repaints.
    std::function<void()> onChanged;
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;

    bool Zoom(const ywin::YRect& area, const ywin::YRect& rect);
    void Unzoom() { zoom_.reset(); }
    bool IsZoomed() const { return zoom_.has_value(); }

    std::vector<std::string> Readout(const ywin::YRect& area, int x) const;
    // "Impulse Graph: Woofer *".
    std::string Caption() const;

    bool IsModified() const override { return doc_.IsModified(); }
    bool CanSave() const override { return true; }
    void Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned flags) override;
    ywin::YRect GetRect() const override { return rect_; }
    void SetRect(const ywin::YRect& r) { rect_ = r; }
    std::string KindName() const override { return "Impulse"; }
    std::string Title() const override;
    std::optional<ywin::YDateTime> AcquireTime() const override;

private:
    struct ZoomState {
        double t0, t1, top, bottom;
    };
    void Changed();
    // Keeps the settings a computation used; a no-op once the model is gone.
    MeasGraphHooks::SettingsKeeper Keeper();

    curves::CurveDocument& doc_;
    // Owned by the model alone: keepers hold it weakly.
    std::shared_ptr<MeasGraphModel*> self_ = std::make_shared<MeasGraphModel*>(this);
    ImpulseView view_ = ImpulseView::Impulse;
    YDoubleVec viewVec_;
    double viewMin_ = 0.0, viewMax_ = 0.0;
    std::optional<ZoomState> zoom_;
    ywin::YRect rect_{0, 0, 800, 500};
};

// The sample transforms of the context menu, in place.
void InvertSamples(YDoubleVec& v);
void ReverseSamples(YDoubleVec& v);
void SquareSamples(YDoubleVec& v);  // x -> x² with the sign of x
void RectifySamples(YDoubleVec& v);
// The " Log Squared" view: 10 log10(x²) (the logarithm clamped to ±38),
// shifted so that its maximum is 0 dB.
void LogSquared(YDoubleVec& out, const YDoubleVec& in);

}  // namespace sonbex::views
