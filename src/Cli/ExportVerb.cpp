// export: write a curve (any file the importer reads) in one of the plain
// forms other programs read: frequency-response text, the all-columns
// table, a sweep table, impedance text, impulse text or wave, polar text.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/Curves/Export.h"
#include "Sonbex/Curves/ImportRouting.h"
#include "Sonbex/Curves/YImportCurve.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sonbex::cli {

namespace {

using namespace sonbex::curves;
namespace fs = std::filesystem;

// Options of the export verb. set 0 means the file must hold exactly one frequency set. phase and
// what apply only to the frd and zma forms.
struct ExportOptions {
    std::string file;
    std::string to;
    std::string output;
    std::string phase = "measured";
    std::string what = "unloaded";
    std::string as;
    int set = 0;  // 1-based set of a frequency curve file; 0: its only set
};

YImportCurve ImportOrFail(const ExportOptions& o) {
    // An empty --as gives kind 0, "spl" gives the frequency kind, and any other word gives
    // impedance. The next line then rejects words other than the two accepted ones.
    const int kind = o.as.empty() ? 0 : o.as == "spl" ? import_kind::kFrequency : import_kind::kImpedance;
    if (!o.as.empty() && o.as != "spl" && o.as != "impedance")
        throw VerbFailure("--as expects spl or impedance, not '" + o.as + "'");
    FixedImportHost host(kind);
    YImportCurve r;
    if (!r.Import(o.file, &host)) {
        // The reason comes from NoImportFilterMessage for the file's binary flag, with trailing
        // spaces trimmed.
        std::string why = NoImportFilterMessage(r.binary);
        while (!why.empty() && why.back() == ' ') why.pop_back();
        throw VerbFailure(o.file + ": " + why);
    }
    return r;
}

// kinds is a bit mask of what the import found. Throws when the requested bit is clear, naming the
// wanted data and the --to form.
void Need(const YImportCurve& r, int kind, const ExportOptions& o, const char* what) {
    if (!(r.kinds & kind))
        throw VerbFailure(o.file + " holds no " + std::string(what) + " to export as " + o.to);
}

// Native files keep their title, acquisition date and settings. Other files get a default title
// from the file name and no date or settings.
std::unique_ptr<YFreqGraphCurve> FrequencySet(const YImportCurve& r, const ExportOptions& o) {
    Need(r, import_kind::kFrequency, o, "frequency response");
    auto set = std::make_unique<YFreqGraphCurve>();
    const std::string title = r.native ? r.title : DefaultImportTitle(o.file);
    if (!set->SetCurves(title, r.native ? &r.acquired : nullptr, r.FrequencyInput(),
                        r.native ? &r.settings : nullptr, 0, r.native))
        throw VerbFailure(o.file + ": the frequency response is not usable");
    return set;
}

// Maps the --phase word to a variant. Any other word throws.
PhaseVariant PhaseOf(const std::string& p) {
    if (p == "measured") return PhaseVariant::Measured;
    if (p == "minimum") return PhaseVariant::Minimum;
    if (p == "excess") return PhaseVariant::Excess;
    if (p == "none") return PhaseVariant::None;
    throw VerbFailure("--phase expects measured, minimum, excess or none, not '" + p + "'");
}

// A formatter that returns no bytes cannot express this data in that form. A failed file write
// reports the message passed in by the caller.
void Write(const fs::path& path, const std::optional<std::string>& bytes, const char* message) {
    if (!bytes) throw VerbFailure(path.string() + ": this data cannot be written in that form");
    if (!ExportToFile(path, *bytes)) throw VerbFailure(path.string() + ": " + message);
}

// A native polar plot: the importer reads polar text only.
bool ExportNativePolar(const ExportOptions& o) {
    if (CurveFileTypeOf(o.file) != CurveFileType::Spp) return false;
    if (o.to != "polar") throw VerbFailure(o.file + ": a polar plot exports as polar text only (--to polar)");
    std::string bytes;
    PolarSet set;
    if (!ReadWholeFile(o.file, bytes) || DecodeSpp(bytes, set) != DecodeStatus::Ok)
        throw VerbFailure(o.file + ": " + kWrongFormat);
    const std::string method = StimulusModuleName(set.header.settings.StimulusId());
    Write(o.output, PolarText(set, method.empty() ? "<Unknown>" : method), kCouldntExport);
    return true;
}

// A native frequency curve file: the chosen set as stored (every curve it holds).
bool ExportNativeFrequency(const ExportOptions& o) {
    if (CurveFileTypeOf(o.file) != CurveFileType::Sxf ||
        (o.to != "frd" && o.to != "allcols" && o.to != "sweep"))
        return false;
    CurveDocument doc(CurveFileType::Sxf);
    platform::RecordingPrompt prompt;
    if (!doc.Load(fs::absolute(o.file), false, prompt)) throw VerbFailure(o.file + ": " + kWrongFormat);
    const std::size_t n = doc.frequency.Size();
    // With several sets --set is required. For a file of 3 sets, --set 2 selects index 1, while
    // --set 4 or a negative value is rejected by the next check.
    if (o.set == 0 && n != 1)
        throw VerbFailure(o.file + " holds " + std::to_string(n) + " curve sets: choose one with --set N");
    const std::size_t index = o.set == 0 ? 0 : static_cast<std::size_t>(o.set - 1);
    if (o.set < 0 || index >= n)
        throw VerbFailure("--set " + std::to_string(o.set) + ": " + o.file + " holds " + std::to_string(n) +
                          " curve sets");
    const YFreqGraphCurve& set = doc.frequency[index];
    if (o.to == "frd")
        Write(o.output, FrequencyResponseText(set, PhaseOf(o.phase)), kCouldntExport);
    else if (o.to == "allcols")
        Write(o.output, AllColumnsText(set), kCouldntSaveLimits);
    else
        Write(o.output, SweepTableText(set.Frequency()), kCouldntSaveSweepTable);
    return true;
}

void Run(const ExportOptions& o) {
    // The two native routes are tried first. Everything else is read through the importer.
    if (ExportNativePolar(o) || ExportNativeFrequency(o)) return;
    const YImportCurve r = ImportOrFail(o);
    const fs::path out(o.output);
    const std::string& to = o.to;
    if (to == "frd") {
        Write(out, FrequencyResponseText(*FrequencySet(r, o), PhaseOf(o.phase)), kCouldntExport);
    } else if (to == "allcols") {
        Write(out, AllColumnsText(*FrequencySet(r, o)), kCouldntSaveLimits);
    } else if (to == "sweep") {
        // A sweep table needs only a frequency axis, and frequency, impedance and polar data all
        // carry one.
        if (!(r.kinds & (import_kind::kFrequency | import_kind::kImpedance | import_kind::kPolar)))
            throw VerbFailure(o.file + " holds no frequency axis to export as a sweep table");
        Write(out, SweepTableText(r.frequency), kCouldntSaveSweepTable);
    } else if (to == "zma") {
        Need(r, import_kind::kImpedance, o, "impedance curve");
        const ImpedanceSet set = r.ImpedanceAsSet(DefaultImportTitle(o.file));
        // Writes the unloaded curve when it is asked for, or when the file has no loaded curve. In
        // that second case a request for loaded or both throws.
        if (o.what == "unloaded" || !set.hasLoaded) {
            if (o.what != "unloaded" && !set.hasLoaded)
                throw VerbFailure(o.file + " holds no loaded impedance curve");
            Write(WithTextExtension(out), ImpedanceText(set, false), kCouldntExportImpedance);
        } else if (o.what == "loaded") {
            Write(WithTextExtension(out), ImpedanceText(set, true), kCouldntExportImpedance);
        } else if (o.what == "both") {
            // Both curves go to two files whose names are derived from the one output name.
            const auto names = BothImpedanceNames(WithTextExtension(out), set);
            Write(names.first, ImpedanceText(set, false), kCouldntExportImpedance);
            Write(names.second, ImpedanceText(set, true), kCouldntExportImpedance);
        } else {
            throw VerbFailure("--what expects unloaded, loaded or both, not '" + o.what + "'");
        }
    } else if (to == "impulse-v" || to == "impulse-pa") {
        Need(r, import_kind::kImpulse, o, "impulse response");
        // impulse-pa passes true to ImpulseText, impulse-v passes false.
        Write(out, ImpulseText(r.samples, r.sampleRate, to == "impulse-pa"), kCouldntExport);
    } else if (to == "wav16" || to == "wav24" || to == "wav32") {
        Need(r, import_kind::kImpulse, o, "impulse response");
        // The bit depth comes from the form's name: "wav24".substr(3) is "24".
        Write(out, ImpulseWave(r.samples, r.sampleRate, std::stoi(to.substr(3))), kCouldntExport);
    } else if (to == "polar") {
        Need(r, import_kind::kPolar, o, "polar set");
        Write(out, PolarText(r.PolarAsSet(DefaultImportTitle(o.file)), "<Unknown>"), kCouldntExport);
    } else {
        throw VerbFailure(
            "--to expects frd, allcols, sweep, zma, impulse-v, impulse-pa, wav16, wav24, wav32 or "
            "polar, not '" +
            to + "'");
    }
}

}  // namespace

// The options live in a shared_ptr that the callback captures. --to and --output are required, and
// the other options are checked in Run.
void SetupExportVerb(CLI::App& verb) {
    auto o = std::make_shared<ExportOptions>();
    verb.add_option("FILE", o->file, "Any file the importer reads (native, text, MLSSA, older, wave)")
        ->required();
    verb.add_option("--to", o->to,
                    "frd | allcols | sweep | zma | impulse-v | impulse-pa | wav16 | wav24 | wav32 | polar")
        ->required();
    verb.add_option("-o,--output", o->output, "The file to write")->required();
    verb.add_option("--phase", o->phase, "frd: measured (default), minimum, excess or none");
    verb.add_option("--set", o->set, "frd, allcols, sweep: the set (1, 2 ...) of a .sxf file with several");
    verb.add_option("--what", o->what, "zma: unloaded (default), loaded or both (two files)");
    verb.add_option("--as", o->as,
                    "spl or impedance: how to read an MLSSA frequency file or a table without a header");
    verb.callback([o] { Run(*o); });
}

}  // namespace sonbex::cli
