// calc: the curve calculators over curve files: add, subtract, multiply and
// divide two curves, average several, merge near-field and far-field
// measurements, invert, resample, tail-correct frequency and impedance
// curves, and the impulse and time-window tools.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Platform/NumberText.h"
#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/ImportRouting.h"
#include "Sonbex/Curves/YImportCurve.h"
#include "Sonbex/PostProcessing/CurveCalc.h"
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/TailCorrection.h"
#include "Sonbex/PostProcessing/TimeWindowCalc.h"
#include "Sonbex/Shell/GlobalConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sonbex::cli {

namespace {

using namespace sonbex::curves;
using namespace sonbex::postprocessing;
namespace fs = std::filesystem;
using platform::FormatGeneral;

// A message of the dialogs as one line of an error: line breaks become
// spaces, runs of blanks one, none at the ends.
std::string Trimmed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const char d = c == '\n' ? ' ' : c;
        // A blank is skipped at the start and after another blank. For example, "  a\n\n b\n"
        // gives "a b" once the trailing blank is popped below. Only '\n' is turned into a blank;
        // tabs and '\r' stay.
        if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += d;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The one place where the calculators read their input files. Native files
// are read here; a file of another format fails with the reason.
// A native file as it is; any other file through the importer, as the
// document of what it holds (a frequency response before an impedance
// curve before an impulse response).
std::unique_ptr<CurveDocument> ImportInputFile(const fs::path& path) {
    FixedImportHost host;
    YImportCurve result;
    // On failure, the message comes from NoImportFilterMessage, flattened to one line.
    if (!result.Import(path, &host))
        throw VerbFailure(path.string() + ": " + Trimmed(NoImportFilterMessage(result.binary)));
    CurveDocumentSink sink(false);
    // The import can succeed and still fail here, if the routing cannot make a document of it.
    if (!RouteImport(result, path, sink))
        throw VerbFailure(path.string() + ": the imported data could not be used");
    // std::move empties that sink member. Documents of the other kinds are destroyed with the sink
    // when the function returns.
    for (auto* doc : {&sink.frequency, &sink.impedance, &sink.impulse})
        if (*doc) return std::move(*doc);
    // This is reached when routing succeeded but filled none of the three documents.
    throw VerbFailure(path.string() + ": holds no curve a calculation can use");
}

std::unique_ptr<CurveDocument> ReadInputFile(const fs::path& path) {
    const auto type = CurveFileTypeOf(path);
    // A path with no native type goes to the importer.
    if (!type) return ImportInputFile(path);
    auto doc = std::make_unique<CurveDocument>(*type);
    platform::RecordingPrompt prompt;
    // The first recorded prompt becomes the error text. If nothing was recorded, a fixed text is
    // used.
    if (!doc->Load(fs::absolute(path), false, prompt)) {
        const auto prompts = prompt.Prompts();
        throw VerbFailure(path.string() + ": " +
                          (prompts.empty() ? std::string("cannot read it") : Trimmed(prompts.front().text)));
    }
    return doc;
}

// "FILE" (every set of a frequency curve file) or "FILE:N" (its set N, from 1).
struct InputRef {
    fs::path path;
    int set = 0;  // 0: all
};

// The text is split at the last colon only when the whole text is not an existing file and
// everything after the colon is digits. "a.sxf:2" gives {"a.sxf", 2}. "a.sxf:" and "c:x.sxf" stay
// whole. An existing file named "m:3" is taken as a file. "a.sxf:0" fails.
InputRef ParseInput(const std::string& text) {
    const auto colon = text.rfind(':');
    if (colon != std::string::npos && colon + 1 < text.size() && !fs::exists(text) &&
        std::all_of(text.begin() + colon + 1, text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int n = std::atoi(text.c_str() + colon + 1);
        if (n < 1) throw VerbFailure(text + ": sets are numbered from 1");
        return {text.substr(0, colon), n};
    }
    return {text, 0};
}

// The frequency curve sets the inputs name, each as a calculator source.
struct Sources {
    // `files` owns the documents, and `sets` points into them, so the Sources must outlive every
    // use of `sets` and `curves`.
    std::vector<std::unique_ptr<CurveDocument>> files;
    std::vector<const YFreqGraphCurve*> sets;
    std::vector<CalcSource> curves;
};

Sources ReadSources(const std::vector<std::string>& inputs, bool minimumPhase) {
    Sources s;
    for (const std::string& text : inputs) {
        const InputRef ref = ParseInput(text);
        auto doc = ReadInputFile(ref.path);
        // The type is checked on the loaded document, so imported tables pass when they are routed
        // to a frequency document.
        if (doc->Type() != CurveFileType::Sxf)
            throw VerbFailure(ref.path.string() + ": not a frequency curve file (.SXF) or response table");
        // For example, "a.sxf:3" on a two-set file fails with "holds 2 set(s)".
        if (ref.set > static_cast<int>(doc->frequency.Size()))
            throw VerbFailure(text + ": the file holds " + std::to_string(doc->frequency.Size()) + " set(s)");
        for (std::size_t i = 0; i < doc->frequency.Size(); ++i)
            if (ref.set == 0 || static_cast<int>(i) + 1 == ref.set) s.sets.push_back(&doc->frequency[i]);
        // Moving the unique_ptr keeps the document at its address, so the pointers just pushed
        // stay valid.
        s.files.push_back(std::move(doc));
    }
    // `curves` is sized once, before any pointer into it is taken. Pointers() depends on it not
    // growing afterwards.
    s.curves.resize(s.sets.size());
    // SourceFromSet fails when the set lacks the phase asked for: minimum phase for merge,
    // measured phase otherwise.
    for (std::size_t i = 0; i < s.sets.size(); ++i)
        if (!SourceFromSet(*s.sets[i], s.curves[i], minimumPhase))
            throw VerbFailure("\"" + s.sets[i]->Title() + "\": the set has no " +
                              (minimumPhase ? "minimum phase" : "phase"));
    return s;
}

// The addresses are of elements of s.curves and hold only while `s` is alive and unresized.
std::vector<const CalcSource*> Pointers(const Sources& s) {
    std::vector<const CalcSource*> p;
    for (const CalcSource& c : s.curves) p.push_back(&c);
    return p;
}

void RequireType(const std::string& out, CurveFileType type) {
    // The type comes from the output path alone. For example, "out.txt", with no native type,
    // always fails.
    const auto t = CurveFileTypeOf(out);
    if (!t || *t != type)
        throw VerbFailure(out + ": the output must be a ." + std::string(CurveFileTypeName(type)) + " file");
}

void SaveOrFail(CurveDocument& doc, const std::string& out) {
    platform::RecordingPrompt prompt;
    // Recorded prompts are dropped; only the path is reported.
    if (!doc.Save(fs::absolute(out), prompt)) throw VerbFailure("cannot write " + out);
}

std::string AxisText(const YDoubleVec& f) {
    // An empty axis gives "0 points" and no frequency range, so no element is read.
    if (f.Empty()) return "0 points";
    return std::to_string(f.Size()) + " points, " + FormatGeneral(f.Data()[0], 7) + " .. " +
           FormatGeneral(f.Data()[f.Size() - 1], 7) + " Hz";
}

// Writes a result as a one-set frequency curve file and reports it.
void WriteResult(const CalcResult& r, const std::string& title, const SettingsBlock& current,
                 const std::string& out, const VerbOutput& report) {
    // The output type is checked before the document is built, so a wrong extension writes
    // nothing.
    RequireType(out, CurveFileType::Sxf);
    CurveDocument doc(CurveFileType::Sxf);
    // AddResult can refuse the result. Then nothing is saved.
    if (!AddResult(doc.frequency, title, r, current)) throw VerbFailure("the result is not a usable curve");
    SaveOrFail(doc, out);
    if (report.Json()) {
        nlohmann::json j;
        j["output"] = out;
        j["title"] = title;
        j["points"] = r.frequency.Size();
        j["firstFrequency"] = r.frequency.Data()[0];
        j["lastFrequency"] = r.frequency.Data()[r.frequency.Size() - 1];
        report.Write(j.dump(2) + "\n");
    } else {
        report.Write(out + ": \"" + title + "\", " + AxisText(r.frequency) + "\n");
    }
}

struct CommonOptions {
    std::string out;
    std::string title = "Untitled";
};

void TwoCurves(CurveOperation op, const std::vector<std::string>& inputs, const CommonOptions& o) {
    Sources s = ReadSources(inputs, false);
    // The count is taken after FILE expands to all its sets. "a.sxf b.sxf" with one set each, a
    // single two-set file, and "a.sxf:1 a.sxf:3" all pass. Three sets fail with the count in the
    // message.
    if (s.curves.size() != 2)
        throw VerbFailure(std::string(kSelectTwoDifferent) + "(the inputs name " +
                          std::to_string(s.curves.size()) + " sets; pick them with FILE:N)");
    CalcResult r;
    // This fails when the two axes do not overlap.
    if (!CalcTwoCurves(s.curves[0], s.curves[1], op, r)) throw VerbFailure("the curves have no common axis");
    // The result takes the header settings of the first set.
    WriteResult(r, o.title, s.sets[0]->Header().settings, o.out, VerbOutput());
}

// One merge source: "FILE[:N],near=AREA[,2pi][,rev]" or "FILE[:N],far=DISTANCE[,rev]".
struct MergeEntry {
    std::string input;
    MergeSource source;
    bool valueGiven = false;
};

// The text is split at every comma, and the first part is the input. For example,
// "m.sxf:2,near=12.5,2pi" gives input "m.sxf:2", near field, value 12.5 and half space. A later
// near= or far= overrides an earlier one. An empty part such as in "a,,b" is rejected as unknown.
MergeEntry ParseMergeSource(const std::string& text) {
    MergeEntry ref;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        // When no comma is left, comma − start exceeds the remaining length, and substr takes the
        // rest of the text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    ref.input = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& p = parts[i];
        // rfind(x, 0) == 0 is a prefix test: it only looks for x at position 0.
        if (p.rfind("near=", 0) == 0 || p.rfind("far=", 0) == 0) {
            // The first letter tells the two prefixes apart: 'n' is near, 'f' is far.
            ref.source.nearField = p[0] == 'n';
            const std::string value = p.substr(p.find('=') + 1);
            const auto v = platform::ParseDoubleWhole(value);
            // Infinities and NaN are rejected along with text that does not parse.
            if (!v || !std::isfinite(*v)) throw VerbFailure(text + ": \"" + value + "\" is not a number");
            ref.source.value = *v;
            ref.valueGiven = true;
        } else if (p == "2pi") {
            ref.source.halfSpace = true;
        } else if (p == "rev") {
            ref.source.reversePhase = true;
        } else {
            throw VerbFailure(text + ": unknown part \"" + p + "\" (near=AREA, far=DISTANCE, 2pi, rev)");
        }
    }
    // Without a near= or far= part, the message is chosen by the default of nearField in
    // MergeSource.
    if (!ref.valueGiven)
        throw VerbFailure(text + ": " + (ref.source.nearField ? kMergeNeedArea : kMergeNeedDistance));
    return ref;
}

}  // namespace

// CLI options bind to storage held in shared_ptrs that the callbacks capture. That keeps the
// parsed values alive after this function returns, until each callback runs.
void SetupCalcVerb(CLI::App& verb) {
    // Exactly one subcommand must be given.
    verb.require_subcommand(1);
    verb.footer(
        "Inputs are frequency curve files (.SXF, or any table the import verb reads, such as .FRD):\n"
        "FILE takes every set of the file, FILE:N its set N.\n"
        "Results are written as one-set .SXF files (-o); a line about the result goes to stdout.");

    const struct {
        const char* name;
        CurveOperation op;
        const char* help;
    } two[] = {{"add", CurveOperation::Add, "Add two curves (complex)"},
               {"sub", CurveOperation::Subtract, "Subtract the second curve from the first (complex)"},
               {"mul", CurveOperation::Multiply, "Multiply two curves (complex)"},
               {"div", CurveOperation::Divide, "Divide the first curve by the second (complex)"}};
    // The four arithmetic subcommands share one layout and differ only in the operation and the
    // help text.
    for (const auto& t : two) {
        auto* sub = verb.add_subcommand(t.name, t.help);
        auto inputs = std::make_shared<std::vector<std::string>>();
        auto o = std::make_shared<CommonOptions>();
        sub->add_option("INPUT", *inputs, "Two curves: FILE FILE, FILE:N FILE:M, or a file with two sets")
            ->required();
        sub->add_option("-o,--output", o->out, "The .SXF file to write")->required();
        sub->add_option("--title", o->title, "The result's title (default \"Untitled\")");
        // The operation is copied out of `t` so the callback does not capture the loop variable.
        const CurveOperation op = t.op;
        sub->callback([inputs, o, op] { TwoCurves(op, *inputs, *o); });
    }

    {
        auto* sub = verb.add_subcommand("avg", "Average two or more curves");
        auto inputs = std::make_shared<std::vector<std::string>>();
        auto o = std::make_shared<CommonOptions>();
        auto complex = std::make_shared<bool>(false);
        sub->add_option("INPUT", *inputs, "The curves (FILE or FILE:N), at least two")->required();
        sub->add_option("-o,--output", o->out, "The .SXF file to write")->required();
        sub->add_option("--title", o->title, "The result's title (default \"Untitled\")");
        sub->add_flag("--complex", *complex,
                      "Average the complex values; without it the linear magnitudes (not the dB levels) and "
                      "the phases are averaged apart");
        sub->callback([inputs, o, complex] {
            Sources s = ReadSources(*inputs, false);
            // This counts sets, not files, so one file with several sets is enough.
            if (s.curves.size() < 2) throw VerbFailure(kSelectAtLeastTwo);
            CalcResult r;
            if (!AverageCurves(Pointers(s), *complex, r)) throw VerbFailure("the curves have no common axis");
            WriteResult(r, o->title, s.sets[0]->Header().settings, o->out, VerbOutput());
        });
    }

    {
        auto* sub =
            verb.add_subcommand("merge", "Merge near-field and far-field measurements into one curve");
        auto sourceTexts = std::make_shared<std::vector<std::string>>();
        auto o = std::make_shared<CommonOptions>();
        auto splice = std::make_shared<double>(0.0);
        auto smooth = std::make_shared<bool>(false);
        auto measured = std::make_shared<bool>(false);
        auto temperature = std::make_shared<double>(shell::kDefaultTemperature);
        sub->add_option("-s,--source", *sourceTexts,
                        "A source, two to four times: FILE[:N],near=AREA_CM2[,2pi][,rev] or "
                        "FILE[:N],far=DISTANCE_M[,rev]")
            ->required();
        sub->add_option("-o,--output", o->out, "The .SXF file to write")->required();
        sub->add_option("--title", o->title, "The result's title (default \"Untitled\")");
        sub->add_option("--splice", *splice,
                        "Splice frequency (Hz): near-field sources below it, far-field ones from it on "
                        "(needed when both kinds are given)");
        sub->add_flag("--smooth", *smooth,
                      "Smooth around the splice point (a sixth of an octave either side)");
        sub->add_flag("--measured-phase", *measured,
                      "Use each source's own phase instead of its minimum phase");
        sub->add_option("--temperature", *temperature,
                        "Ambient temperature (degrees C) for the speed of sound")
            ->check(CLI::Range(shell::kMinTemperature, shell::kMaxTemperature));
        sub->callback([sourceTexts, o, splice, smooth, measured, temperature] {
            // There must be two to four -s options. Fewer or more fail before any file is read.
            if (sourceTexts->size() < 2 || sourceTexts->size() > 4)
                throw VerbFailure(std::string(kMergeSelectTwo) + "(two to four sources)");
            std::vector<MergeEntry> parsed;
            std::vector<std::string> inputs;
            for (const std::string& t : *sourceTexts) {
                parsed.push_back(ParseMergeSource(t));
                inputs.push_back(parsed.back().input);
            }
            // Sorting puts equal texts side by side for adjacent_find. The comparison is of the
            // texts, so "a.sxf" and "a.sxf:1" count as different.
            std::sort(inputs.begin(), inputs.end());
            if (std::adjacent_find(inputs.begin(), inputs.end()) != inputs.end())
                throw VerbFailure(kMergeSameTwice);
            std::vector<Sources> sources;
            std::vector<MergeSource> merge;
            bool anyNear = false, anyFar = false;
            for (MergeEntry& m : parsed) {
                // Each source is read with its minimum phase unless --measured-phase is given.
                sources.push_back(ReadSources({m.input}, !*measured));
                // A source must resolve to exactly one set. Plain FILE passes only if the file
                // holds one set.
                if (sources.back().curves.size() != 1)
                    throw VerbFailure(m.input + ": a source is one set (FILE:N)");
                anyNear = anyNear || m.source.nearField;
                anyFar = anyFar || !m.source.nearField;
            }
            for (std::size_t i = 0; i < parsed.size(); ++i) {
                // The pointers are filled in a second loop, after `sources` has stopped growing,
                // so each one is taken from the element's final place.
                parsed[i].source.curve = &sources[i].curves[0];
                merge.push_back(parsed[i].source);
            }
            MergeOptions options;
            // Splicing is needed only when both near and far sources are given. For example, two
            // far sources need no --splice.
            options.splice = anyNear && anyFar;
            // !(x > 0) also rejects NaN, and covers the default of 0 that means --splice was not
            // given.
            if (options.splice && !(*splice > 0.0)) throw VerbFailure(kMergeNeedSplice);
            options.spliceFrequency = *splice;
            options.smooth = *smooth;
            // The temperature has already been limited by CLI::Range when the options were parsed.
            options.speedOfSound = shell::SpeedOfSound(*temperature);
            CalcResult r;
            if (!MergeCurves(merge, options, r)) throw VerbFailure("the curves have no common axis");
            // The header settings come from the first source as given on the command line, not the
            // sorted order.
            WriteResult(r, o->title, sources[0].sets[0]->Header().settings, o->out, VerbOutput());
        });
    }

    {
        auto* sub = verb.add_subcommand("invert", "Invert a curve, normalised to 0 dB at a centre frequency");
        auto input = std::make_shared<std::string>();
        auto o = std::make_shared<CommonOptions>();
        auto centre = std::make_shared<double>(1000.0);
        sub->add_option("INPUT", *input, "The curve (FILE or FILE:N)")->required();
        sub->add_option("-o,--output", o->out, "The .SXF file to write")->required();
        sub->add_option("--centre,--center", *centre, "Centre frequency (Hz), default 1000");
        sub->callback([input, o, centre] {
            Sources s = ReadSources({*input}, false);
            // Invert works on exactly one set.
            if (s.curves.size() != 1) throw VerbFailure(*input + ": name one set (FILE:N)");
            CalcResult r;
            const YDoubleVec& f = s.curves[0].frequency;
            switch (InvertCurve(s.curves[0], *centre, r)) {
                case InvertStatus::OutOfRange:
                    // The message quotes the first and last frequency of the curve as its valid
                    // range.
                    throw VerbFailure(Trimmed(InvertRangeMessage(f.Data()[0], f.Data()[f.Size() - 1])));
                case InvertStatus::Failed:
                    throw VerbFailure("the curve cannot be inverted");
                case InvertStatus::Ok:
                    break;
            }
            // The title is built from the set; this subcommand offers no --title.
            WriteResult(r, s.sets[0]->Title() + " (Inverted)", s.sets[0]->Header().settings, o->out,
                        VerbOutput());
        });
    }

    {
        auto* sub = verb.add_subcommand("resample", "Resample every set of a frequency curve file");
        auto input = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto r = std::make_shared<Resolution>();
        sub->add_option("INPUT", *input, "The .SXF file")->required();
        sub->add_option("-o,--output", *out, "The .SXF file to write")->required();
        sub->add_option("--start", r->start, "Start frequency (Hz), default the set's own");
        sub->add_option("--stop", r->stop, "Stop frequency (Hz), default the set's own");
        sub->add_option("--ppo", r->pointsPerOctave, "Points per octave, default the set's own");
        sub->callback([input, out, r] {
            // The output type is checked before the input is read.
            RequireType(*out, CurveFileType::Sxf);
            auto doc = ReadInputFile(*input);
            if (doc->Type() != CurveFileType::Sxf) throw VerbFailure(*input + ": not a frequency curve file");
            std::string report;
            for (std::size_t i = 0; i < doc->frequency.Size(); ++i) {
                YFreqGraphCurve& set = doc->frequency[i];
                // Each set is resolved from a fresh copy of the options, so one set's own values
                // never carry over to the next.
                Resolution res = *r;
                const YDoubleVec& f = set.Frequency();
                // Zero means "not given" in each of the three fields. So "--start 0" also falls
                // back to the set's own start.
                if (res.start == 0.0) res.start = f.Data()[0];
                if (res.stop == 0.0) res.stop = f.Data()[f.Size() - 1];
                if (res.pointsPerOctave == 0) res.pointsPerOctave = set.PointsPerOctave();
                const std::string why = CheckResolution(set, res);
                if (!why.empty()) throw VerbFailure("\"" + set.Title() + "\": " + Trimmed(why));
                // The sets are resampled in place. A failure on any set throws before SaveOrFail,
                // so no file is written.
                if (!ResampleSet(set, res)) throw VerbFailure(Trimmed(kOperationFailed));
                report +=
                    std::to_string(i + 1) + ": \"" + set.Title() + "\", " + AxisText(set.Frequency()) + "\n";
            }
            SaveOrFail(*doc, *out);
            VerbOutput().Write(report);
        });
    }

    {
        auto* sub =
            verb.add_subcommand("tail", "Tail correction of a frequency (.SXF) or impedance (.SXZ) file");
        auto input = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto t = std::make_shared<TailSettings>();
        sub->add_option("INPUT", *input, "The .SXF (every set) or .SXZ file")->required();
        sub->add_option("-o,--output", *out, "The file to write (the input's type)")->required();
        sub->add_option("--new-start", t->newStart, "New start (Hz)")->required();
        sub->add_option("--low-crossover", t->lowCrossover, "Cross over at the start side (Hz)")->required();
        sub->add_option("--new-stop", t->newStop, "New stop (Hz)")->required();
        sub->add_option("--high-crossover", t->highCrossover, "Cross over at the stop side (Hz)")->required();
        sub->add_option("--min-impedance", t->minimumImpedance, "Minimum impedance (ohms, .SXZ only)")
            ->check(CLI::NonNegativeNumber);
        sub->callback([input, out, t] {
            auto doc = ReadInputFile(*input);
            // The output must have the same type as the input. For an imported table, that is the
            // type of the document it was routed to.
            RequireType(*out, doc->Type());
            if (doc->Type() != CurveFileType::Sxf && doc->Type() != CurveFileType::Sxz)
                throw VerbFailure(*input + ": tail correction takes .SXF and .SXZ files");
            platform::RecordingPrompt prompt;
            // For .SXF every set is corrected. For .SXZ there is one impedance curve, passed as
            // index 0.
            const std::size_t sets = doc->Type() == CurveFileType::Sxf ? doc->frequency.Size() : 1;
            for (std::size_t i = 0; i < sets; ++i)
                if (!TailCorrectDocument(*doc, i, *t, nullptr, prompt))
                    throw VerbFailure(Trimmed(kTailFailed));
            SaveOrFail(*doc, *out);
            const YDoubleVec& f =
                doc->Type() == CurveFileType::Sxf ? doc->frequency[0].Frequency() : doc->impedance.frequency;
            VerbOutput().Write(*out + ": " + AxisText(f) + "\n");
        });
    }

    {
        auto* sub = verb.add_subcommand("pir-filter", "The adaptive filter of an impulse response (.SXP)");
        auto input = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto method = std::make_shared<int>(1);
        sub->add_option("INPUT", *input, "The .SXP file")->required();
        sub->add_option("-o,--output", *out, "The .SXP file to write")->required();
        sub->add_option("--method", *method,
                        "1 (less agressive, from 1 kHz) or 2 (from a quarter of the rate)")
            ->check(CLI::Range(1, 2));
        sub->callback([input, out, method] {
            RequireType(*out, CurveFileType::Sxp);
            auto doc = ReadInputFile(*input);
            if (doc->Type() != CurveFileType::Sxp) throw VerbFailure(*input + ": not an impulse file (.SXP)");
            // The command-line method, 1 or 2, is passed to Clean as 0 or 1.
            if (!YPIRCleaner().Clean(doc->impulse.samples, *method - 1,
                                     doc->impulse.header.settings.SampleRate()))
                throw VerbFailure(*input + ": the response has no samples or no sample rate");
            // Clean changes the samples directly, so the document is marked as modified by hand.
            doc->SetModified(true);
            SaveOrFail(*doc, *out);
        });
    }

    {
        auto* sub = verb.add_subcommand("pir-extend", "Extend or shorten an impulse response (.SXP)");
        auto input = std::make_shared<std::string>();
        auto out = std::make_shared<std::string>();
        auto lengthMs = std::make_shared<double>(0.0);
        auto fill = std::make_shared<double>(0.0);
        sub->add_option("INPUT", *input, "The .SXP file")->required();
        sub->add_option("-o,--output", *out, "The .SXP file to write")->required();
        sub->add_option("--length", *lengthMs, "New length (ms)")->required();
        sub->add_option("--fill", *fill, "Fill value (Pa) of the samples added, default 0");
        sub->callback([input, out, lengthMs, fill] {
            RequireType(*out, CurveFileType::Sxp);
            auto doc = ReadInputFile(*input);
            if (doc->Type() != CurveFileType::Sxp) throw VerbFailure(*input + ": not an impulse file (.SXP)");
            const double fs = doc->impulse.header.settings.SampleRate();
            // The length is given in milliseconds and passed in seconds.
            switch (ExtendPir(doc->impulse.samples, *lengthMs / 1000.0, *fill, fs)) {
                case PirExtendStatus::NotPositive:
                    throw VerbFailure(Trimmed(kPirLengthNotPositive));
                case PirExtendStatus::Failed:
                    throw VerbFailure(*input +
                                      ": the response has no sample rate, or the length is too large");
                case PirExtendStatus::Changed:
                    doc->SetModified(true);
                    break;
                case PirExtendStatus::Unchanged:
                    // An unchanged response is still saved to the output.
                    break;
            }
            SaveOrFail(*doc, *out);
            VerbOutput().Write(*out + ": " + std::to_string(doc->impulse.samples.Size()) + " samples\n");
        });
    }

    {
        auto* sub = verb.add_subcommand(
            "window",
            "Time window calculator: microphone distance, reflection path, time window, start frequency");
        auto v = std::make_shared<TimeWindowValues>();
        auto twMs = std::make_shared<double>(0.0);
        // This subcommand keeps its VerbOutput in a shared_ptr because it adds options of its own.
        // The others write through a fresh VerbOutput().
        auto output = std::make_shared<VerbOutput>();
        sub->add_option("--d1", v->d1, "Microphone distance (m), default 1");
        sub->add_option("--d2", v->d2, "First reflection distance (m), default 1");
        sub->add_option("--d3", v->d3, "Total reflection distance (m)");
        sub->add_option("--time-window", *twMs, "Time window (ms)");
        sub->add_option("--start-frequency", v->startFrequency, "Start frequency (Hz)");
        output->AddOptions(*sub);
        sub->callback([v, twMs, output] {
            TimeWindowValues in = *v;
            // The window is given in milliseconds and stored in seconds. For example,
            // --time-window 5 gives 0.005. Fields not given keep the defaults of TimeWindowValues.
            in.timeWindow = *twMs / 1000.0;
            const TimeWindowValues r = CalculateTimeWindow(in);
            if (output->Json()) {
                nlohmann::json j{{"d1", r.d1},
                                 {"d2", r.d2},
                                 {"d3", r.d3},
                                 {"timeWindowMs", r.timeWindow * 1000.0},
                                 {"startFrequency", r.startFrequency}};
                output->Write(j.dump(2) + "\n");
                // Returning here keeps the text report from following the JSON.
                return;
            }
            using platform::FormatFixed;
            // The time window is shown back in milliseconds, to 4 decimals.
            output->Write("d1 - Microphone distance (m): " + FormatFixed(r.d1, 3) +
                          "\nd2 - First reflection distance (m): " + FormatFixed(r.d2, 3) +
                          "\nd3 - Total reflection distance (m): " + FormatFixed(r.d3, 3) +
                          "\nTime window (ms): " + FormatFixed(r.timeWindow * 1000.0, 4) +
                          "\nStart frequency (Hz): " + FormatFixed(r.startFrequency, 2) + "\n");
        });
    }
}

}  // namespace sonbex::cli
