// measure: one measurement through the measurement engine and the standard
// analyzer, its data set written as a native curve file.
//
// Without --device the simulated card measures a simulated loudspeaker (a
// closed-box woofer, or for the impedance types its voice coil on an
// impedance jig), so a fresh machine measures something real at once.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Platform/IPrompt.h"
#include "Platform/NumberText.h"
#include "Platform/Paths.h"
#include "Platform/StderrPrompt.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Measurement/CalibrationLinearity.h"
#include "Sonbex/Measurement/MeasFields.h"
#include "Sonbex/Measurement/MeasRun.h"
#include "Sonbex/Measurement/MicrophoneFiles.h"
#include "Sonbex/Measurement/MstFile.h"
#include "Sonbex/Measurement/YStdAnalyzer.h"
#include "Sonbex/PostProcessing/YImpedanceCalc.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Waveform/YLogSweep.h"
#include "Waveform/YWaveformModules.h"
#include "YLib/YText.h"
#include "YWave/Alsa/YAlsaBackend.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimDevices.h"
#include "YWave/YWaveDevices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace sonbex::cli {

namespace {

using namespace sonbex::measurement;
using platform::FormatGeneral;
namespace fs = std::filesystem;

// Implements the measure verb: it checks that --type fits the output extension, then builds a
// MeasConfig in layers. The layers are defaults, then the .MST file, then --set fields, then
// stimulus parameters. It picks the stimulus module and a device from ALSA or a simulated card
// whose device under test is a SimulatedDut. MeasRun drives YStdAnalyzer into a collecting sink,
// and the results a CurveDocument of the output type accepts are saved. AnswerPrompt feeds the
// --answer values to the run's questions in order. Its onAnswered hook sets SimulatedDut::loaded,
// so the second pass of the T/S types simulates the loaded driver.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Answers the prompts of the run from --answer, prints its messages to
// stderr and remembers the error that ended it.
class AnswerPrompt : public platform::IPrompt {
public:
    // Consumed front first, one per question. Prompts that only offer Ok do not use one.
    std::deque<platform::PromptAnswer> answers;
    // unanswered keeps the text of the first question asked once the answers ran out. error keeps
    // the latest error message, which replaces any earlier one.
    std::string unanswered, error;
    // Called with the prompt's unconverted text, after an answer was taken from the queue.
    std::function<void(const std::string&)> onAnswered;

    // Ok-only prompts are messages and are always answered Ok: errors are stored, and the rest go
    // to stderr. For a question with no answer left, the text is recorded and the prompt's safe
    // answer is returned. Otherwise the next answer is logged and reported to onAnswered. If the
    // buttons do not offer it, Ok becomes Yes and Cancel becomes No, so "ok" on a Yes/No prompt
    // returns Yes.
    platform::PromptAnswer Ask(const platform::PromptRequest& r) override {
        if (r.buttons == platform::PromptButtons::Ok) {
            if (r.icon == platform::PromptIcon::Error)
                error = Utf8FromWindows1252(r.text);
            else
                stderr_.Ask(r);
            return platform::PromptAnswer::Ok;
        }
        if (answers.empty()) {
            if (unanswered.empty()) unanswered = Utf8FromWindows1252(r.text);
            return platform::SafeAnswer(r.buttons);
        }
        const platform::PromptAnswer a = answers.front();
        answers.pop_front();
        std::cerr << "sonbex3-cli: " << Utf8FromWindows1252(r.text).substr(0, r.text.find('\n')) << " -> "
                  << (a == platform::PromptAnswer::Ok || a == platform::PromptAnswer::Yes ? "ok" : "cancel")
                  << "\n";
        if (onAnswered) onAnswered(r.text);
        if (platform::Offers(r.buttons, a)) return a;
        return a == platform::PromptAnswer::Ok ? platform::PromptAnswer::Yes : platform::PromptAnswer::No;
    }

private:
    platform::StderrPrompt stderr_;
};

// A harmonics value of 0 means no harmonics are separated. The CLI check only allows 2 to 5 when
// the option is given.
struct MeasureOptions {
    std::string device, stimulus, type = "fr", settings, output, title = "Untitled";
    std::vector<std::string> sets, duts, answers;
    int harmonics = 0;
    bool json = false;
};

// Maps the --type text to the measurement type code; any other text stops the verb.
int TypeCode(const std::string& t) {
    if (t == "fr") return kTypeFrequency;
    if (t == "impedance") return kTypeImpedance;
    if (t == "ts-mass") return kTypeDeltaMass;
    if (t == "ts-box") return kTypeDeltaCompliance;
    if (t == "polar") return kTypePolar;
    throw VerbFailure("--type must be fr, impedance, polar, ts-mass or ts-box, not '" + t + "'");
}

// "name[:a:b...]" into the name and its numbers.
std::vector<double> ModelNumbers(const std::string& spec, std::string& name) {
    std::vector<double> numbers;
    std::size_t at = spec.find(':');
    name = Lower(spec.substr(0, at));
    while (at != std::string::npos) {
        const std::size_t next = spec.find(':', at + 1);
        const std::string part =
            spec.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const auto v = platform::ParseDoubleWhole(part);
        // Each part must parse whole and be above zero, and NaN fails the test too. For example,
        // "jig:6:40" gives name "jig" and {6, 40}, while "closed-box:0" is refused.
        if (!v || !(*v > 0.0))
            throw VerbFailure("--dut " + spec + ": '" + part + "' is not a positive number");
        numbers.push_back(*v);
        at = next;
    }
    return numbers;
}

// The simulated device under test. The T/S types measure the driver again
// once the mass or the box prompt is answered: 30 % more moving mass, or a
// box of the driver's Vas.
struct SimulatedDut {
    std::string model = "closed-box";
    YSimClosedBoxParams box;
    YSimDriverParams driver{6.0, 0.0005, 40.0, 4.0, 0.5};
    // Replaced in the callback by the settings' constant-current resistor whenever that is
    // positive.
    double seriesOhms = 1000.0;
    // Set by the prompt hook once the mass or box question is answered. Make reads it on each
    // later call.
    bool loaded = false;
    int type = kTypeFrequency;

    // Types from kTypeImpedance to kTypeDeltaCompliance count as impedance, and their model
    // defaults to jig. Later specs override earlier ones. closed-box takes up to 3 numbers and jig
    // up to 5, with extra numbers ignored, and wire takes none. An impedance type paired with any
    // model other than jig is refused.
    void Parse(const std::vector<std::string>& specs, int measType) {
        type = measType;
        const bool impedance = measType >= kTypeImpedance && measType <= kTypeDeltaCompliance;
        model = impedance ? "jig" : "closed-box";
        for (const std::string& spec : specs) {
            std::string name;
            const auto n = ModelNumbers(spec, name);
            if (name == "closed-box") {
                model = name;
                if (n.size() > 0) box.fc = n[0];
                if (n.size() > 1) box.qtc = n[1];
                if (n.size() > 2) box.distanceM = n[2];
            } else if (name == "wire") {
                model = name;
            } else if (name == "jig") {
                model = name;
                double* fields[] = {&driver.re, &driver.fs, &driver.qms, &driver.qes, &driver.le};
                for (std::size_t i = 0; i < n.size() && i < 5; ++i) *fields[i] = n[i];
            } else {
                throw VerbFailure(
                    "--dut must be closed-box[:FC[:QTC[:METRES]]], wire or jig[:RE:FS:QMS:QES:LE], not '" +
                    spec + "'");
            }
        }
        if (impedance && model != "jig") throw VerbFailure("an impedance measurement needs --dut jig");
    }

    // Called by the simulated card with its sample rate, so each call builds a fresh device from
    // the current fields.
    std::unique_ptr<ISimDevice> Make(double rate) const {
        if (model == "wire") return std::make_unique<YSimGainDelay>(1.0, 0.0);
        if (model == "jig") {
            YSimDriverParams d = driver;
            // Resonance goes as one over the square root of mass. So 30 % more mass divides fs by
            // sqrt(1.3), about 1.140, and multiplies both Q values by it: 50 Hz becomes about 43.9
            // Hz. A box of Vas doubles the stiffness, so fs and the Q values are multiplied by
            // sqrt(2), and 50 Hz becomes about 70.7 Hz.
            if (loaded && type == kTypeDeltaMass) {
                const double k = std::sqrt(1.3);
                d.fs /= k, d.qms *= k, d.qes *= k;
            } else if (loaded && type == kTypeDeltaCompliance) {
                const double k = std::sqrt(2.0);
                d.fs *= k, d.qms *= k, d.qes *= k;
            }
            return std::make_unique<YSimImpedanceJig>(d, seriesOhms, YSimJigWiring::ConstantCurrent, rate);
        }
        return std::make_unique<YSimClosedBox>(box, rate);
    }
};

// The text splits at the first '=', so the value may itself contain '='. Settings fields are
// matched first, case-insensitively. Without a match, every stimulus and analysis parameter of
// that name is set, not just the first. Integer parameters are rounded, so 15.6 becomes 16. A null
// module means only settings fields can match.
void ApplySet(MeasConfig& config, IWaveform* module, const std::string& s) {
    const auto eq = s.find('=');
    if (eq == std::string::npos) throw VerbFailure("--set expects NAME=VALUE, not '" + s + "'");
    const std::string name = s.substr(0, eq), value = s.substr(eq + 1);
    if (const MeasField* f = FindMeasField(Lower(name))) {
        std::string error;
        if (!SetMeasField(config, *f, value, error)) throw VerbFailure(error);
        return;
    }
    // A parameter of the stimulus module.
    if (module) {
        WaveformParams params, analysis;
        // Parameters are searched only when both lists can be read. SetAnalysisParams runs only
        // for a non-empty analysis list.
        if (module->GetParams(params) && module->GetAnalysisParams(analysis)) {
            bool found = false;
            for (WaveformParams* list : {&params, &analysis})
                for (WaveformParam& p : *list) {
                    if (p.name.empty() || Lower(Utf8FromWindows1252(p.name)) != Lower(name)) continue;
                    const auto v = platform::ParseDoubleWhole(value);
                    if (!v) throw VerbFailure(name + ": '" + value + "' is not a number");
                    if (p.isReal)
                        p.value = *v;
                    else
                        p.intValue = int(std::lround(*v));
                    found = true;
                }
            if (found) {
                if (!module->SetParams(params) || (!analysis.empty() && !module->SetAnalysisParams(analysis)))
                    throw VerbFailure("--set " + s + ": the value is out of range for " +
                                      Utf8FromWindows1252(module->GetName()));
                return;
            }
        }
    }
    throw VerbFailure("--set " + s + ": no settings field or stimulus parameter '" + name +
                      "' ('sonbex3-cli settings show' lists the fields, 'stimulus list' the parameters)");
}

// Matches the decimal id exactly or the name case-insensitively. The first module in List order
// wins.
IWaveform* FindModule(YWaveformModules& modules, const std::string& key) {
    std::vector<IWaveform*> all;
    modules.List(all, -1, false);
    for (IWaveform* m : all)
        if (key == std::to_string(m->GetId()) || Lower(key) == Lower(Utf8FromWindows1252(m->GetName())))
            return m;
    throw VerbFailure("no stimulus module '" + key + "' ('sonbex3-cli stimulus list' lists them)");
}

curves::CurveFileType OutputType(const std::string& path) {
    const auto t = curves::CurveFileTypeOf(path);
    if (!t) throw VerbFailure(path + ": the output must be a native curve file (.sxf, .sxz, .sxp, .spp)");
    return *t;
}

// Sxf reports only the set count. Sxz reports the point range and the frequency of the largest
// magnitude, taking the first one on ties, and is skipped when the sizes differ. Spp reports the
// angle and point counts.
nlohmann::json Summary(const curves::CurveDocument& doc) {
    nlohmann::json j;
    const auto peakOf = [](const YDoubleVec& f, const YDoubleVec& m, nlohmann::json& out) {
        if (f.Size() == 0 || m.Size() != f.Size()) return;
        int p = 0;
        for (int i = 0; i < m.Size(); ++i)
            if (m[i] > m[p]) p = i;
        out["points"] = f.Size();
        out["first_hz"] = f[0];
        out["last_hz"] = f[f.Size() - 1];
        out["peak_hz"] = f[p];
        out["peak"] = m[p];
    };
    switch (doc.Type()) {
        case curves::CurveFileType::Sxf:
            if (!doc.frequency.Empty()) {
                const auto& s = doc.frequency[doc.frequency.Size() - 1];
                (void)s;
            }
            j["sets"] = doc.frequency.Size();
            break;
        case curves::CurveFileType::Sxz:
            peakOf(doc.impedance.frequency, doc.impedance.magnitude, j);
            j["loaded"] = doc.impedance.hasLoaded;
            break;
        case curves::CurveFileType::Sxp:
            j["samples"] = doc.impulse.samples.Size();
            break;
        case curves::CurveFileType::Spp:
            j["angles"] = doc.polar.angles.Size();
            j["points"] = doc.polar.frequency.Size();
            break;
        default:
            break;
    }
    return j;
}

// CLI11 fills the shared options before the callback runs. Every check the callback makes is a
// VerbFailure raised before anything is written.
void SetupMeasure(CLI::App& verb) {
    auto o = std::make_shared<MeasureOptions>();
    verb.add_option("--device", o->device, "Sound device (number, id or name; default the simulated card)");
    verb.add_option("--stimulus", o->stimulus, "Stimulus module id or name (default: of the settings)");
    verb.add_option("--type", o->type, "fr, impedance, polar, ts-mass or ts-box (default fr)");
    verb.add_option("--settings", o->settings, "A measurement settings file (.MST) for this run");
    verb.add_option("--set", o->sets, "A settings field or stimulus parameter NAME=VALUE (repeatable)");
    verb.add_option("--dut", o->duts,
                    "Simulated device under test: closed-box[:FC[:QTC[:METRES]]] (default), wire, "
                    "jig[:RE:FS:QMS:QES:LE] (default for the impedance types)");
    verb.add_option("--answer", o->answers,
                    "ok or cancel: the answer to the next prompt of the run (repeatable)");
    verb.add_option("--harmonics", o->harmonics,
                    "Log sine sweep: also separate harmonics 2..N and store THD and H2, H3 with the curve")
        ->check(CLI::Range(2, 5));
    verb.add_option("--title", o->title, "Title of the data set (default Untitled)");
    verb.add_option("-o,--output", o->output, "The curve file to write (.sxf, .sxp; .sxz; .spp)")->required();
    verb.add_flag("--json", o->json, "Print a summary as JSON");
    verb.callback([o, &verb] {
        const bool json = o->json;
        const int type = TypeCode(o->type);
        const curves::CurveFileType outType = OutputType(o->output);
        const bool impedance = type >= kTypeImpedance && type <= kTypeDeltaCompliance;
        const auto expect = type == kTypePolar ? "spp" : impedance ? "sxz" : "sxf or .sxp";
        // Polar must go to .spp, the impedance and T/S types must go to .sxz, and fr must go to
        // .sxf or .sxp. For example, --type ts-mass -o a.sxf is refused with "written to .sxz".
        if ((type == kTypePolar) != (outType == curves::CurveFileType::Spp) ||
            impedance != (outType == curves::CurveFileType::Sxz) ||
            (type == kTypeFrequency && outType != curves::CurveFileType::Sxf &&
             outType != curves::CurveFileType::Sxp))
            throw VerbFailure("a " + o->type + " measurement is written to ." + expect + ", not to " +
                              o->output);

        // The settings: defaults at half output level (the simulated
        // reference loop-back stays clear of full scale), then the file,
        // then --set.
        MeasConfig config;
        config.SetF64(off::kLevelA, 0.5);
        config.SetF64(off::kLevelB, 0.5);
        // An impedance resonance rings for a while: a longer window by default.
        if (impedance) config.SetF64(off::kTimeWindow, 0.5);
        MstContents mst;
        if (!o->settings.empty()) {
            std::string why;
            if (!ReadMstFile(o->settings, mst, &why))
                throw VerbFailure("cannot use the settings file " + o->settings + ": " + why);
            config = mst.Apply(config);
        }
        // Set after the settings file, so the file cannot change the type chosen by --type.
        config.SetU16(off::kMeasType, std::uint16_t(type));
        // Only for the simulated card: the 1000 ohm resistor matches the default series resistance
        // of the simulated jig. A real device keeps the file's values.
        if (impedance && o->device.empty()) {
            config.SetI16(off::kZMethod, 1);
            config.SetF64(off::kCcResistor, 1000.0);
        }

        // Initialized first so FindModule can list the modules. SetFormat below switches them to
        // the format of the final settings.
        YWaveformModules modules{YWaveformModules::Options{}};
        modules.Init(44100, 2, 2, 16, 1, 0.5, 0.5);
        if (!o->stimulus.empty())
            config.SetU16(off::kModuleId, std::uint16_t(FindModule(modules, o->stimulus)->GetId()));
        // First pass: settings fields only. They can change the module id, rate or levels before
        // the module is resolved, and they come after --stimulus.
        for (const std::string& s : o->sets)
            if (FindMeasField(Lower(s.substr(0, s.find('='))))) ApplySet(config, nullptr, s);
        // The module is given at least two input channels, whatever the settings hold.
        modules.SetFormat(config.SampleRate(), std::max(2, config.InChannels()), config.OutChannels(),
                          config.Bits(), 1, config.LevelA(), config.LevelB());
        IWaveform* module = modules.Find(config.ModuleId());
        if (!module)
            throw VerbFailure("the settings name stimulus module " + std::to_string(config.ModuleId()) +
                              ", which does not exist");
        // Parameters stored in the .MST file are applied before the --set parameters, so --set
        // wins. The results of these two calls are not checked.
        if (!mst.params.empty()) {
            WaveformParams p = mst.params, a = mst.analysis;
            module->SetParams(p);
            if (!a.empty()) module->SetAnalysisParams(a);
        }
        for (const std::string& s : o->sets)
            if (!FindMeasField(Lower(s.substr(0, s.find('='))))) ApplySet(config, module, s);
        // Only a YLogSweep module accepts harmonics. Anything else, or a count SetHarmonics
        // refuses, stops the verb.
        if (o->harmonics > 0) {
            auto* sweep = dynamic_cast<YLogSweep*>(module);
            if (!sweep || !sweep->SetHarmonics(o->harmonics))
                throw VerbFailure("--harmonics works with the log sine sweep only, not with " +
                                  Utf8FromWindows1252(module->GetName()));
            config.Set(kAnaSweepHarmonics, true);
        }

        // The devices: ALSA and a simulated card carrying the device under test.
        SimulatedDut dut;
        dut.Parse(o->duts, type);
        dut.seriesOhms = config.F64(off::kCcResistor) > 0 ? config.F64(off::kCcResistor) : 1000.0;
        YSimCardConfig sim = YSimCardConfig::Plain();
        sim.realTime = false;
        sim.swapInputs = dut.model == "jig";
        // Captures dut by reference, so devices built after a mass or box answer see loaded set.
        sim.deviceUnderTest = [&dut](double rate) { return dut.Make(rate); };
        YAlsaBackend alsa;
        YSimCard card(sim);
        YWaveDevices devices({&alsa, &card});
        std::string why;
        const std::string name = o->device.empty() ? std::string(YSimCard::kName) : o->device;
        // The code checks only -2, as the no-match case. The same index is used for both input and
        // output.
        const int index = devices.Find(name, why);
        if (index == -2)
            throw VerbFailure("no sound device '" + name + "'" + (why.empty() ? "" : ": " + why) +
                              "; 'sonbex3-cli devices' lists them");
        config.SetInDevice(index);
        config.SetOutDevice(index);

        AnswerPrompt prompt;
        // Answers are checked without regard to case, and their order is kept.
        for (const std::string& a : o->answers) {
            const std::string l = Lower(a);
            if (l != "ok" && l != "cancel")
                throw VerbFailure("--answer must be ok or cancel, not '" + a + "'");
            prompt.answers.push_back(l == "ok" ? platform::PromptAnswer::Ok : platform::PromptAnswer::Cancel);
        }
        // Compares the raw prompt text. Any answer to either question, cancel included, marks the
        // driver as loaded.
        prompt.onAnswered = [&dut](const std::string& text) {
            if (text == kMassPrompt || text == kBoxPrompt) dut.loaded = true;
        };

        // The card's linearity calibration of this hardware setting, when
        // the settings ask for it.
        YCalibrate linearity(postprocessing::CalibrationFolder(platform::Paths()));
        linearity.Configure(config);

        MeasureRequest request;
        request.settings = config;
        request.calibration = &linearity;
        request.title = o->title;
        request.devices = &devices;
        request.modules = &modules;
        request.prompt = &prompt;
        std::string lastStatus;
        int lastPercent = -1;
        // A status line is printed only when the text changes, and never for the idle status.
        request.onStatus = [&](const std::string& s) {
            if (s != lastStatus && s != kStatusIdle) std::cerr << "sonbex3-cli: " << s << "\n";
            lastStatus = s;
        };
        // A line is printed each time the percentage crosses into a new quarter. For example, with
        // a range of 200, position 55 gives 27 %, which is printed because 27 / 25 = 1 differs
        // from the previous quarter 0. Nothing is printed again until 50 %.
        request.onProgress = [&](int position, int range) {
            const int percent = range > 0 ? position * 100 / range : 0;
            if (percent / 25 != lastPercent / 25 && percent > 0)
                std::cerr << "sonbex3-cli: " << percent << " %\n";
            lastPercent = percent;
        };

        shell::CollectingResultSink sink;
        const std::uint32_t flags =
            outType == curves::CurveFileType::Sxp ? shell::kOpenImpulseWindow : shell::kOpenFrequencyWindow;
        // As in the desktop program: the user's impedance calibrations, and
        // the microphone compensation when the settings ask for it.
        const platform::Paths paths;
        AnalyzerProcessing processing;
        processing.calibrationDir = postprocessing::CalibrationFolder(paths);
        YMicComp microphone;
        // The microphone compensation is loaded from DataDir/Microphones only when the settings
        // enable it and name a file.
        if (config.UseMicCompensation() && !config.MicFile().empty()) {
            MicrophoneFiles files(paths.DataDir() / "Microphones", microphone);
            if (!files.LoadCompensation(config.MicFile()))
                throw VerbFailure("cannot read the microphone file " + config.MicFile());
            processing.microphone = microphone.Snapshot();
        }
        YStdAnalyzer analyzer(sink, flags, processing);
        MeasRun run(std::move(request));
        const MeasOutcome outcome = run.Run(analyzer);
        // Checked before the outcome, so a question left without an answer is reported as such
        // even when the run failed. Only its first line is quoted.
        if (!prompt.unanswered.empty())
            throw VerbFailure("the measurement asks \"" +
                              prompt.unanswered.substr(0, prompt.unanswered.find('\n')) +
                              "\": answer it with --answer ok (or cancel)");
        if (outcome != MeasOutcome::Done)
            throw VerbFailure(prompt.error.empty() ? "the measurement did not complete" : prompt.error);
        // Each restart halved the output level and recorded the passes again.
        if (run.Restarts() > 0)
            std::cerr << "sonbex3-cli: the input overloaded; the output level was halved " << run.Restarts()
                      << " time(s) and the passes recorded again\n";
        if (auto* sweep = dynamic_cast<YLogSweep*>(module);
            sweep && o->harmonics > 0 && sweep->HarmonicsLeftOut())
            std::cerr << "sonbex3-cli: " << sweep->HarmonicsLeftOutNotice() << "\n";

        curves::CurveDocument doc(outType);
        int taken = 0;
        // Only deliveries this document type accepts are offered to it, and each stored result
        // counts toward taken.
        for (const auto& e : sink.Entries())
            if (curves::DocumentTakes(doc, e.delivery.kind) &&
                curves::TakeResult(doc, e.delivery, shell::RouteAction::NewWindow, &prompt))
                ++taken;
        if (taken == 0) throw VerbFailure("the measurement gave no data set for " + o->output);
        platform::StderrPrompt errors;
        // Save messages go straight to stderr.
        if (!doc.Save(fs::absolute(o->output), errors)) throw VerbFailure("cannot write " + o->output);
        // The JSON is indented by one space and adds the run's details to the per-type summary.
        if (json) {
            nlohmann::json j = Summary(doc);
            j["output"] = o->output;
            j["type"] = o->type;
            j["stimulus"] = Utf8FromWindows1252(module->GetName());
            j["device"] = name;
            j["restarts"] = run.Restarts();
            std::cout << j.dump(1) << "\n";
        }
    });
}

}  // namespace

// Forwards to SetupMeasure.
void SetupMeasureVerb(CLI::App& verb) { SetupMeasure(verb); }

}  // namespace sonbex::cli
