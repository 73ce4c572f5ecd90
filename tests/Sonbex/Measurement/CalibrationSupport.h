/*
 * Shared fixtures for the calibration tests. Rig owns a message loop, a simulated card, a duplex
 * runner bound to both, the waveform modules and a measurement record, and it creates a temporary
 * folder that its destructor deletes. Before a run, a test swaps the card's device under test
 * through Device. Chain cascades several simulated devices, Iir builds one from analog
 * coefficients, and ResponseAt gives a digital filter's complex response so expected values can be
 * worked out. Card turns the record's rate and bit depth into the settings a runner is given.
 */
#pragma once
// The rig of the calibration tests: a simulated card (fast clock) with a
// device under test chosen per run, the duplex runner over it, the stimulus
// modules and a temporary calibration folder.

#include "Platform/MessageLoop.h"
#include "Platform/RecordingPrompt.h"
#include "Sonbex/Measurement/CalibrationRunner.h"
#include "Sonbex/Measurement/MeasConfig.h"
#include "Waveform/YWaveformModules.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimDevices.h"

#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace calibration_test {

namespace fs = std::filesystem;

// Devices in a row.
class Chain : public ISimDevice {
public:
    // Takes ownership of the parts; their order in the vector is the order the signal passes
    // through them.
    explicit Chain(std::vector<std::unique_ptr<ISimDevice>> parts) : parts_(std::move(parts)) {}
    double Process(double x) override {
        // Each part's output is the next part's input, and an empty chain returns x unchanged.
        for (auto& p : parts_) x = p->Process(x);
        return x;
    }

private:
    std::vector<std::unique_ptr<ISimDevice>> parts_;
};

inline std::unique_ptr<ISimDevice> Iir(const std::vector<double>& num, const std::vector<double>& den,
                                       double rate, double prewarpHz = 0.0) {
    // The analog coefficients and prewarp frequency go straight to YSimIir::FromAnalog, and the
    // result is boxed as a generic device.
    return std::make_unique<YSimIir>(YSimIir::FromAnalog(num, den, rate, prewarpHz));
}

// The response of a digital filter b/a at f.
inline std::complex<double> ResponseAt(const YSimIir& f, double hz, double rate) {
    // z1 is e^(-jω) with ω = 2π·hz/rate; for example hz = rate/4 gives z1 = -j.
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / rate);
    std::complex<double> n = 0, d = 0, p = 1;
    // Runs to the longer of the two coefficient lists while p holds z1^i, so n = Σ b_i z^-i and d
    // = Σ a_i z^-i; the shorter list simply stops adding terms.
    for (std::size_t i = 0; i < std::max(f.B().size(), f.A().size()); ++i, p *= z1) {
        if (i < f.B().size()) n += f.B()[i] * p;
        if (i < f.A().size()) d += f.A()[i] * p;
    }
    return n / d;
}

struct Rig {
    explicit Rig(double rate = 48000)
        : card(Config()), runner(loop, card), modules(YWaveformModules::Options{}) {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char name[] = "/tmp/calibration-XXXXXX";
        dir = mkdtemp(name);
        modules.Init(rate, 2, 2, 16, 1, 1.0, 1.0);
        // Card() reads the rate and bit depth back from the record, so they are set here to match
        // the modules.
        config.SetF64(sonbex::measurement::off::kSampleRate, rate);
        config.SetU16(sonbex::measurement::off::kBits, 16);
        config.SetInDevice(-1);
        config.SetOutDevice(-1);
    }
    ~Rig() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(dir, ec);
    }
    static YSimCardConfig Config() {
        YSimCardConfig c;
        c.noiseRms = {1e-7, 1e-7};
        c.widths = {16, 24, 32};
        return c;
    }
    // The device the next run sees.
    void Device(std::function<std::unique_ptr<ISimDevice>(double)> make) {
        // The stored factory takes a double; CardFilters in the linearity tests uses it as the
        // sample rate.
        card.Config().deviceUnderTest = std::move(make);
    }
    sonbex::measurement::CalibrationCard Card(bool dual = false) const {
        sonbex::measurement::CalibrationCard c;
        // Copied at each call, so later changes to config show up in the next card.
        c.sampleRate = config.SampleRate();
        c.bits = config.Bits();
        c.dualChannel = dual;
        return c;
    }

    sonbex::platform::MessageLoop loop;
    YSimCard card;
    sonbex::measurement::DuplexCalibrationRunner runner;
    YWaveformModules modules;
    sonbex::measurement::MeasConfig config;
    sonbex::platform::RecordingPrompt prompt;
    fs::path dir;
};

}  // namespace calibration_test
