// calibrate: the sound-card calibrations for scripted set-ups.
//   calibrate impedance --resistor R [--series R] [--ratio D]
//   calibrate linearity
//   calibrate level [--volts FULL,HALF,QUARTER]
//   calibrate mic --reference FILE -o NEW.DAT
// Each runs on the device of the stored measurement settings (or --device)
// and keeps its calibration in the per-user data folder (or --folder).
// Questions are answered on stdin, or with yes/OK by --yes.

#include "Cli/CliVerb.h"
#include "Cli/StoredSettings.h"
#include "Cli/Verbs.h"

#include "Platform/IPrompt.h"
#include "Platform/MessageLoop.h"
#include "Platform/NumberText.h"
#include "Platform/Paths.h"
#include "Sonbex/Measurement/CalibrationImpedance.h"
#include "Sonbex/Measurement/CalibrationLevel.h"
#include "Sonbex/Measurement/CalibrationLinearity.h"
#include "Sonbex/Measurement/CalibrationMic.h"
#include "Sonbex/Measurement/CalibrationRunner.h"
#include "YWave/Alsa/YAlsaBackend.h"
#include "YWave/Alsa/YAlsaMixer.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimMixer.h"
#include "YWave/YMixer.h"
#include "YWave/YWaveDevices.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <csignal>
#include <iostream>

namespace sonbex::cli {

namespace {

using namespace measurement;

// Set by the SIGINT handler and polled by each job's runner through its cancel callback; Job
// resets it before installing the handler, so an earlier Ctrl+C does not cancel a later job.
std::atomic<bool> interrupted{false};
// Has C linkage for std::signal and only stores to the atomic flag; the runner picks up the
// interrupt on its next poll.
extern "C" void OnCalibrateInterrupt(int) { interrupted = true; }

// Prompts on stderr; the answer from --yes (yes or OK) or from a line of stdin.
class AnswerPrompt : public platform::IPrompt {
public:
    explicit AnswerPrompt(bool yes) : yes_(yes) {}
    // Echoes every question to stderr and records it in messages. An Ok-only prompt returns Ok at
    // once. Otherwise the positive answer is Ok for OkCancel and Yes for the rest. With --yes that
    // answer is returned without reading stdin. Without it, only the first letter of one stdin
    // line counts, ignoring case: "yes" or "OK" gives the positive answer. "no", an empty line or
    // end of input gives SafeAnswer for the buttons.
    platform::PromptAnswer Ask(const platform::PromptRequest& r) override {
        using platform::PromptAnswer;
        using platform::PromptButtons;
        std::cerr << "sonbex3-cli: " << r.text << "\n";
        messages.push_back(r.text);
        if (r.buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        const PromptAnswer positive =
            r.buttons == PromptButtons::OkCancel ? PromptAnswer::Ok : PromptAnswer::Yes;
        if (yes_) return positive;
        std::cerr << (r.buttons == PromptButtons::OkCancel ? "[ok/cancel] " : "[yes/no] ") << std::flush;
        std::string line;
        if (!std::getline(std::cin, line)) return platform::SafeAnswer(r.buttons);
        const char c = line.empty() ? '\0' : char(std::tolower(static_cast<unsigned char>(line[0])));
        return c == 'y' || c == 'o' ? positive : platform::SafeAnswer(r.buttons);
    }
    // Every prompt text in the order asked; the impedance and mic verbs report the last one as the
    // failure reason when a run does not succeed.
    std::vector<std::string> messages;

private:
    bool yes_;
};

// Holds the options each of the four subcommands shares; Add registers them, together with the
// output options, on one subcommand.
struct Common {
    std::string device, settings, folder;
    bool yes = false;
    VerbOutput output;

    void Add(CLI::App& verb) {
        verb.add_option("--device", device,
                        "Device number, id or name (default: the stored settings' devices)");
        verb.add_option("--settings", settings, "Use this .MST settings file for the run");
        verb.add_option("--folder", folder,
                        "Calibration folder (default: Calibration in the per-user data folder)");
        verb.add_flag("--yes", yes, "Answer yes / OK to every question (the set-up is ready)");
        output.AddOptions(verb);
    }
};

// The sound devices, the record, the modules and the runner of one job.
struct Job {
    // Declared before devices, which takes the addresses of alsa and sim; members are built in
    // declaration order and destroyed in reverse, so both cards outlive the device list.
    YAlsaBackend alsa;
    YSimCard sim{YSimCardConfig::Plain()};
    YWaveDevices devices{{&alsa, &sim}};
    platform::MessageLoop loop;
    StoredSettings stored;
    MeasConfig config;
    std::filesystem::path folder;
    // Built at the end of the constructor because it needs loop, devices and the interrupt flag
    // ready.
    std::unique_ptr<DuplexCalibrationRunner> runner;
    AnswerPrompt prompt;

    // Takes the run's settings from the stored snapshot, or from the given .MST file when
    // --settings is set. --device then points both input and output at the same device index. A
    // Find result of -2 is reported as an unknown device, together with any reason Find gave.
    explicit Job(const Common& c) : prompt(c.yes) {
        config = c.settings.empty() ? stored.Settings().Snapshot() : stored.ForRun(c.settings);
        if (!c.device.empty()) {
            std::string why;
            const int index = devices.Find(c.device, why);
            if (index == -2)
                throw VerbFailure("no sound device '" + c.device + "'" + (why.empty() ? "" : ": " + why) +
                                  "; 'sonbex3-cli devices' lists them");
            config.SetInDevice(index);
            config.SetOutDevice(index);
        }
        folder =
            c.folder.empty() ? platform::Paths().DataDir() / "Calibration" : std::filesystem::path(c.folder);
        // The error code keeps a failed folder creation from throwing here.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // Reset before the handler goes in, so only an interrupt during this job stops it.
        interrupted = false;
        std::signal(SIGINT, OnCalibrateInterrupt);
        runner = std::make_unique<DuplexCalibrationRunner>(loop, devices, [] { return interrupted.load(); });
        stored.Modules().Init(config.SampleRate(), 2, 2, config.Bits(), 1, 1.0, 1.0);
    }
    // Restores the default SIGINT action, so Ctrl+C after the job ends the program as usual.
    ~Job() { std::signal(SIGINT, SIG_DFL); }
    // In JSON mode writes j indented by two spaces plus a newline; otherwise writes the prepared
    // text.
    void Write(const Common& c, const nlohmann::json& j, const std::string& text) {
        c.output.Write(c.output.Json() ? j.dump(2) + "\n" : text);
    }
};

void SetupImpedance(CLI::App& verb) {
    // method -1 means no --method was given; the method in the settings is then kept.
    struct Options : Common {
        double resistor = 0, series = 0, ratio = 1;
        int method = -1;
    };
    auto o = std::make_shared<Options>();
    o->Add(verb);
    verb.add_option("--resistor", o->resistor, "The calibration resistor (ohm)")->required();
    verb.add_option("--series", o->series, "The jig's series resistor (ohm; default: the stored one)");
    // The option pointer is kept so the callback can tell an explicit --ratio 1 from the default
    // of 1.
    CLI::Option* ratio =
        verb.add_option("--ratio", o->ratio, "Constant voltage: the divider ratio (0 < ratio <= 1)");
    verb.add_option("--method", o->method, "Jig: 0 measurement box, 1 constant current, 2 constant voltage")
        ->check(CLI::Range(0, 2));
    verb.callback([o, ratio] {
        Job job(*o);
        // Applied before OpenJig so the jig is opened for the chosen method.
        if (o->method >= 0) job.config.SetI16(off::kZMethod, std::int16_t(o->method));
        const JigOpening opening = OpenJig(job.config);
        // --series counts only when above 0, so leaving it out or giving 0 uses the stored series
        // resistor. The ratio falls back to the stored divider ratio only when --ratio was not
        // given at all.
        const JigEntry entry{o->resistor, o->series > 0 ? o->series : opening.seriesOhms,
                             ratio->count() > 0 ? o->ratio : opening.dividerRatio};
        const YZCalibration jig(job.folder);
        const auto r = jig.Run(*job.runner, job.stored.Modules(), job.config, entry, job.prompt);
        if (!r.measured)
            throw VerbFailure(job.prompt.messages.empty() ? kJigFailed : job.prompt.messages.back());
        // The jig entry and method are saved to the stored settings only for runs on them. A run
        // with --settings leaves the stored settings unchanged. The save happens before the
        // factor's acceptance is checked.
        if (o->settings.empty()) {
            MeasConfig c = job.stored.Settings().Snapshot();
            if (o->method >= 0) c.SetI16(off::kZMethod, std::int16_t(o->method));
            StoreJigEntry(c, entry);
            job.stored.Settings().Replace(c);
            job.stored.Save();
        }
        job.Write(*o, {{"factor", r.factor}, {"accepted", r.accepted}, {"file", r.file.string()}},
                  "calibration factor " + platform::FormatFixed(r.factor, 4) +
                      (r.accepted ? ", written to " + r.file.string() + "\n"
                                  : ", refused: the old calibration is kept\n"));
        // Thrown after the result is written, so the factor is still reported while the verb
        // fails.
        if (!r.accepted) throw VerbFailure("the calibration factor is outside 0.8 ... 1.2");
    });
}

void SetupLinearity(CLI::App& verb) {
    auto o = std::make_shared<Common>();
    o->Add(verb);
    verb.callback([o] {
        Job job(*o);
        YCalibrate calibrate(job.folder);
        const auto outcome =
            calibrate.Run(*job.runner, job.stored.Modules(), job.config, job.prompt,
                          [](const std::string& s) { std::cerr << "sonbex3-cli: " << s << "\n"; });
        // A refusal gets its own message; any other outcome that is not Done reports LastError, or
        // the generic text when that is empty.
        if (outcome == YCalibrate::Outcome::Refused)
            throw VerbFailure("not calibrated: the loop-back was not confirmed");
        if (outcome != YCalibrate::Outcome::Done)
            throw VerbFailure(calibrate.LastError().empty() ? kLinearityFailed : calibrate.LastError());
        // The flag selects the time-domain (true) or frequency-domain (false) file, as the JSON
        // keys show.
        const auto t = calibrate.FilePath(job.config, true), f = calibrate.FilePath(job.config, false);
        job.Write(*o, {{"timeDomain", t.string()}, {"frequencyDomain", f.string()}},
                  "written " + t.string() + "\nwritten " + f.string() + "\n");
    });
}

void SetupLevel(CLI::App& verb) {
    struct Options : Common {
        std::vector<double> volts;
    };
    auto o = std::make_shared<Options>();
    o->Add(verb);
    // Exactly three comma-separated readings, e.g. --volts 1.95,0.98,0.49, taken in the order
    // full, half, quarter.
    verb.add_option("--volts", o->volts, "The voltmeter's readings (V RMS) at full, half and quarter output")
        ->delimiter(',')
        ->expected(3);
    verb.callback([o] {
        Job job(*o);
        YAlsaMixer alsaMixers;
        YSimMixer simMixer;
        // The simulated mixer is bound to the job's simulated card, so that card can be calibrated
        // as well.
        simMixer.Attach(job.sim);
        YMixer mixer({&alsaMixers, &simMixer}, &job.devices,
                     {platform::Paths().DataDir() / "Mixer", job.folder});
        // The mixer works on the devices, input line and mixers of the settings.
        mixer.SetHardware(MixerHardwareOf(job.config, YMixerHardware{}));
        mixer.SelectLines();
        CalSoundcardGuide guide(mixer, *job.runner, CalibrationCardOf(job.config));
        std::cerr << "sonbex3-cli: " << kLevelStep1Text << "\n" << kLevelSignalNote << "\n";
        guide.Begin();
        // Any failure inside cancels the guide before the error is rethrown.
        try {
            for (int step = 0; step < 3; ++step) {
                std::cerr << "sonbex3-cli: " << LevelStepTitle(step) << "\n";
                std::string error;
                if (!guide.PlayStep(step, error)) throw VerbFailure(error);
                double v = 0;
                // Step 0, 1, 2 takes the first, second, third --volts reading; without --volts,
                // one line of stdin is parsed per step.
                if (!o->volts.empty()) {
                    v = o->volts[std::size_t(step)];
                } else {
                    std::cerr << kLevelEnterVolts << ": " << std::flush;
                    std::string line;
                    if (!std::getline(std::cin, line)) throw VerbFailure("no voltmeter reading given");
                    const auto parsed = platform::ParseDoubleWhole(line);
                    if (!parsed) throw VerbFailure("'" + line + "' is not a voltage");
                    v = *parsed;
                }
                // Written as !(v > 0) so that 0, negative readings and NaN are all rejected.
                if (!(v > 0)) throw VerbFailure("the voltmeter readings must be above 0 V");
                guide.EnterVolts(step, v);
            }
            std::cerr << "sonbex3-cli: " << kLevelInputGainText << "\n";
            if (!guide.HasInputControl()) std::cerr << "sonbex3-cli: " << kLevelNoInputControl << "\n";
            std::string error;
            if (!guide.CalibrateInputGain(error)) throw VerbFailure(error);
            const LevelFit fit = guide.Fit();
            // Finish is passed job.config; the level fields copied below are read back from it
            // afterwards.
            if (!fit.ok || !guide.Finish(job.config)) throw VerbFailure("cannot write the level calibration");
        } catch (...) {
            guide.Cancel();
            throw;
        }
        // Fitted again here because the first fit is scoped to the try block.
        const LevelFit fit = guide.Fit();
        // Copies only the level fields into a fresh snapshot. Other changes in job.config, such as
        // a --device override, are therefore not saved into the stored settings.
        if (o->settings.empty()) {
            MeasConfig c = job.stored.Settings().Snapshot();
            for (auto f : {off::kLevelVoltRef, off::kInputFullScale, off::kLevelThird})
                c.SetF64(f, job.config.F64(f));
            c.SetI32(off::kLevelMixer, job.config.I32(off::kLevelMixer));
            c.Set(kHwCalibratedLevel, job.config.Has(kHwCalibratedLevel));
            job.stored.Settings().Replace(c);
            job.stored.Save();
        }
        job.Write(*o,
                  {{"outputVoltageReference", fit.outputVoltageReference},
                   {"inputGain", fit.inputGain},
                   {"stepDb", fit.stepDb},
                   {"file", mixer.CalibrationPath().string()}},
                  "Averaged max output (Volt RMS): " + platform::FormatFixed(fit.outputVoltageReference, 4) +
                      "\nAveraged input gain (ratio): " + platform::FormatFixed(fit.inputGain, 4) +
                      "\nOutput slider step size (dB): " + platform::FormatFixed(fit.stepDb, 4) + "\n");
    });
}

void SetupMic(CLI::App& verb) {
    struct Options : Common {
        std::string reference, save;
        double sensitivity = 0;
    };
    auto o = std::make_shared<Options>();
    verb.add_option("--reference", o->reference, "The calibrated microphone's file")->required();
    verb.add_option("--sensitivity", o->sensitivity,
                    "The reference's sensitivity (mV/Pa) when its file has none");
    verb.add_option("--save", o->save, "The new microphone's .DAT file to write")->required();
    o->Add(verb);
    verb.callback([o] {
        Job job(*o);
        // The settings are checked before the reference file is loaded, so a set-up that does not
        // fit fails first.
        if (const std::string why = CheckMicCalibratorSettings(job.config); !why.empty())
            throw VerbFailure(why);
        YMicCalibrator cal;
        if (const std::string why =
                cal.LoadReference(o->reference, job.config.SampleRate(), o->sensitivity / 1000);
            !why.empty())
            throw VerbFailure(o->reference + ": " + why);
        if (!cal.Go(*job.runner, job.stored.Modules(), job.config, job.prompt))
            throw VerbFailure(job.prompt.messages.empty() ? "cancelled" : job.prompt.messages.back());
        if (!cal.Save(o->save)) throw VerbFailure(std::string(kMicSaveFailed) + " (" + o->save + ")");
        // Dereferenced only after Go and Save have both succeeded.
        const MicResponse& r = *cal.Result();
        job.Write(*o, {{"file", o->save}, {"sensitivity", r.sensitivity}, {"points", r.frequency.size()}},
                  "written " + o->save + ": " + std::to_string(r.frequency.size()) + " points, " +
                      platform::FormatFixed(r.sensitivity * 1000, 2) + " mV/Pa\n");
    });
}

}  // namespace

void SetupCalibrateVerb(CLI::App& verb) {
    // Exactly one of the four calibrations must be named after "calibrate".
    verb.require_subcommand(1);
    SetupImpedance(*verb.add_subcommand("impedance", "Calibrate the impedance jig with a known resistor"));
    SetupLinearity(
        *verb.add_subcommand("linearity", "Calibrate the sound card's own response (loop-back cable)"));
    SetupLevel(*verb.add_subcommand("level", "Relate the card's full scale to volts with a voltmeter"));
    SetupMic(*verb.add_subcommand("mic", "Derive a microphone's response from a calibrated one"));
}

}  // namespace sonbex::cli
