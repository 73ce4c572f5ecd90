// The microphone calibrator on the simulated card: a flat reference
// microphone of 10 mV/Pa, and an unknown one of 20 mV/Pa (at 1 kHz) with a
// 2nd-order high-pass at 50 Hz and a +3 dB shelf at 10 kHz.

#include "Sonbex/Measurement/CalibrationMic.h"
#include "Sonbex/Measurement/MicFiles.h"

#include "CalibrationSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace calibration_test;
using namespace sonbex::measurement;
using sonbex::platform::PromptAnswer;

namespace {

// Both microphones sit in the same field, so one unit of drive gives 0.010 × 2 = 0.02 V from the
// reference and 0.020 × 2 = 0.04 V from the unknown at 1 kHz.
constexpr double kRate = 48000, kPressure = 2.0;  // Pa per unit of drive at the microphones

// The unknown microphone's filters, and their response relative to 1 kHz.
std::vector<std::pair<std::vector<double>, std::vector<double>>> UnknownFilters() {
    // wh and ws are the two corner frequencies in rad/s, and k = 10^(3/20) ≈ 1.413 is the +3 dB
    // shelf height.
    const double wh = 2 * std::numbers::pi * 50, ws = 2 * std::numbers::pi * 10000,
                 k = std::pow(10, 3 / 20.0);
    // Reading the coefficients in ascending powers of s gives s² / (s² + √2·wh·s + wh²), a
    // Butterworth high-pass, and (k·s + ws) / (s + ws), which tends to 1 at low frequencies and to
    // k at high ones.
    return {{{0, 0, 1}, {wh * wh, std::sqrt(2.0) * wh, 1}}, {{ws, k}, {ws, 1}}};
}
// The simulated unknown microphone's response relative to 1 kHz (dB).
YSimIir Filter(std::size_t i, double rate) {
    const auto f = UnknownFilters()[i];
    // Both the rig and the expected curve build their filters here, so the simulated microphone
    // and the reference answer can't drift apart; the last argument is the filter's own corner
    // frequency.
    return YSimIir::FromAnalog(f.first, f.second, rate, i == 0 ? 50.0 : 10000.0);
}
// Each filter is divided by its own 1 kHz response, so UnknownDb(1000) is exactly 0 dB and the
// curve matches a calibration given relative to 1 kHz.
double UnknownDb(double f) {
    std::complex<double> h = 1;
    for (std::size_t i = 0; i < 2; ++i)
        h *= ResponseAt(Filter(i, kRate), f, kRate) / ResponseAt(Filter(i, kRate), 1000, kRate);
    return 20 * std::log10(std::abs(h));
}

struct MicRig : Rig {
    MicRig() : Rig(kRate) {
        config.Set(kHwDualChannel, true);
        Device([this](double rate) -> std::unique_ptr<ISimDevice> {
            // Runs alternate, starting with the reference, so the calibrator has to measure the
            // reference first and the unknown second, as its two prompts ask.
            const bool reference = runs++ % 2 == 0;
            // The reference is flat with no delay: 0.010 V/Pa × 2 Pa.
            if (reference) return std::make_unique<YSimGainDelay>(0.010 * kPressure, 0.0);
            std::vector<std::unique_ptr<ISimDevice>> parts;
            for (std::size_t i = 0; i < 2; ++i) parts.push_back(std::make_unique<YSimIir>(Filter(i, rate)));
            // 20 mV/Pa at 1 kHz: the filters' gain there taken out.
            parts.push_back(std::make_unique<YSimGainDelay>(0.020 * kPressure / Gain1k(rate), 0.0));
            // The signal passes through the high-pass, then the shelf, then the gain, in the order
            // the parts were pushed.
            return std::make_unique<Chain>(std::move(parts));
        });
    }
    // |H(1 kHz)| of the digital filters.
    static double Gain1k(double rate) {
        std::complex<double> h = 1;
        for (std::size_t i = 0; i < 2; ++i) h *= ResponseAt(Filter(i, rate), 1000, rate);
        return std::abs(h);
    }
    // This counts the devices built so far and decides which microphone the next run uses.
    int runs = 0;
};

// The reference file is flat at 0 dB and 0 degrees, so the calibrator's result should be the
// unknown's own response.
fs::path ReferenceFile(const fs::path& dir) {
    MicResponse r;
    // 1/12 octave on 1 kHz, from 20 Hz to 20 kHz.
    for (int n = -67; n <= 51; ++n) {
        // n = 0 gives exactly 1000 Hz; n = -67 gives about 21.0 Hz and n = 51 about 19 kHz, 119
        // points in all.
        const double f = 1000 * std::pow(2.0, n / 12.0);
        r.frequency.push_back(f);
        r.magnitude.push_back(0.0);
        r.phase.push_back(0.0);
    }
    r.sensitivity = 0.010;
    const fs::path p = dir / "reference.dat";
    EXPECT_TRUE(WriteMicDat(p, r));
    return p;
}

TEST(MicCalibrator, DerivesTheUnknownMicrophoneAndItsSensitivity) {
    MicRig rig;
    // An empty string means the settings are accepted.
    ASSERT_EQ(CheckMicCalibratorSettings(rig.config), "");
    YMicCalibrator cal;
    ASSERT_EQ(cal.LoadReference(ReferenceFile(rig.dir), kRate), "");
    // The 1 kHz index picks a point at or above 1000 Hz.
    EXPECT_EQ(cal.Reference()->frequency[std::size_t(cal.OneKilohertzIndex())] >= 1000, true);
    // One Ok is scripted for each prompt: first connect the reference, then the unknown.
    rig.prompt.Script(PromptAnswer::Ok);
    rig.prompt.Script(PromptAnswer::Ok);
    ASSERT_TRUE(cal.Go(rig.runner, rig.modules, rig.config, rig.prompt));
    ASSERT_EQ(rig.prompt.Prompts().size(), 2u);
    EXPECT_EQ(rig.prompt.Prompts()[0].text, kMicConnectReference);
    EXPECT_EQ(rig.prompt.Prompts()[1].text, kMicConnectUnknown);
    const MicResponse& r = *cal.Result();
    const double k1 = r.frequency[std::size_t(cal.OneKilohertzIndex())];
    double worst = 0;
    for (std::size_t i = 0; i < r.frequency.size(); ++i)
        worst = std::max(worst, std::abs(r.magnitude[i] - (UnknownDb(r.frequency[i]) - UnknownDb(k1))));
    EXPECT_LT(worst, 0.1);
    EXPECT_EQ(k1, 1000);
    // 0.04 V over 0.02 V at 1 kHz, times the reference's 0.010 V/Pa, gives 0.020 V/Pa.
    EXPECT_NEAR(r.sensitivity, 0.020, 0.00002);

    ASSERT_TRUE(cal.Save(rig.dir / "new.dat"));
    std::ifstream in(rig.dir / "new.dat", std::ios::binary);
    std::string first;
    std::getline(in, first);
    // The header gives the sensitivity in mV/Pa with two decimals; getline keeps the '\r' of the
    // CRLF line end.
    EXPECT_EQ(first, "\" Mic correction data: Ref Sensitivity = 20.00 MV/PA \"\r");
    YMicComp comp;
    ASSERT_TRUE(comp.Load((rig.dir / "new.dat").string(), 0));
    // The file's two decimals in mV/Pa round to 10 µV/Pa, so the tolerance on reading it back is
    // 5e-6 V/Pa.
    EXPECT_NEAR(comp.Snapshot()->sensitivity, r.sensitivity, 5e-6);
}

TEST(MicCalibrator, RefusesSettingsAndReferenceFiles) {
    MicRig rig;
    MeasConfig c = rig.config;
    c.SetF64(off::kSampleRate, 32000);
    // 32000 Hz is refused even though dual channel is on.
    EXPECT_EQ(CheckMicCalibratorSettings(c), kMicRateTooLow);
    c = rig.config;
    c.Set(kHwDualChannel, false);
    EXPECT_EQ(CheckMicCalibratorSettings(c), kMicNeedsDual);

    YMicCalibrator cal;
    MicResponse r;
    r.frequency = {20, 1000, 22050};
    r.magnitude = {0, 0, 0};
    // A file reaching 22050 Hz needs RequiredSampleRate(22050) = 44192 Hz, so 44100 Hz is refused
    // and the message names the required rate.
    EXPECT_EQ(cal.UseReference(r, 44100),
              "This calibration file require a sample rate that is > 44192 Hz ! \n\nGo to the measurement "
              "settings and set the sample rate.");
    r.frequency = {-10, 0, 1000, 1000};
    r.magnitude = {0, 0, 0, 0};
    // The points at -10 and 0 Hz are dropped, and too few usable points remain; the reference
    // stays unset.
    EXPECT_EQ(cal.UseReference(r, 48000), kMicTooFewPoints);
    EXPECT_FALSE(cal.Reference());
    r.frequency = {0, 100, 1000};
    r.magnitude = {5, 1, 2};
    // The 0 Hz point is dropped, leaving 100 and 1000 Hz, and that is enough; 1 kHz is then index
    // 1.
    EXPECT_EQ(cal.UseReference(r, 48000), "");
    EXPECT_EQ(cal.Reference()->frequency, (std::vector<double>{100, 1000}));
    EXPECT_EQ(cal.OneKilohertzIndex(), 1);
}

}  // namespace
