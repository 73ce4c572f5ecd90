/*
 * Runs the Export, Save Limits and Save Sweep Table commands of a curve document. Each command
 * first asks the choices interface for a set or variant. It then asks the chooser for a save path,
 * pre-filled from the set's header path, builds the text or wave bytes, and hands them to Write.
 * An empty answer at any step returns false without a message. A null byte result or a failed
 * write shows an error prompt and returns false. SaveLimits and SaveSweepTable have the same
 * shape: impedance documents take one branch and single-set frequency documents take the other.
 */
#include "Sonbex/Curves/ExportCommands.h"

#include "Platform/IFileChooser.h"
#include "Platform/IPrompt.h"

namespace sonbex::curves {

namespace {

using platform::PromptIcon;

// Each filter is label and pattern pairs separated by '|', with a closing '|'; the first pair is
// the file kind of the command and the second matches every file.
constexpr const char* kFreqFilter = "Frequency Curve (*.TXT)|*.TXT|All Files (*.*)|*.*|";
constexpr const char* kImpedanceFilter = "Impedance Curve (*.TXT)|*.TXT|All Files (*.*)|*.*|";
constexpr const char* kImpulseTextFilter = "Impulse (*.TXT)|*.TXT|All Files (*.*)|*.*|";
constexpr const char* kImpulseWaveFilter = "PCM Wave (*.WAV)|*.WAV|All Files (*.*)|*.*|";
constexpr const char* kPolarFilter = "Polar-Plot (*.TXT)|*.TXT|All Files (*.*)|*.*|";
constexpr const char* kLimitsFilter = "Limits File (*.SXL)|*.SXL|All Files (*.*)|*.*|";
constexpr const char* kSweepFilter = "Sweep Table (*.ssw)|*.ssw|All Files (*.*)|*.*|";

// An empty result is the user's Cancel; every caller turns it into a plain false with no prompt.
std::optional<std::filesystem::path> Ask(const ExportServices& s, const char* title, const char* filter,
                                         const std::string& initial) {
    return s.chooser.SaveFile(title, filter, initial);
}

// Two failures are told apart. A missing byte result shows the generic file error, while a failed
// write shows the caller's own message.
bool Write(const ExportServices& s, const std::filesystem::path& path,
           const std::optional<std::string>& bytes, const char* failure) {
    if (!bytes) {
        s.prompt.Show(kFileErrorOccured, PromptIcon::Error);
        return false;
    }
    if (!ExportToFile(path, *bytes)) {
        s.prompt.Show(failure, PromptIcon::Error);
        return false;
    }
    return true;
}

// The one set of a frequency document, or the one the user picks.
const YFreqGraphCurve* PickSet(const CurveDocument& doc, const ExportServices& s) {
    const FreqCurveList& list = doc.frequency;
    if (list.Empty()) return nullptr;
    if (list.Size() == 1) return &list[0];
    const auto i = s.choices.ChooseSet(list);
    if (!i || *i >= list.Size()) return nullptr;
    return &list[*i];
}

// The choice dialog only appears when the set holds a loaded curve; otherwise the code stays
// kUnloaded and the unloaded curve is written.
bool ExportImpedance(const ImpedanceSet& set, const ExportServices& s) {
    int what = export_code::kUnloaded;
    if (set.hasLoaded) {
        const auto c = s.choices.ChooseImpedance();
        if (!c) return false;
        what = *c;
    }
    const auto chosen = Ask(s, "Export Impedance Curve", kImpedanceFilter, set.header.path);
    if (!chosen) return false;
    const std::filesystem::path path = WithTextExtension(*chosen);
    // With both curves chosen, two files are written at the names BothImpedanceNames derives from
    // the chosen path; the second argument of ImpedanceText selects the loaded curve.
    if (what == export_code::kBoth && set.hasLoaded) {
        const auto [first, second] = BothImpedanceNames(path, set);
        // A failure of the second file leaves the first one written.
        return Write(s, first, ImpedanceText(set, false), kCouldntExportImpedance) &&
               Write(s, second, ImpedanceText(set, true), kCouldntExportImpedance);
    }
    // The loaded curve is written only for kLoaded on a set that has one; any other code writes
    // the unloaded curve.
    return Write(s, path, ImpedanceText(set, what == export_code::kLoaded && set.hasLoaded),
                 kCouldntExportImpedance);
}

bool ExportImpulse(const ImpulseRecord& r, const ExportServices& s) {
    const auto code = s.choices.ChooseImpulse();
    if (!code) return false;
    // Every code from kWave16 upward counts as a wave export, which picks the WAV filter; this
    // relies on the wave codes being numbered after the text codes.
    const bool wave = *code >= export_code::kWave16;
    const auto path = Ask(s, "Export Impulse", wave ? kImpulseWaveFilter : kImpulseTextFilter, r.header.path);
    if (!path) return false;
    const double rate = r.header.settings.SampleRate();
    std::optional<std::string> bytes;
    switch (*code) {
        case export_code::kTextVolt:
            bytes = ImpulseText(r.samples, rate, false);
            break;
        case export_code::kTextPascal:
            bytes = ImpulseText(r.samples, rate, true);
            break;
        case export_code::kWave16:
            bytes = ImpulseWave(r.samples, rate, 16);
            break;
        case export_code::kWave24:
            bytes = ImpulseWave(r.samples, rate, 24);
            break;
        case export_code::kWave32:
            bytes = ImpulseWave(r.samples, rate, 32);
            break;
        // An unknown code ends with false and no message, even though a path was already chosen.
        default:
            return false;
    }
    return Write(s, *path, bytes, kCouldntExport);
}

}  // namespace

// Every type except Csd and Smg passes here, but ExportDocument handles only four types; the
// others reach its information prompt.
bool CanExport(const CurveDocument& doc) {
    return doc.Type() != CurveFileType::Csd && doc.Type() != CurveFileType::Smg;
}
bool CanSaveLimits(const CurveDocument& doc) {
    // A frequency document qualifies only with at least one set, while an impedance document
    // always qualifies.
    return (doc.Type() == CurveFileType::Sxf && doc.frequency.Size() >= 1) ||
           doc.Type() == CurveFileType::Sxz;
}
bool CanSaveSweepTable(const CurveDocument& doc) { return CanSaveLimits(doc); }

bool ExportDocument(const CurveDocument& doc, const ExportServices& s) {
    switch (doc.Type()) {
        case CurveFileType::Sxf: {
            const YFreqGraphCurve* set = PickSet(doc, s);
            if (!set) return false;
            const auto phase = s.choices.ChoosePhase();
            // A phase code outside 0 to 3 is treated like a Cancel; the cast to PhaseVariant
            // happens only after this check.
            if (!phase || *phase < 0 || *phase > 3) return false;
            const auto path = Ask(s, "Export Frequency Curve", kFreqFilter, set->Path());
            if (!path) return false;
            return Write(s, *path, FrequencyResponseText(*set, static_cast<PhaseVariant>(*phase)),
                         kCouldntExport);
        }
        case CurveFileType::Sxz:
            return ExportImpedance(doc.impedance, s);
        case CurveFileType::Sxp:
            return ExportImpulse(doc.impulse, s);
        case CurveFileType::Spp: {
            const auto path = Ask(s, "Export Polar-Plot", kPolarFilter, doc.polar.header.path);
            if (!path) return false;
            // The polar text is also given the stimulus module name looked up from the stimulus id
            // in the polar header's settings.
            return Write(s, *path,
                         PolarText(doc.polar, StimulusModuleName(doc.polar.header.settings.StimulusId())),
                         kCouldntExport);
        }
        default:
            s.prompt.Show(kNoExportForGraph, PromptIcon::Information);
            return false;
    }
}

// An impedance document writes its limits text directly. A frequency document must hold exactly
// one set: an empty one ends silently, and several sets give an information prompt.
bool SaveLimits(const CurveDocument& doc, const ExportServices& s) {
    if (doc.Type() == CurveFileType::Sxz) {
        const auto path = Ask(s, "Save Limits File", kLimitsFilter, doc.impedance.header.path);
        // The && short-circuits, so Write runs only when a path was chosen.
        return path && Write(s, *path, ImpedanceLimitsText(doc.impedance), "Couldn't save limits file !");
    }
    if (doc.Type() != CurveFileType::Sxf || doc.frequency.Empty()) return false;
    if (doc.frequency.Size() > 1) {
        s.prompt.Show(kNotSupportedYet, PromptIcon::Information);
        return false;
    }
    const auto path = Ask(s, "Save Limits File", kLimitsFilter, doc.frequency[0].Path());
    return path && Write(s, *path, AllColumnsText(doc.frequency[0]), kCouldntSaveLimits);
}

// For an impedance document the table is built from the impedance set's frequency axis; for a
// frequency document it comes from the one set's frequencies.
bool SaveSweepTable(const CurveDocument& doc, const ExportServices& s) {
    if (doc.Type() == CurveFileType::Sxz) {
        const auto path = Ask(s, "Save Sweep Table", kSweepFilter, doc.impedance.header.path);
        return path &&
               Write(s, *path, SweepTableText(doc.impedance.frequency), "Couldn't save sweep table file !");
    }
    if (doc.Type() != CurveFileType::Sxf || doc.frequency.Empty()) return false;
    if (doc.frequency.Size() > 1) {
        s.prompt.Show(kNotSupportedYet, PromptIcon::Information);
        return false;
    }
    const auto path = Ask(s, "Save Sweep Table", kSweepFilter, doc.frequency[0].Path());
    return path && Write(s, *path, SweepTableText(doc.frequency[0].Frequency()), kCouldntSaveSweepTable);
}

}  // namespace sonbex::curves
