// fft: the frequency response of a stored impulse response, as "Compute
// FFT..." computes it: the impulse's own settings, changed by the options.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Platform/NumberText.h"
#include "Platform/StderrPrompt.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/PostProcessing/CalcFFT.h"
#include "Sonbex/Shell/GlobalConfig.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace sonbex::cli {

namespace {

namespace fs = std::filesystem;

// Lower-cases bytes, so --start is matched without regard to case.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Zero numbers and empty strings mean "not given", and the impulse's own value is kept.
struct FftOptions {
    std::string input, output, window, start, title;
    double timeWindowMs = 0, startHz = 0, stopHz = 0;
    int pointsPerOctave = 0, fftSize = 0;
    bool half = false, full = false, json = false;
};

void SetupFft(CLI::App& verb) {
    auto o = std::make_shared<FftOptions>();
    verb.add_option("INPUT", o->input, "The impulse response (.sxp)")->required();
    verb.add_option("--window", o->window, "Window type 0..6 (default: the impulse's own)");
    verb.add_flag("--half", o->half, "The half (falling) window");
    verb.add_flag("--full", o->full, "The whole window");
    verb.add_option("--start", o->start, "Window start: normal, delay-free, auto or manual:MS[,add-delay]");
    verb.add_option("--time-window", o->timeWindowMs, "Time window (ms)")->check(CLI::PositiveNumber);
    verb.add_option("--start-freq", o->startHz, "Start frequency (Hz)")->check(CLI::PositiveNumber);
    verb.add_option("--stop-freq", o->stopHz, "Stop frequency (Hz)")->check(CLI::PositiveNumber);
    verb.add_option("--points-per-octave", o->pointsPerOctave, "Points per octave (1..4096)");
    verb.add_option("--fft-size", o->fftSize, "FFT exponent 10..20 (0: automatic)")->check(CLI::Range(0, 20));
    verb.add_option("--title", o->title, "Title of the curve set (default: the impulse's)");
    verb.add_option("-o,--output", o->output, "The frequency curve file to write (.sxf)")->required();
    verb.add_flag("--json", o->json, "Print a summary as JSON");
    // The callback captures verb by reference and calls verb.count, so it relies on the App
    // outliving the parse that runs it.
    verb.callback([o, &verb] {
        // Both extensions are checked before anything is loaded.
        if (curves::CurveFileTypeOf(o->input) != curves::CurveFileType::Sxp)
            throw VerbFailure(o->input + ": the input must be an impulse response (.sxp)");
        if (curves::CurveFileTypeOf(o->output) != curves::CurveFileType::Sxf)
            throw VerbFailure(o->output + ": the output must be a frequency curve file (.sxf)");
        platform::StderrPrompt prompt;
        curves::CurveDocument in(curves::CurveFileType::Sxp);
        if (!in.Load(fs::absolute(o->input), false, prompt)) throw VerbFailure("cannot read " + o->input);
        curves::ImpulseRecord& pir = in.impulse;
        // An impulse with fewer than two samples is rejected.
        if (pir.samples.Size() < 2) throw VerbFailure(o->input + " holds no impulse response");
        // The impulse's stored settings are the starting point, and each option below changes one
        // of them.
        postprocessing::PirSettings s =
            postprocessing::FftSettingsOf(pir.header.settings, pir.samples.Size());
        if (!(s.sampleRate > 0)) throw VerbFailure(o->input + " has no usable sample rate");
        if (!o->window.empty()) {
            const auto v = platform::ParseDoubleWhole(o->window);
            // The window must be a whole number from 0 to 6: "3.0" gives 3, while "2.5" and "7"
            // are rejected.
            if (!v || *v < 0 || *v > 6 || *v != std::floor(*v))
                throw VerbFailure("--window must be a window type 0..6, not '" + o->window + "'");
            s.windowType = int(*v);
        }
        if (o->half) s.halfWindow = true;
        // When both flags are given, --full wins because it is applied second.
        if (o->full) s.halfWindow = false;
        if (!o->start.empty()) {
            const std::string st = Lower(o->start);
            if (st == "normal")
                s.start = postprocessing::WindowStart::Normal;
            else if (st == "delay-free")
                s.start = postprocessing::WindowStart::DelayFree;
            else if (st == "auto")
                s.start = postprocessing::WindowStart::Auto;
            else if (st.starts_with("manual:")) {
                // For example "manual:1.5,add-delay" gives ms "1.5", addDelay true and a start
                // offset of 0.0015 s. Because the whole value was lower-cased, ",ADD-DELAY" is
                // accepted as well.
                std::string ms = st.substr(7);
                s.addDelay = false;
                if (const auto c = ms.find(','); c != std::string::npos) {
                    if (ms.substr(c + 1) != "add-delay")
                        throw VerbFailure("--start manual:MS takes ',add-delay' only, not '" + o->start +
                                          "'");
                    s.addDelay = true;
                    ms = ms.substr(0, c);
                }
                const auto v = platform::ParseDoubleWhole(ms);
                if (!v || *v < 0) throw VerbFailure("--start manual:MS: '" + ms + "' is not a time in ms");
                s.start = postprocessing::WindowStart::Manual;
                s.startOffset = *v / 1000.0;
            } else {
                throw VerbFailure("--start must be normal, delay-free, auto or manual:MS[,add-delay]");
            }
        }
        if (o->timeWindowMs > 0) s.timeWindow = o->timeWindowMs / 1000.0;
        if (o->startHz > 0) s.startHz = o->startHz;
        // The stop frequency is capped at the highest frequency allowed for the sample rate.
        if (o->stopHz > 0) s.stopHz = std::min(o->stopHz, postprocessing::HighestStopFrequency(s.sampleRate));
        // Values outside 1..4096 are clamped, for example -5 becomes 1.
        if (o->pointsPerOctave != 0) s.pointsPerOctave = std::clamp(o->pointsPerOctave, 1, 4096);
        // count tells an explicit --fft-size 0, meaning automatic (-1), apart from an absent
        // option, which keeps the impulse's exponent.
        if (verb.count("--fft-size")) s.fftExponent = o->fftSize == 0 ? -1 : o->fftSize;
        // Checked after all the overrides, so a given start is also compared with a stop that
        // comes from the impulse.
        if (s.startHz >= s.stopHz) throw VerbFailure(postprocessing::kStartBelowStop);
        if (!o->title.empty()) pir.header.SetTitle(o->title);

        shell::CollectingResultSink sink;
        postprocessing::CalcFFT calc;
        curves::SettingsBlock block = pir.header.settings;
        // The results go into the sink, and each one is then placed into the output document as a
        // new window.
        if (!calc.ComputeAndDeliver(pir, s, block, sink, shell::kOpenFrequencyWindow))
            throw VerbFailure("cannot compute the frequency response of " + o->input +
                              " with these settings");
        curves::CurveDocument out(curves::CurveFileType::Sxf);
        for (const auto& e : sink.Entries())
            curves::TakeResult(out, e.delivery, shell::RouteAction::NewWindow);
        if (!out.Save(fs::absolute(o->output), prompt)) throw VerbFailure("cannot write " + o->output);
        if (o->json) {
            // The first delivered entry is read as the frequency result, for its point count.
            const auto* r =
                dynamic_cast<const curves::FrequencyResult*>(sink.Entries().at(0).delivery.data.get());
            nlohmann::json j{
                {"output", o->output},
                {"points", r->frequency.Size()},
                {"fft_exponent", calc.LastFftExponent()},
                {"window_samples", calc.LastWindowLength()},
                {"start_offset_s",
                 s.start == postprocessing::WindowStart::Auto ? block.Double(2576) : s.startOffset}};
            std::cout << j.dump(1) << "\n";
        }
    });
}

}  // namespace

void SetupFftVerb(CLI::App& verb) { SetupFft(verb); }

}  // namespace sonbex::cli
