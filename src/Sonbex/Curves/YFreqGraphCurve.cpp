/*
 * Builds, edits and serializes one frequency response set. SetCurves and ReadRecord both end in
 * BuildCurves, which checks the axis and the lengths and derives the phase-related curves that
 * were not given. It then fills the stored list and a parallel display list in kind order. Edits
 * change only the stored curves, after an undo snapshot, and RefreshDisplay then recomputes every
 * display copy in display units from the unwrap and distortion flags. The record carries the nine
 * record kinds; H4 and H5 travel in a trailer that ReadTrailer appends once ReadRecord has built
 * the set.
 */
#include "Sonbex/Curves/YFreqGraphCurve.h"

#include "Sonbex/Curves/CurveBytes.h"
#include "YLib/YAnaFreqDomain.h"
#include "YLib/YSmooth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace sonbex::curves {

namespace {

// 180 / pi, which turns phases in radians into displayed degrees.
constexpr double kRadToDeg = 57.29577951308232;

// The vector is flat when its extremes agree after rounding to four decimals: lo 0.00001 and hi
// 0.00004 both round to 0, so such a phase counts as flat.
bool IsFlat(const YDoubleVec& v) {
    double lo = 0.0, hi = 0.0;
    v.MinMax(lo, hi);
    return std::round(hi * 10000.0) == std::round(lo * 10000.0);
}

// A null vector is an absent curve and always passes.
bool SameLength(const YDoubleVec* v, int n) { return v == nullptr || v->Size() == n; }

// Curves without phase cannot be unwrapped or differentiated: their group
// delays are simply absent.
bool GroupDelayOf(YDoubleVec& out, const YDoubleVec& freq, const YDoubleVec& phase, int ppo) {
    // The phase is unwrapped before it is differentiated. A false from either step leaves the
    // group delay absent rather than failing the build.
    const YAnaFreqDomain ana;
    YDoubleVec unwrapped;
    return ana.UnwrapPhase(unwrapped, phase, ppo) && ana.GroupDelay(out, freq, unwrapped);
}

// The stored codes of a frequency curve record, in the order they are written.
constexpr std::array<CurveKind, 9> kRecordKinds{CurveKind::Magnitude,
                                                CurveKind::Phase,
                                                CurveKind::MinPhase,
                                                CurveKind::GroupDelay,
                                                CurveKind::MinGroupDelay,
                                                CurveKind::Thd,
                                                CurveKind::ThdN,
                                                CurveKind::H2,
                                                CurveKind::H3};
// The kinds the record has no code for, kept in a file's trailer.
constexpr std::array<CurveKind, 2> kTrailerKinds{CurveKind::H4, CurveKind::H5};

}  // namespace

double WrapPhase(double x) {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    // fmod keeps the sign of its dividend, hence the correction. For example, x = 4 gives
    // fmod(7.1416, 6.2832) = 0.8584, returned as 0.8584 - pi = -2.2832, which is 4 - 2pi.
    double r = std::fmod(x + std::numbers::pi, twoPi);
    if (r < 0.0) r += twoPi;
    return r - std::numbers::pi;
}

bool IsUsableFrequencyAxis(const YDoubleVec& f) {
    if (f.Size() < 2 || !IsFrequencyAxis(f)) return false;
    // Beyond IsFrequencyAxis, the first frequency must lie below the last, so an axis of one
    // repeated value is rejected.
    return f.Data()[0] < f.Data()[f.Size() - 1];
}

void YFreqGraphCurve::Clear() {
    undo_.clear();
    stored_.clear();
    display_.clear();
    frequency_.Resize(0);
    header_ = DataSetHeader();
    saved_ = false;
}

bool YFreqGraphCurve::SetCurves(std::string_view title, const AcquireDate* date, const CurveInput& input,
                                const SettingsBlock* settings, int colour, bool keepPhase,
                                const SettingsBlock& current) {
    // The set is cleared first, so a false return from here on leaves it empty.
    Clear();
    if (!input.frequency || !input.magnitude) return false;
    header_.SetTitle(title);
    header_.SetPath(header_.title, kFreqPathFieldSize);
    if (date) header_.acquired = *date;
    // Settings without a positive sample rate count as absent. The fallback converts only the
    // first 2848 bytes of current, so its last 112 bytes are not carried over.
    if (settings && settings->HasSampleRate())
        header_.settings = *settings;
    else
        header_.settings = SettingsBlock::FromOlderForm(
            std::span<const std::uint8_t>(current.bytes().data(), kSettingsRecordSize));
    // A set with no stimulus has its analysis kind reset to 0.
    if (header_.settings.StimulusId() == kNoStimulus) header_.settings.SetAnalysisKind(0);
    saved_ = false;
    return BuildCurves(input, colour, keepPhase);
}

bool YFreqGraphCurve::BuildCurves(const CurveInput& in, int colour, bool keepPhase) {
    stored_.clear();
    display_.clear();
    undo_.clear();
    // Every failure below clears the whole set, header included, not only the curve lists.
    const auto fail = [this] {
        Clear();
        return false;
    };
    if (!in.frequency || !in.magnitude || !IsUsableFrequencyAxis(*in.frequency)) return fail();
    const int n = in.frequency->Size();
    // Each given vector must match the axis length; absent ones are skipped.
    for (const YDoubleVec* v : {in.magnitude, in.phase, in.minPhase, in.groupDelay, in.minGroupDelay, in.thd,
                                in.thdN, in.h2, in.h3, in.h4, in.h5})
        if (!SameLength(v, n)) return fail();
    // The axis must be in place before PointsPerOctave and MinimumPhase read frequency_.
    if (!frequency_.CopyFrom(*in.frequency)) return fail();

    const YAnaFreqDomain ana;
    // The stored accuracy is a 16-bit field; values above 8 are capped.
    const int extraOrder = std::clamp<int>(header_.settings.MinPhaseAccuracy(), 0, 8);
    const int ppo = PointsPerOctave();

    // Sources are indexed by kind, and null means the kind is absent. The assignment order here
    // does not matter, because the loop below walks kAllCurveKinds.
    std::array<const YDoubleVec*, kCurveKindCount> src{};
    src[KindIndex(CurveKind::Magnitude)] = in.magnitude;
    src[KindIndex(CurveKind::Thd)] = in.thd;
    src[KindIndex(CurveKind::ThdN)] = in.thdN;
    src[KindIndex(CurveKind::H2)] = in.h2;
    src[KindIndex(CurveKind::H3)] = in.h3;
    src[KindIndex(CurveKind::H4)] = in.h4;
    src[KindIndex(CurveKind::H5)] = in.h5;

    // Phase: the given one, or the minimum phase of the magnitude when none
    // is given (or, without keepPhase, when the given one is flat).
    YDoubleVec filledPhase;
    bool phaseFilled = false;
    const YDoubleVec* phase = in.phase;
    // When MinimumPhase fails, the given phase stays even if it is flat, and a missing phase stays
    // missing.
    if (!phase || (!keepPhase && IsFlat(*phase))) {
        if (ana.MinimumPhase(filledPhase, frequency_, *in.magnitude, true, extraOrder)) {
            phase = &filledPhase;
            phaseFilled = true;
        }
    }
    src[KindIndex(CurveKind::Phase)] = phase;

    YDoubleVec groupDelay;
    const YDoubleVec* gd = in.groupDelay;
    // Group delay is derived only when it is not given and some phase exists, possibly the filled
    // one.
    if (!gd && phase && GroupDelayOf(groupDelay, frequency_, *phase, ppo)) gd = &groupDelay;
    src[KindIndex(CurveKind::GroupDelay)] = gd;

    YDoubleVec minPhase, minGroupDelay;
    const YDoubleVec* mp = in.minPhase;
    const YDoubleVec* mgd = in.minGroupDelay;
    // A given minimum phase is used as it is. Its group delay is then only what the input gives
    // and is never derived.
    if (!mp) {
        // With a filled phase, the minimum phase is the same vector, so the excess phase below
        // comes out zero everywhere.
        if (phaseFilled)
            mp = &filledPhase;
        else if (ana.MinimumPhase(minPhase, frequency_, *in.magnitude, true, extraOrder))
            mp = &minPhase;
        if (mp && !mgd && GroupDelayOf(minGroupDelay, frequency_, *mp, ppo)) mgd = &minGroupDelay;
    }
    src[KindIndex(CurveKind::MinPhase)] = mp;
    src[KindIndex(CurveKind::MinGroupDelay)] = mgd;

    YDoubleVec excessPhase, excessGroupDelay;
    // Both phases are unwrapped before subtracting, and the difference is wrapped back. Unlike a
    // group delay, a failed unwrap here fails the whole build.
    if (phase && mp) {
        YDoubleVec up, ump;
        if (!ana.UnwrapPhase(up, *phase, ppo) || !ana.UnwrapPhase(ump, *mp, ppo) || !excessPhase.Resize(n))
            return fail();
        for (int i = 0; i < n; ++i) excessPhase.Data()[i] = WrapPhase(up.Data()[i] - ump.Data()[i]);
        src[KindIndex(CurveKind::ExcessPhase)] = &excessPhase;
    }
    if (gd && mgd) {
        // Excess group delay is the given or derived group delay minus the minimum group delay,
        // point by point.
        if (!excessGroupDelay.CopyFrom(*gd)) return fail();
        excessGroupDelay -= *mgd;
        src[KindIndex(CurveKind::ExcessGroupDelay)] = &excessGroupDelay;
    }

    for (CurveKind k : kAllCurveKinds) {
        const YDoubleVec* v = src[KindIndex(k)];
        if (!v) continue;
        // Each kind gets a stored copy and a display copy made from it; a copy whose length is not
        // n aborts the build.
        auto s = std::make_unique<YCurve>();
        s->kind = k;
        if (!s->values.CopyFrom(*v)) return fail();
        auto d = std::make_unique<YCurve>(*s);
        if (d->values.Size() != n) return fail();
        stored_.push_back(std::move(s));
        display_.push_back(std::move(d));
    }
    // Negative colours use slot 0; other colours are reduced mod 6, so 8 gives slot 2.
    SetColourIndex(std::max(colour, 0) % kColourSlots);
    RefreshDisplay();
    visible_ = true;
    return true;
}

// Linear search of the stored or the display list; returns null when the kind is absent.
const YCurve* YFreqGraphCurve::FindCurve(CurveKind kind, bool fromStored) const {
    for (const auto& c : fromStored ? stored_ : display_)
        if (c->kind == kind) return c.get();
    return nullptr;
}

YCurve* YFreqGraphCurve::FindCurve(CurveKind kind, bool fromStored) {
    return const_cast<YCurve*>(std::as_const(*this).FindCurve(kind, fromStored));
}

int YFreqGraphCurve::PointsPerOctave() const {
    const int n = frequency_.Size();
    if (n == 0) return 0;
    double fmin = 0.0, fmax = 0.0;
    frequency_.MinMax(fmin, fmax);
    // The negated comparisons also reject NaN extremes, and a non-positive lowest frequency gives
    // 0.
    if (!(fmin < fmax) || !(fmin > 0.0)) return 0;
    // log10 times log2(10) is log2. For example, 200 points from 20 to 20480 Hz span log2(1024) =
    // 10 octaves, giving 20 points per octave.
    const double octaves = std::log10(fmax / fmin) * 3.321928094887362;
    if (!(octaves > 0.0)) return 0;
    return static_cast<int>(std::round(n / octaves));
}

void YFreqGraphCurve::SetColourIndex(int i) {
    // A negative i keeps the index but still recolours every curve from the current shared table.
    if (i >= 0) colourIndex_ = i;
    for (auto* list : {&stored_, &display_})
        for (auto& c : *list) c->colour = Colour(c->kind, colourIndex_);
}

void YFreqGraphCurve::SetPhaseUnwrapped(bool flag, bool force) {
    // force recomputes the display even when the flag is unchanged.
    if (!force && flag == phaseUnwrapped_) return;
    phaseUnwrapped_ = flag;
    // Only the affected families are refreshed; the i-th stored and display curves are paired by
    // index.
    for (std::size_t i = 0; i < stored_.size(); ++i)
        if (IsPhaseFamily(stored_[i]->kind)) RefreshDisplayCurve(*stored_[i], *display_[i]);
}

void YFreqGraphCurve::SetDistortionPercent(bool flag, bool force) {
    if (!force && flag == distortionPercent_) return;
    distortionPercent_ = flag;
    for (std::size_t i = 0; i < stored_.size(); ++i)
        if (IsDistortionFamily(stored_[i]->kind)) RefreshDisplayCurve(*stored_[i], *display_[i]);
}

void YFreqGraphCurve::RefreshDisplay() {
    for (std::size_t i = 0; i < stored_.size() && i < display_.size(); ++i)
        RefreshDisplayCurve(*stored_[i], *display_[i]);
}

// Display units: phases are in degrees, unwrapped first when phaseUnwrapped_ is set, and group
// delays are scaled by 1000. Distortion is left as stored in percent mode, or otherwise turned
// into a level relative to the magnitude.
void YFreqGraphCurve::RefreshDisplayCurve(const YCurve& k, YCurve& d) const {
    d.kind = k.kind;
    d.colour = k.colour;
    // If the copy fails, the display curve keeps its old values.
    if (!d.values.CopyFrom(k.values)) return;
    if (IsPhaseFamily(k.kind)) {
        if (phaseUnwrapped_) YAnaFreqDomain().UnwrapPhase(d.values, d.values, PointsPerOctave());
        d.values *= kRadToDeg;
    } else if (IsGroupDelayFamily(k.kind)) {
        d.values *= 1000.0;
    } else if (IsDistortionFamily(k.kind) && !distortionPercent_) {
        // The stored magnitude is added at the same index; without one the offset is 0.
        const YCurve* mag = FindCurve(CurveKind::Magnitude, true);
        for (int i = 0; i < d.values.Size(); ++i) {
            const double x = k.values.Data()[i] * 0.01;
            double level;
            // x is the stored value over 100, with its log10 held within [-38, 38]. THD 1% over a
            // magnitude of 90 gives 20 * log10(0.01) + 90 = 50; zero, negative or NaN values give
            // -760 plus the magnitude.
            if (!(x > 0.0) || x < 1e-38)
                level = -38.0;
            else if (x > 1e38)
                level = 38.0;
            else
                level = std::log10(x);
            const double m = mag && i < mag->values.Size() ? mag->values.Data()[i] : 0.0;
            d.values.Data()[i] = 20.0 * level + m;
        }
    }
}

bool YFreqGraphCurve::Smooth(int fraction, int method) {
    // The snapshot is pushed even when nothing is smoothed; the early true leaves the curves and
    // the saved flag as they were.
    PushUndo();
    if (fraction >= PointsPerOctave()) return true;
    const YSmooth smoother;
    for (auto& c : stored_) {
        // The last argument is false only for phase-family curves.
        if (!smoother.Smooth(frequency_, c->values, fraction, method, !IsPhaseFamily(c->kind))) {
            // Undo pops the snapshot just pushed, restoring every curve already smoothed.
            Undo();
            return false;
        }
    }
    saved_ = false;
    RefreshDisplay();
    return true;
}

void YFreqGraphCurve::NormalizeAt(double f) {
    PushUndo();
    YCurve* mag = FindCurve(CurveKind::Magnitude, true);
    if (mag && frequency_.Size() > 0) {
        int k = 0;
        const int n = frequency_.Size();
        while (k < n && frequency_.Data()[k] < f) ++k;
        if (k == n) k = n - 1;
        // The whole magnitude is shifted so that this point reads 0; other kinds are untouched.
        mag->values -= mag->values.Data()[k];
    }
    saved_ = false;
    RefreshDisplay();
}

void YFreqGraphCurve::AddLevel(double dB) {
    PushUndo();
    if (YCurve* mag = FindCurve(CurveKind::Magnitude, true)) mag->values += dB;
    saved_ = false;
    RefreshDisplay();
}

void YFreqGraphCurve::PushUndo() {
    auto snap = std::make_unique<YCurveUndo>();
    snap->saved = saved_;
    snap->frequency = frequency_;
    // Slots of kinds the set lacks stay empty, which Undo reads as absent. The stack has no limit.
    for (const auto& c : stored_) snap->curves[KindIndex(c->kind)] = c->values;
    undo_.push_back(std::move(snap));
}

bool YFreqGraphCurve::ReplaceCurves(const YDoubleVec& frequency, const std::vector<YDoubleVec>& values) {
    // Everything is checked and copied before the first member changes, so any false leaves the
    // set as it was. Values are matched to stored curves by position.
    if (!IsUsableFrequencyAxis(frequency) || values.size() != stored_.size()) return false;
    for (const YDoubleVec& v : values)
        if (v.Size() != frequency.Size()) return false;
    YDoubleVec axis;
    std::vector<YDoubleVec> copies(values.size());
    if (!axis.CopyFrom(frequency)) return false;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!copies[i].CopyFrom(values[i])) return false;
    frequency_ = std::move(axis);
    for (std::size_t i = 0; i < stored_.size(); ++i) stored_[i]->values = std::move(copies[i]);
    saved_ = false;
    RefreshDisplay();
    return true;
}

void YFreqGraphCurve::Undo() {
    if (undo_.empty()) return;
    std::unique_ptr<YCurveUndo> snap = std::move(undo_.back());
    undo_.pop_back();
    saved_ = snap->saved;
    frequency_ = snap->frequency;
    for (auto& c : stored_) {
        const YDoubleVec& v = snap->curves[KindIndex(c->kind)];
        // An empty slot leaves the curve as it is, for example an H4 that ReadTrailer added after
        // the snapshot.
        if (!v.Empty()) c->values = v;
    }
    RefreshDisplay();
}

std::size_t YFreqGraphCurve::RecordSize() const {
    // A float vector is a 4-byte count plus 4 bytes per value, and each curve adds a 4-byte code.
    // For 100 points with magnitude and phase, the axis takes 404 bytes and the curves 2 * 408,
    // plus the curve count and the header fields.
    const std::size_t vector = 4 + 4 * static_cast<std::size_t>(frequency_.Size());
    std::size_t size = kTitleFieldSize + kAcquireDateSize + kSettingsBlockSize + vector + 4;
    for (CurveKind k : kRecordKinds)
        if (const YCurve* c = FindCurve(k, true))
            size += 4 + 4 + 4 * static_cast<std::size_t>(c->values.Size());
    return size;
}

bool YFreqGraphCurve::WriteRecord(ByteWriter& out) const {
    // Writes the header fields and the axis, then the number of record kinds present, then a code
    // and a vector for each in kRecordKinds order. Derived and trailer kinds are left out.
    if (frequency_.Empty()) return false;
    out.Text(header_.title, kTitleFieldSize);
    WriteAcquireDate(out, header_.acquired);
    out.Bytes(header_.settings.bytes());
    out.FloatVector(frequency_);
    std::int32_t m = 0;
    for (CurveKind k : kRecordKinds)
        if (FindCurve(k, true)) ++m;
    out.I32(m);
    for (CurveKind k : kRecordKinds)
        if (const YCurve* c = FindCurve(k, true)) {
            out.I32(KindCode(k));
            out.FloatVector(c->values);
        }
    return true;
}

bool YFreqGraphCurve::ReadRecord(ByteReader& in, bool isCurrentVersion) {
    const auto fail = [this] {
        Clear();
        return false;
    };
    // Everything is read into locals first, and any short read clears the set.
    DataSetHeader header;
    if (!in.Text(header.title, kTitleFieldSize) || !ReadAcquireDate(in, header.acquired) ||
        !ReadSettingsBlock(in, header.settings, isCurrentVersion))
        return fail();
    YDoubleVec frequency;
    if (!in.FloatVector(frequency)) return fail();
    std::int32_t m = 0;
    if (!in.Count(m, 8)) return fail();
    std::array<YDoubleVec, kCurveKindCount> vectors;
    std::array<bool, kCurveKindCount> present{};
    for (std::int32_t i = 0; i < m; ++i) {
        std::int32_t code = 0;
        if (!in.I32(code)) return fail();
        const auto kind = KindFromCode(code);
        // The derived kinds are never stored, nor the trailer's in a record;
        // anything else is no curve of this format.
        if (!kind || std::ranges::find(kRecordKinds, *kind) == kRecordKinds.end()) return fail();
        const int k = KindIndex(*kind);
        // A code repeated within one record fails the read.
        if (present[k] || !in.FloatVector(vectors[k])) return fail();
        present[k] = true;
    }
    const auto slot = [&](CurveKind k) { return present[KindIndex(k)] ? &vectors[KindIndex(k)] : nullptr; };
    CurveInput input;
    input.frequency = &frequency;
    input.magnitude = slot(CurveKind::Magnitude);
    input.phase = slot(CurveKind::Phase);
    input.minPhase = slot(CurveKind::MinPhase);
    input.groupDelay = slot(CurveKind::GroupDelay);
    input.minGroupDelay = slot(CurveKind::MinGroupDelay);
    input.thd = slot(CurveKind::Thd);
    input.thdN = slot(CurveKind::ThdN);
    input.h2 = slot(CurveKind::H2);
    input.h3 = slot(CurveKind::H3);

    // Clear zeroes the header, so the header just read is assigned after it.
    Clear();
    header_ = header;
    header_.SetPath(header_.title, kFreqPathFieldSize);
    // Built with keepPhase and colour slot 0, so derived curves are recomputed rather than read.
    if (!BuildCurves(input, 0, true)) return false;
    // Marked saved only after a successful build, because the set now matches the file.
    saved_ = true;
    return true;
}

bool YFreqGraphCurve::HasTrailerCurves() const {
    return std::ranges::any_of(kTrailerKinds, [this](CurveKind k) { return Has(k); });
}

std::size_t YFreqGraphCurve::TrailerSize() const {
    std::size_t size = 4;
    for (CurveKind k : kTrailerKinds)
        if (Has(k)) size += 4 + 4 + 4 * static_cast<std::size_t>(frequency_.Size());
    return size;
}

void YFreqGraphCurve::WriteTrailer(ByteWriter& out) const {
    std::int32_t m = 0;
    for (CurveKind k : kTrailerKinds)
        if (Has(k)) ++m;
    out.I32(m);
    for (CurveKind k : kTrailerKinds)
        if (const YCurve* c = FindCurve(k, true)) {
            out.I32(KindCode(k));
            out.FloatVector(c->values);
        }
}

bool YFreqGraphCurve::ReadTrailer(ByteReader& in) {
    std::int32_t m = 0;
    if (!in.Count(m, 8) || m > static_cast<std::int32_t>(kTrailerKinds.size())) return false;
    // Curves are gathered apart and appended only after the whole trailer is read, so a false
    // leaves the set unchanged.
    std::vector<std::unique_ptr<YCurve>> added;
    for (std::int32_t i = 0; i < m; ++i) {
        std::int32_t code = 0;
        if (!in.I32(code)) return false;
        const auto kind = KindFromCode(code);
        // Trailer kinds only, in kind order, none the set has already.
        if (!kind || std::ranges::find(kTrailerKinds, *kind) == kTrailerKinds.end() || Has(*kind) ||
            (!added.empty() && KindIndex(added.back()->kind) >= KindIndex(*kind)))
            return false;
        auto c = std::make_unique<YCurve>();
        c->kind = *kind;
        // Each curve must have one value per frequency.
        if (!in.FloatVector(c->values) || c->values.Size() != frequency_.Size()) return false;
        added.push_back(std::move(c));
    }
    // The trailer kinds come last in kind order: appending keeps the order.
    for (auto& c : added) {
        // Coloured from the current colour index and given a display copy in display units.
        c->colour = Colour(c->kind, colourIndex_);
        display_.push_back(std::make_unique<YCurve>(*c));
        RefreshDisplayCurve(*c, *display_.back());
        stored_.push_back(std::move(c));
    }
    return true;
}

}  // namespace sonbex::curves
