// The sound card's linearity calibration on a simulated card whose own
// response is a DC-blocking high-pass and an anti-alias low-pass: after the
// calibration every module that applies it measures the card flat.

#include "Sonbex/Measurement/CalibrationLinearity.h"

#include "CalibrationSupport.h"
#include "YLib/YFft.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace calibration_test;
using namespace sonbex::measurement;
using sonbex::platform::PromptAnswer;

namespace {

constexpr double kRate = 48000;

// The card: 1st-order high-pass at 8 Hz, 2nd-order Butterworth low-pass at 21 kHz.
std::unique_ptr<ISimDevice> CardFilters(double rate) {
    const double wh = 2 * std::numbers::pi * 8.0, wl = 2 * std::numbers::pi * 21000.0;
    std::vector<std::unique_ptr<ISimDevice>> parts;
    parts.push_back(Iir({0.0, 1.0}, {wh, 1.0}, rate, 8.0));
    parts.push_back(Iir({wl * wl}, {wl * wl, std::sqrt(2.0) * wl, 1.0}, rate, 21000.0));
    return std::make_unique<Chain>(std::move(parts));
}

struct Flatness {
    double db = 0, deg = 0;
};

// Deviation from the value at 1 kHz over 20 Hz - 20 kHz.
Flatness Deviation(const std::vector<double>& f, const std::vector<std::complex<double>>& h) {
    std::size_t ref = 0;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (std::abs(f[i] - 1000) < std::abs(f[ref] - 1000)) ref = i;
    Flatness d;
    double worst = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] < 20 || f[i] > 20000) continue;
        const std::complex<double> q = h[i] / h[ref];
        if (std::abs(std::arg(q)) * 180 / std::numbers::pi > d.deg) worst = f[i];
        d.db = std::max(d.db, std::abs(20 * std::log10(std::abs(q))));
        d.deg = std::max(d.deg, std::abs(std::arg(q)) * 180 / std::numbers::pi);
    }
    std::printf("worst at %.1f Hz\n", worst);
    return d;
}

Flatness Measure(Rig& rig, IWaveform& m) {
    ResponseList r;
    std::string error;
    EXPECT_TRUE(rig.runner.Measure(m, rig.Card(), r, error)) << error;
    std::vector<double> f;
    std::vector<std::complex<double>> h;
    if (r.empty()) return {1e9, 1e9};
    if (m.GetCategory() == kCategoryImpulse) {
        const YDoubleVec& ir = r[0].data;
        int n = 1;
        while (n < ir.Size()) n *= 2;
        YDoubleVec padded;
        padded.Resize(n, true);
        std::copy(ir.begin(), ir.end(), padded.begin());
        YComplexVec x;
        YFft().TransformReal(padded, x);
        for (int i = 1; i < n / 2; ++i) {
            f.push_back(i * kRate / n);
            h.emplace_back(x[i].re, x[i].im);
        }
    } else {
        for (int i = 0; i < r[0].data.Size(); ++i) {
            f.push_back(r[0].data[i]);
            h.push_back(std::polar(r[1].data[i], r[2].data[i]));
        }
    }
    return Deviation(f, h);
}

TEST(LinearityCalibration, FileNameOfTheHardwareSetting) {
    MeasConfig c;
    c.SetInDevice(-1);
    c.SetOutDevice(-1);
    c.SetU16(off::kMixerInputLine, 0);
    c.SetF64(off::kSampleRate, 44100);
    c.SetU16(off::kBits, 16);
    c.SetU32(off::kHardwareFlags, 1 | kHwLinearityCal);
    EXPECT_EQ(LinearityFileName(c, true), "LC_0_0_0_44100_16_1_t.lcl");
    EXPECT_EQ(LinearityFileName(c, false), "LC_0_0_0_44100_16_1_f.lcl");
    c.SetOutDevice(2);
    c.SetU16(off::kMixerInputLine, 3);
    c.SetF64(off::kSampleRate, 47999.6);
    EXPECT_EQ(LinearityFileName(c, true), "LC_3_0_3_48000_16_1_t.lcl");
}

TEST(LinearityCalibration, StoredSpectrumIsReadBackOrRefused) {
    LinearitySpectrum s;
    s.sampleRate = 48000;
    s.bins = 16;
    for (int i = 0; i <= 8; ++i) s.half.push_back({1.0 + i, -0.5 * i});
    const std::string bytes = EncodeLinearity(s);
    LinearitySpectrum back;
    ASSERT_TRUE(DecodeLinearity(bytes, back));
    EXPECT_EQ(back.bins, 16);
    EXPECT_EQ(back.half[3].re, 4.0);
    // Truncated, a count beyond the bytes, not a power of two, a foreign file.
    EXPECT_FALSE(DecodeLinearity(bytes.substr(0, bytes.size() - 1), back));
    std::string big = bytes;
    big[16] = '\0';
    big[17] = '\0';
    big[18] = '\0';
    big[19] = '\x01';
    EXPECT_FALSE(DecodeLinearity(big, back));
    std::string odd = bytes;
    odd[16] = 15;
    EXPECT_FALSE(DecodeLinearity(odd, back));
    EXPECT_FALSE(DecodeLinearity("RIFF" + bytes.substr(4), back));
    // Resampled to the same size it is the stored one, mirrored.
    YComplexVec out;
    ASSERT_TRUE(ResampleLinearity(s, 4, out));
    EXPECT_EQ(out[3].re, 4.0);
    EXPECT_EQ(out[13].im, 1.5);
}

TEST(LinearityCalibration, CardMeasuresFlatAfterCalibration) {
    Rig rig(kRate);
    rig.Device(CardFilters);
    rig.config.SetU32(off::kHardwareFlags, kHwLinearityCal);
    YCalibrate calibrate(rig.dir);
    rig.prompt.Script(PromptAnswer::Yes);
    ASSERT_EQ(calibrate.Run(rig.runner, rig.modules, rig.config, rig.prompt), YCalibrate::Outcome::Done)
        << calibrate.LastError();
    ASSERT_EQ(rig.prompt.Prompts().back().text, kLinearitySuccess);
    EXPECT_TRUE(calibrate.Exists(rig.config, true));
    EXPECT_TRUE(calibrate.Exists(rig.config, false));

    struct Case {
        int module;
        int size;  // the MLS order, else -1
    };
    const Case cases[] = {{2001, 12}, {2001, 15}, {2001, 17}, {2002, 15},
                          {2006, 15}, {2003, -1}, {1003, -1}, {1001, -1}};
    for (const Case& c : cases) {
        IWaveform* m = rig.modules.Find(c.module);
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(std::to_string(c.module) + " size " + std::to_string(c.size));
        if (c.size > 0) {
            WaveformParams p;
            m->GetParams(p);
            p[0].intValue = c.size;
            m->SetParams(p);
        }
        m->SetShared(nullptr);
        const Flatness before = Measure(rig, *m);
        m->SetShared(&calibrate);
        const Flatness after = Measure(rig, *m);
        m->SetShared(nullptr);
        std::printf("%d %d: before %.3f dB %.2f deg, after %.4f dB %.3f deg\n", c.module, c.size, before.db,
                    before.deg, after.db, after.deg);
        EXPECT_LT(after.db, 0.05);
        EXPECT_LT(after.deg, 0.5);
    }
}

}  // namespace
namespace {
TEST(LinearityCalibration, DebugWire) {
    Rig rig(kRate);
    for (int id : {2001, 2003, 1003}) {
        IWaveform* m = rig.modules.Find(id);
        const Flatness before = Measure(rig, *m);
        std::printf("wire %d: %.4f dB %.3f deg\n", id, before.db, before.deg);
    }
}
}  // namespace
namespace {
TEST(LinearityCalibration, DebugStage) {
    Rig rig(kRate);
    rig.Device(CardFilters);
    for (bool t : {true, false}) {
        LinearitySpectrum s;
        std::string error;
        ASSERT_TRUE(YCalibrate::MeasureStage(rig.runner, rig.modules, rig.config, t, s, error)) << error;
        YComplexVec x;
        ResampleLinearity(s, 12, x);
        auto hp = YSimIir::FromAnalog({0.0, 1.0}, {2 * std::numbers::pi * 8.0, 1.0}, kRate, 8.0);
        const double wl = 2 * std::numbers::pi * 21000.0;
        auto lp = YSimIir::FromAnalog({wl * wl}, {wl * wl, std::sqrt(2.0) * wl, 1.0}, kRate, 21000.0);
        for (int bin : {1, 2, 10, 85, 700, 1700}) {
            const double f = bin * kRate / 4096;
            const auto ref = ResponseAt(hp, f, kRate) * ResponseAt(lp, f, kRate) /
                             (ResponseAt(hp, 1000, kRate) * ResponseAt(lp, 1000, kRate));
            std::printf("%s bins %d f %.1f: stored %.4f %.2f ref %.4f %.2f\n", t ? "t" : "f", s.bins, f,
                        std::hypot(x[bin].re, x[bin].im), std::atan2(x[bin].im, x[bin].re) * 57.3,
                        std::abs(ref), std::arg(ref) * 57.3);
        }
    }
}
}  // namespace
