// import: read a file of another program (or an older or native curve file)
// and save what it holds as a native curve file.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Platform/NumberText.h"
#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/ImportRouting.h"
#include "YLib/YText.h"

#include <filesystem>
#include <memory>
#include <string>

namespace sonbex::cli {

namespace {

using namespace sonbex::curves;
namespace fs = std::filesystem;

// Implements the import verb: it reads FILE through YImportCurve, summarizes what was found, and
// either prints that summary or saves it as a native curve file. With no -o it only prints the
// summary. With -o, the result goes through RouteImport into a CurveDocumentSink, and only the
// sink's document that matches the output extension is saved. --as is turned into the kind that
// FixedImportHost is built with, and only applies while the file is read. With --append and an
// existing .sxf output, that file is loaded into the sink first, so the routed import is added to
// its sets.
struct ImportOptions {
    std::string file;
    std::string as;
    std::string output;
    bool append = false;
};

// An empty --as gives 0, which is handed to FixedImportHost as is. Any value other than spl or
// impedance stops the verb before the file is opened.
int KindOf(const std::string& as) {
    if (as.empty()) return 0;
    if (as == "spl") return import_kind::kFrequency;
    if (as == "impedance") return import_kind::kImpedance;
    throw VerbFailure("--as expects spl or impedance, not '" + as + "'");
}

// Writes one line for each flag set in r.kinds, in a fixed order, so a file holding several kinds
// gets several lines. The text is empty when no flag is set.
std::string Describe(const YImportCurve& r) {
    std::string out;
    // Runs only inside the frequency, impedance and polar branches. It reads the first and last
    // entries of r.frequency, so those kinds need a non-empty frequency axis. For example, 512
    // points from 20 to 20000 give "512 points, 20 .. 20000 Hz".
    auto axis = [&r]() {
        return std::to_string(r.frequency.Size()) + " points, " + platform::FormatGeneral(r.frequency[0], 7) +
               " .. " + platform::FormatGeneral(r.frequency[r.frequency.Size() - 1], 7) + " Hz";
    };
    if (r.kinds & import_kind::kFrequency) {
        out += "frequency response: " + axis() + (r.hasPhase ? "" : ", no phase (minimum phase filled in)");
        // The stored value is scaled by 1000 for the mV/Pa label, so 0.0125 is shown as 12.5
        // mV/Pa. A value of zero or below leaves the part out.
        if (r.sensitivity > 0)
            out += ", sensitivity " + platform::FormatGeneral(r.sensitivity * 1000.0, 6) + " mV/Pa";
        out += "\n";
    }
    if (r.kinds & import_kind::kImpedance) out += "impedance curve: " + axis() + "\n";
    if (r.kinds & import_kind::kImpulse)
        out += "impulse response: " + std::to_string(r.samples.Size()) + " samples at " +
               platform::FormatGeneral(r.sampleRate, 9) + " Hz\n";
    if (r.kinds & import_kind::kPolar)
        out += "polar set: " + std::to_string(r.angles.Size()) + " angles, " + axis() + "\n";
    if (r.kinds & import_kind::kDriver) out += "older driver file\n";
    if (r.kinds & import_kind::kBoxDesign) out += "older box design file\n";
    return out;
}

// The order matters: import, then describe, then check the output type, then refuse driver and
// design files, then route, then save.
void Run(const ImportOptions& o) {
    FixedImportHost host(KindOf(o.as));
    YImportCurve result;
    if (!result.Import(o.file, &host)) {
        // The message depends on whether the reader took the file as binary. Trailing blanks are
        // trimmed so the "file: reason" text ends cleanly.
        std::string why = NoImportFilterMessage(result.binary);
        while (!why.empty() && why.back() == ' ') why.pop_back();
        throw VerbFailure(o.file + ": " + why);
    }
    const std::string summary = Describe(result);
    if (o.output.empty()) {
        VerbOutput().Write(o.file + ": " + summary);
        return;
    }
    // An unknown extension gives an empty optional and is refused here, the same as a known type
    // outside these four.
    const auto type = CurveFileTypeOf(o.output);
    if (!type || (*type != CurveFileType::Sxf && *type != CurveFileType::Sxz && *type != CurveFileType::Sxp &&
                  *type != CurveFileType::Spp))
        throw VerbFailure(o.output + ": the output must be a .sxf, .sxz, .sxp or .spp file");
    // Any result holding a driver or box-design flag is refused, even if it also holds curves.
    if (result.kinds & (import_kind::kDriver | import_kind::kBoxDesign))
        throw VerbFailure(o.file +
                          ": an older driver or design file goes to the speaker database (drivers import)");

    CurveDocumentSink sink(o.append);
    // The preload happens only for .sxf. A missing output file just starts an empty document,
    // while an unreadable one stops the verb.
    if (o.append && *type == CurveFileType::Sxf && fs::exists(o.output)) {
        sink.frequency = std::make_unique<CurveDocument>(CurveFileType::Sxf);
        platform::RecordingPrompt prompt;
        if (!sink.frequency->Load(fs::absolute(o.output), false, prompt))
            throw VerbFailure(o.output + ": cannot read it to append to");
    }
    if (!RouteImport(result, o.file, sink))
        throw VerbFailure(o.file + ": the imported data could not be stored");
    // Null when the import gave nothing for the requested type. For example, an impedance-only
    // file with -o out.sxf ends here, with the summary trimmed of its final newline inside the
    // message.
    CurveDocument* doc = sink.Document(*type);
    if (!doc)
        throw VerbFailure(o.file + " holds no " +
                          std::string(*type == CurveFileType::Sxf   ? "frequency response"
                                      : *type == CurveFileType::Sxz ? "impedance curve"
                                      : *type == CurveFileType::Sxp ? "impulse response"
                                                                    : "polar set") +
                          " (it holds: " + TrimRight(summary) + ")");
    // Prompts raised while saving are recorded, not asked, so the verb never waits for input.
    platform::RecordingPrompt prompt;
    if (!doc->Save(fs::absolute(o.output), prompt)) throw VerbFailure("cannot write " + o.output);
    VerbOutput().Write(o.file + ": " + summary);
}

}  // namespace

// The options live in a shared_ptr captured by the callback, so they outlive this function. CLI11
// fills their fields before the callback runs Run.
void SetupImportVerb(CLI::App& verb) {
    auto o = std::make_shared<ImportOptions>();
    verb.add_option("FILE", o->file,
                    "A text table, microphone file, MLSSA or older file, wave or native file")
        ->required();
    verb.add_option("--as", o->as,
                    "spl or impedance: how to read an MLSSA frequency file or a table without a header");
    verb.add_option("-o,--output", o->output, "The native file to write (.sxf, .sxz, .sxp, .spp)");
    verb.add_flag("--append", o->append, "Add a frequency response to the sets of an existing .sxf file");
    verb.footer(
        "Without -o the verb only shows what the file holds. Text tables may use blanks, tabs, ';' or commas "
        "between columns, decimal commas, comment lines and any line ends; two columns get the minimum "
        "phase.");
    verb.callback([o] { Run(*o); });
}

}  // namespace sonbex::cli
