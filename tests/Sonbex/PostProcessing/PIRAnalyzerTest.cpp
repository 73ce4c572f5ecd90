/*
 * Drives YPIRAnalyzer::Analyse with synthetic impulse responses whose spectra are known exactly,
 * and checks the PirSettings helpers it depends on. Each test builds settings from Plain and
 * changes only what it examines. The returned axis, magnitude, phase and optional minimum-phase
 * and group-delay vectors are compared with closed-form values. Analyse also writes back into the
 * settings it is given, so start offset and addDelay are read after the call. FftExponent, Clamp
 * and MagnitudeDb are checked on their own with edge values.
 */
#include "Sonbex/PostProcessing/PIRAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace sonbex::postprocessing {
namespace {

constexpr double kPi = std::numbers::pi;

// std::remainder folds a phase difference into [−π, π], so a whole number of turns counts as no
// error.
double Wrap(double x) { return std::remainder(x, 2 * kPi); }

YDoubleVec Impulse(int length, int at, double value = 1.0) {
    YDoubleVec v(length);
    v[at] = value;
    return v;
}

// Baseline settings: 20 Hz to 20 kHz at 12 points an octave and a 50 ms half window of type 0.
PirSettings Plain(double fs = 48000) {
    PirSettings s;
    s.sampleRate = fs;
    s.startHz = 20;
    s.stopHz = 20000;
    s.pointsPerOctave = 12;
    s.timeWindow = 0.05;
    s.windowType = 0;
    s.halfWindow = true;
    return s;
}

struct StartCase {
    const char* name;
    WindowStart mode;
    double offsetMs;
    bool addDelay;
    double expectedDelaySamples;  // the delay left in the phase
    double expectedOffset;        // seconds, after the analysis
};

TEST(PIRAnalyzer, UnitImpulseDelayedInEveryStartMode) {
    // 100 samples at 48 kHz; Auto backs off round(4.8) = 5 samples.
    const StartCase cases[] = {
        {"normal", WindowStart::Normal, 0, false, 100, 0},
        {"delay free", WindowStart::DelayFree, 0, false, 0, 0},
        {"auto", WindowStart::Auto, 0, false, 5, 95 / 48000.0},
        {"manual 1 ms", WindowStart::Manual, 1.0, false, 52, 0.001},
        {"manual 1 ms with delay", WindowStart::Manual, 1.0, true, 100, 0.001},
    };
    // A unit impulse has 0 dB magnitude and pure linear phase, so the modes differ only in the
    // delay they leave: all 100 samples from the start, none when delay free, 5 after Auto starts
    // at 95, 52 after a 1 ms (48 sample) manual start, and the full 100 again when addDelay puts
    // the offset back.
    const YDoubleVec pir = Impulse(4800, 100);
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        PirSettings s = Plain();
        s.start = c.mode;
        s.startOffset = c.offsetMs / 1000;
        s.addDelay = c.addDelay;
        YDoubleVec axis, mag, phase, minPhase, gd, minGd;
        YPIRAnalyzer a;
        ASSERT_TRUE(a.Analyse(pir, s, axis, mag, phase, &minPhase, &gd, &minGd, false));
        ASSERT_GT(axis.Size(), 100);
        // Analyse writes the start it used back into s.startOffset, e.g. 95 / 48000 ≈ 1.98 ms in
        // Auto mode.
        EXPECT_NEAR(s.startOffset, c.expectedOffset, 1e-12);
        for (int i = 0; i < axis.Size(); ++i) {
            const double f = axis[i];
            // Reading between bins (linear in real and imaginary part)
            // costs a little of a fast-turning phase.
            EXPECT_NEAR(mag[i], 0.0, 0.01) << f;
            // Adding back the expected delay's phase −2π f d / 48000 must leave zero within half a
            // degree.
            EXPECT_NEAR(Wrap(phase[i] + 2 * kPi * f * c.expectedDelaySamples / 48000), 0.0, 0.5 * kPi / 180)
                << f;
            EXPECT_NEAR(minPhase[i], 0.0, 0.5 * kPi / 180) << f;
        }
        // Group delay away from the ends of the axis.
        EXPECT_NEAR(gd[axis.Size() / 2], c.expectedDelaySamples / 48000, 1e-6);
    }
}

TEST(PIRAnalyzer, AutoModeClearsAddDelayAndStartsAtZeroForAnEarlyImpulse) {
    // The peak at sample 3 lies closer to the start than Auto's back-off of 5 samples, so the
    // start must clamp to 0; Auto must also clear addDelay and overwrite the 0.3 s given.
    YDoubleVec pir(1000);
    pir[0] = 0.5;
    pir[3] = 1.0;
    PirSettings s = Plain();
    s.start = WindowStart::Auto;
    s.addDelay = true;
    s.startOffset = 0.3;
    YDoubleVec axis, mag, phase;
    ASSERT_TRUE(YPIRAnalyzer().Analyse(pir, s, axis, mag, phase, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(s.startOffset, 0.0);
    EXPECT_FALSE(s.addDelay);
}

// A second-order low-pass at 1 kHz, Q 0.7071 (bilinear transform, prewarped),
// against the exact response of its difference equation.
TEST(PIRAnalyzer, SecondOrderLowPassMatchesItsAnalyticResponse) {
    const double fs = 48000, f0 = 1000, q = std::sqrt(0.5);
    // Biquad low-pass coefficients divided by a0 so the recursion below needs no division.
    const double w0 = 2 * kPi * f0 / fs, alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
    const double a0 = 1 + alpha;
    const double b[3] = {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0};
    const double a[3] = {1, -2 * c / a0, (1 - alpha) / a0};
    const int n = 48000;
    YDoubleVec pir(n);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Running the difference equation on a unit impulse yields the filter's impulse response;
    // 48000 samples are one second, matching the 1 s window set below.
    for (int i = 0; i < n; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        const double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        pir[i] = y;
    }
    PirSettings s = Plain(fs);
    s.timeWindow = 1.0;
    s.pointsPerOctave = 6;
    s.stopHz = 16000;
    YDoubleVec axis, mag, phase;
    ASSERT_TRUE(YPIRAnalyzer().Analyse(pir, s, axis, mag, phase, nullptr, nullptr, nullptr, false));
    for (int i = 0; i < axis.Size(); ++i) {
        // z here is e^(−jω), that is z⁻¹, so b0 + b1 z + b2 z² is the numerator in powers of z⁻¹.
        const std::complex<double> z = std::polar(1.0, -2 * kPi * axis[i] / fs);
        const std::complex<double> h = (b[0] + b[1] * z + b[2] * z * z) / (a[0] + a[1] * z + a[2] * z * z);
        EXPECT_NEAR(mag[i], 20 * std::log10(std::abs(h)), 0.01) << axis[i];
        EXPECT_NEAR(Wrap(phase[i] - std::arg(h)) * 180 / kPi, 0.0, 0.5) << axis[i];
    }
}

TEST(PIRAnalyzer, FftSizeTable) {
    struct Case {
        int requested;
        double windowSeconds, fs, startHz;
        bool linear;
        int exponent;
    } const cases[] = {
        {-1, 0.005, 48000, 20, false, 12},  // 4W = 960 -> 10, then 46.9 Hz > 20 Hz -> 12
        {-1, 0.05, 44100, 20, false, 14},   // 4W = 8820 -> 14
        {-1, 0.05, 44100, 20, true, 15},    // impedance: one more doubling
        {-1, 0.005, 48000, 200, false, 10}, {0, 0.005, 48000, 2, false, 15},
        {11, 0.005, 48000, 20, false, 11},  // given: only the 4W rule applies
        {10, 0.05, 48000, 20, false, 14},
    };
    // W is the window in samples, e.g. 0.005 × 48000 = 240. When chosen, 4W = 960 fits 2^10, but
    // 48000 / 1024 = 46.9 Hz bins and 2^11's 23.4 Hz are coarser than 20 Hz, so 2^12 (11.7 Hz). A
    // given exponent is only raised to fit 4W: 10 with 4W = 9600 becomes 14.
    for (const Case& c : cases) {
        const int w = int(std::lround(c.windowSeconds * c.fs));
        EXPECT_EQ(YPIRAnalyzer::FftExponent(c.requested, w, c.fs, c.startHz, c.linear), c.exponent)
            << c.requested << " " << c.windowSeconds << " " << c.fs;
    }
    // Analyse uses it.
    PirSettings s = Plain();
    s.timeWindow = 0.005;
    s.fftExponent = -1;
    YDoubleVec axis, mag, phase;
    YPIRAnalyzer a;
    // The same 240-sample window and 20 Hz start inside Analyse must give the first row's exponent
    // 12.
    ASSERT_TRUE(a.Analyse(Impulse(2000, 10), s, axis, mag, phase, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(a.LastFftExponent(), 12);
    EXPECT_EQ(a.LastWindowLength(), 240);
}

TEST(PIRAnalyzer, StoredSettingsAreClampedAsTheDialogDoes) {
    PirSettings s = Plain();
    s.startHz = 0;
    s.stopHz = 30000;
    s.pointsPerOctave = 5000;
    s.fftExponent = 25;
    s.windowType = 9;
    s.timeWindow = 0;
    s.start = static_cast<WindowStart>(7);
    s.startOffset = 5;
    // Out-of-range fields are pulled in: stopHz to 23950, under half of 48 kHz; points an octave
    // to 1..4096; the exponent to 10..20; an unknown window type or start mode to 0 and Normal;
    // both the zero window and the 5 s offset to the 0.1 passed in.
    ASSERT_TRUE(s.Clamp(0.1));
    EXPECT_GT(s.startHz, 0.0);
    EXPECT_EQ(s.stopHz, 23950);
    EXPECT_EQ(s.pointsPerOctave, 4096);
    EXPECT_EQ(s.fftExponent, 20);
    EXPECT_EQ(s.windowType, 0);
    EXPECT_EQ(s.timeWindow, 0.1);
    EXPECT_EQ(s.start, WindowStart::Normal);
    EXPECT_EQ(s.startOffset, 0.1);
    s.pointsPerOctave = 0;
    s.fftExponent = 3;
    ASSERT_TRUE(s.Clamp(0.1));
    EXPECT_EQ(s.pointsPerOctave, 1);
    EXPECT_EQ(s.fftExponent, 10);
    s.sampleRate = 0;
    EXPECT_FALSE(s.Clamp(0.1));
}

TEST(PIRAnalyzer, AllZeroImpulseGivesTheFloorNotNaN) {
    PirSettings s = Plain();
    YDoubleVec axis, mag, phase, minPhase, gd;
    // A zero spectrum has no logarithm: magnitude must sit at the −760 dB floor, phase and group
    // delay must stay numbers.
    ASSERT_TRUE(YPIRAnalyzer().Analyse(YDoubleVec(512), s, axis, mag, phase, &minPhase, &gd, nullptr, false));
    for (int i = 0; i < axis.Size(); ++i) {
        EXPECT_EQ(mag[i], -760.0);
        EXPECT_FALSE(std::isnan(phase[i]));
        EXPECT_FALSE(std::isnan(gd[i]));
    }
    EXPECT_EQ(MagnitudeDb(0.0), -760.0);
    // 20 log10(1e40) would be 800 dB; the result is capped at +760, mirroring the floor.
    EXPECT_EQ(MagnitudeDb(1e40), 760.0);
}

TEST(PIRAnalyzer, LinearMagnitudeForImpedance) {
    PirSettings s = Plain();
    YDoubleVec axis, mag, phase;
    YPIRAnalyzer a;
    // This public flag, set before Analyse, makes magnitude linear: an impulse of 6 at sample 0
    // gives 6 at every frequency instead of about 15.6 dB.
    a.linearMagnitude = true;
    ASSERT_TRUE(a.Analyse(Impulse(1000, 0, 6.0), s, axis, mag, phase, nullptr, nullptr, nullptr, false));
    EXPECT_NEAR(mag[0], 6.0, 1e-9);
    EXPECT_NEAR(mag[axis.Size() - 1], 6.0, 1e-9);
}

TEST(PIRAnalyzer, EmptyImpulseOrUnusableRateFails) {
    PirSettings s = Plain();
    YDoubleVec axis, mag, phase;
    // An empty impulse or a zero sample rate must make Analyse return false.
    EXPECT_FALSE(YPIRAnalyzer().Analyse(YDoubleVec(), s, axis, mag, phase, nullptr, nullptr, nullptr, false));
    s.sampleRate = 0;
    EXPECT_FALSE(
        YPIRAnalyzer().Analyse(Impulse(10, 1), s, axis, mag, phase, nullptr, nullptr, nullptr, false));
}

}  // namespace
}  // namespace sonbex::postprocessing
