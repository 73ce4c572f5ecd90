/*
 * Holds one CSD set with its view settings and draws it as a waterfall or a sonogram. Each change
 * to the levels or the magnitude range reaches Rescale, which builds one CsdScale from all slices.
 * Rescale gives that scale, with the set's length, to both views and marks the sonogram dirty.
 * Level edits also go through Changed, which marks the document unsaved. Smooth and Normalize push
 * a snapshot of every slice's levels, and Undo restores the latest one.
 */
#include "Sonbex/Views/CsdGraph.h"

#include "Platform/YRegistry.h"
#include "YLib/YSmooth.h"
#include "YWin/YGraphics.h"

#include <algorithm>
#include <cmath>

namespace sonbex::views {

namespace {
constexpr const char* kSection = "CSD Graph";
}

// Starts from the defaults, keeps what was read before the first missing value, and leaves the
// rest at their defaults. A non-finite range is ignored, a negative one becomes automatic, and
// colours keep their low 24 bits.
CsdViewSettings CsdViewSettings::Load(platform::SettingsStore& store) {
    CsdViewSettings s;
    platform::YRegistry reg(store);
    if (!reg.Open(platform::SettingsSection(kSection), false)) return s;
    double range = 0;
    if (!reg.ReadDouble("Magnitude Range", range)) return s;
    if (std::isfinite(range)) s.magnitudeRange = range < 0 ? kCsdAutoRange : range;
    if (!reg.ReadBool("Sonograph Mode", s.sonograph)) return s;
    if (!reg.ReadBool("Low Resolution SG", s.lowResolution)) return s;
    std::int32_t c = 0;
    if (!reg.ReadInt("WF Outline Color", c)) return s;
    s.outline = static_cast<ywin::YColor>(c) & 0xFFFFFF;
    if (!reg.ReadInt("WF Fill Color", c)) return s;
    s.fill = static_cast<ywin::YColor>(c) & 0xFFFFFF;
    return s;
}

bool CsdViewSettings::Save(platform::SettingsStore& store) const {
    platform::YRegistry reg(store);
    if (!reg.Open(platform::SettingsSection(kSection), true)) return false;
    // Each write runs before the && so a failure doesn't skip the rest; any failed write or close
    // gives false.
    bool ok = reg.WriteDouble("Magnitude Range", magnitudeRange);
    ok = reg.WriteBool("Sonograph Mode", sonograph) && ok;
    ok = reg.WriteBool("Low Resolution SG", lowResolution) && ok;
    ok = reg.WriteInt("WF Outline Color", static_cast<std::int32_t>(outline)) && ok;
    ok = reg.WriteInt("WF Fill Color", static_cast<std::int32_t>(fill)) && ok;
    return reg.Close() && ok;
}

// The set is checked before anything changes, so a bad set leaves the model intact. Snapshots of
// the previous set are dropped.
bool CsdGraphModel::SetCsd(curves::CsdSet set) {
    for (const auto& s : set.slices)
        if (s.frequency.Size() != s.level.Size()) return false;
    set_ = std::move(set);
    undo_.clear();
    unsaved_ = true;
    Rescale();
    return true;
}

std::string CsdGraphModel::Caption() const {
    return "CSD Graph: " + (set_.header.title.empty() ? std::string("Noname") : set_.header.title) +
           (unsaved_ ? " *" : "");
}

void CsdGraphModel::SetSonograph(bool on) { view_.sonograph = on; }
void CsdGraphModel::SetLowResolution(bool on) {
    // The sonogram is rebuilt only on a real change.
    if (view_.lowResolution != on) sonogram_.MarkDirty();
    view_.lowResolution = on;
}
void CsdGraphModel::SetMagnitudeRange(double range) {
    view_.magnitudeRange = range < 0 ? kCsdAutoRange : range;
    Rescale();
}
void CsdGraphModel::SetColors(ywin::YColor outline, ywin::YColor fill) {
    view_.outline = outline & 0xFFFFFF;
    view_.fill = fill & 0xFFFFFF;
}

void CsdGraphModel::Rescale() {
    scale_ = CsdRescale(set_.slices, view_.magnitudeRange);
    const double length = set_.Parameter();
    waterfall_.SetScale(scale_, length);
    sonogram_.SetScale(scale_, length);
    sonogram_.MarkDirty();
}

void CsdGraphModel::Changed() {
    unsaved_ = true;
    Rescale();
}

int CsdGraphModel::SmoothDensity() const {
    if (set_.slices.empty()) return 0;
    const YDoubleVec& f = set_.slices[0].frequency;
    if (f.Size() < 2) return 0;
    // The log10 ratio times log2(10) gives octaves: 100 points over 20 .. 20480 Hz span 10
    // octaves, so 10 points per octave.
    const double octaves = std::log10(f.Max() / f.Min()) * 3.321928094887362;
    return octaves > 0 ? static_cast<int>(f.Size() / octaves) : 0;
}

bool CsdGraphModel::Smooth(int fraction, int method) {
    if (set_.slices.empty()) return false;
    std::vector<YDoubleVec> snapshot;
    for (const auto& s : set_.slices) snapshot.push_back(s.level);
    YSmooth smoother;
    bool any = false;
    // The call comes before || so every slice is smoothed even after one has reported success.
    for (auto& s : set_.slices) any = smoother.Smooth(s.frequency, s.level, fraction, method, true) || any;
    if (!any) return false;
    undo_.push_back(std::move(snapshot));
    Changed();
    return true;
}

bool CsdGraphModel::Normalize(const YNormalizeSettings& how) {
    if (set_.slices.empty()) return false;
    double shift = 0.0;
    if (how.method == YNormalizeSettings::kAddOffset) {
        shift = how.offset;
    } else {
        bool found = false;
        // For every method but Add Offset, each slice gives the level at its first point at or
        // above the frequency. The highest becomes the reference: -3 and -7 dB give a shift of +3
        // dB.
        double reference = -1e300;
        for (const auto& s : set_.slices)
            for (int i = 0; i < s.frequency.Size(); ++i)
                if (s.frequency.Data()[i] >= how.frequency) {
                    reference = std::max(reference, s.level.Data()[i]);
                    found = true;
                    break;
                }
        if (!found) return false;
        shift = -reference;
    }
    // The snapshot is pushed only once a shift is known, so a failed normalisation leaves undo
    // untouched.
    std::vector<YDoubleVec> snapshot;
    for (const auto& s : set_.slices) snapshot.push_back(s.level);
    undo_.push_back(std::move(snapshot));
    for (auto& s : set_.slices)
        for (double& v : s.level) v += shift;
    Changed();
    return true;
}

bool CsdGraphModel::Undo() {
    if (undo_.empty()) return false;
    std::vector<YDoubleVec> snapshot = std::move(undo_.back());
    undo_.pop_back();
    // Restores only as many slices as both the set and the snapshot hold.
    for (std::size_t k = 0; k < set_.slices.size() && k < snapshot.size(); ++k)
        set_.slices[k].level = std::move(snapshot[k]);
    Changed();
    return true;
}

void CsdGraphModel::Draw(ywin::ICanvas& canvas, const ywin::YRect& rect, bool printing) {
    ywin::YGraphics g(canvas);
    if (set_.slices.empty()) {
        g.FillRect(rect, printing ? 0xFFFFFF : 0xC0C0C0);
        return;
    }
    if (view_.sonograph) {
        sonogram_.SetGraphColors(graph_);
        sonogram_.Draw(g, rect, printing, set_.slices, view_.lowResolution);
    } else {
        waterfall_.SetColors(view_.outline, view_.fill, graph_);
        waterfall_.Draw(g, rect, printing, set_.slices);
    }
}

void DrawCsd(ywin::ICanvas& canvas, const curves::CsdSet& set, CsdView view, const ywin::YRect& rect,
             const CsdViewSettings& settings, bool printing) {
    // A throwaway model, so no sonogram cache outlives this call. The set is copied because SetCsd
    // consumes its argument.
    CsdViewSettings s = settings;
    s.sonograph = view == CsdView::Sonogram;
    CsdGraphModel model(s);
    curves::CsdSet copy = set;
    if (!model.SetCsd(std::move(copy))) {
        ywin::YGraphics g(canvas);
        g.FillRect(rect, printing ? 0xFFFFFF : 0xC0C0C0);
        return;
    }
    model.Draw(canvas, rect, printing);
}

}  // namespace sonbex::views
