#pragma once
// The CSD document: one CSD set with its view state (waterfall or sonogram,
// magnitude range, low resolution, the two waterfall colours), the scale both
// views share, smoothing and normalisation with undo, and the drawing of the
// whole document onto any canvas. The window, the headless program and the
// tests all draw through DrawCsd / CsdGraphModel::Draw.
// One thread at a time per object.

#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Views/CsdScale.h"
#include "Sonbex/Views/CsdSonogram.h"
#include "Sonbex/Views/CsdWaterfall.h"
#include "YLib/YNormalizeSettings.h"
#include "YWin/ICanvas.h"

#include <optional>
#include <string>
#include <vector>

namespace sonbex::platform {
class SettingsStore;
}

namespace sonbex::views {

enum class CsdView { Waterfall, Sonogram };

// The magnitude ranges the context menu offers (dB); -1 is automatic.
inline constexpr double kCsdRanges[] = {160, 140, 120, 100, 80, 60, 50, 40, 25, 20, 10, 5, 2, 1};
inline constexpr double kCsdAutoRange = -1.0;

// The "CSD Graph" settings section.
struct CsdViewSettings {
    double magnitudeRange = 25.0;
    bool sonograph = false;
    bool lowResolution = false;
    ywin::YColor outline = kDefaultWaterfallOutline;
    ywin::YColor fill = kDefaultWaterfallFill;

    // Read in order; reading stops at the first missing value.
    static CsdViewSettings Load(platform::SettingsStore& store);
    bool Save(platform::SettingsStore& store) const;
};

class CsdGraphModel {
public:
    CsdGraphModel() = default;
    explicit CsdGraphModel(const CsdViewSettings& view) : view_(view) {}

    // Takes the set (its slices must have frequencies and levels of equal
    // length); marks it unsaved and rescales. False, the model unchanged, on
    // a slice whose vectors differ in length.
    bool SetCsd(curves::CsdSet set);
    const curves::CsdSet& Set() const { return set_; }
    curves::CsdSet& MutableSet() { return set_; }
    bool HasSlices() const { return !set_.slices.empty(); }
    double CsdLength() const { return set_.Parameter(); }

    bool Unsaved() const { return unsaved_; }
    void SetUnsaved(bool on) { unsaved_ = on; }
    // "CSD Graph: %s%s": the title (or "Noname") and " *" while unsaved.
    std::string Caption() const;

    const CsdViewSettings& View() const { return view_; }
    void SetSonograph(bool on);
    void SetLowResolution(bool on);
    void SetMagnitudeRange(double range);
    void SetColors(ywin::YColor outline, ywin::YColor fill);
    void SetGraphColors(const CsdGraphColors& colors) { graph_ = colors; }

    const CsdScale& Scale() const { return scale_; }
    void Rescale();

    // The point density the smoothing dialog is told: points of slice 0 per octave.
    int SmoothDensity() const;
    // Pushes an undo snapshot, then smooths every slice. False when nothing
    // could be smoothed (the snapshot is dropped again).
    bool Smooth(int fraction, int method);
    // At Frequency: the reference is the highest level of the slices' first
    // points at or above the frequency; every level is reduced by it. With no
    // slice reaching the frequency nothing changes and false is returned.
    // Add Offset: the offset is added to every level.
    bool Normalize(const YNormalizeSettings& how);
    bool CanUndo() const { return !undo_.empty(); }
    bool Undo();

    // Draws the set as the view chooses, or the empty background (white when
    // printing, light grey otherwise) without slices.
    void Draw(ywin::ICanvas& canvas, const ywin::YRect& rect, bool printing);
    // Whether the last sonogram drawing replayed its cache.
    bool SonogramReplayed() const { return sonogram_.Replayed(); }
    const YSonogram& Sonogram() const { return sonogram_; }
    const YWaterfall& Waterfall() const { return waterfall_; }
    void SetContourLines(bool on) { sonogram_.SetContourLines(on); }

private:
    void Changed();

    curves::CsdSet set_;
    CsdViewSettings view_;
    CsdGraphColors graph_;
    CsdScale scale_;
    bool unsaved_ = false;
    std::vector<std::vector<YDoubleVec>> undo_;
    YWaterfall waterfall_;
    YSonogram sonogram_;
};

// Draws a CSD document in `view` into `rect` of the canvas with the view
// settings given (the headless renderer and the picture export use this).
void DrawCsd(ywin::ICanvas& canvas, const curves::CsdSet& set, CsdView view, const ywin::YRect& rect,
             const CsdViewSettings& settings = {}, bool printing = false);

}  // namespace sonbex::views
