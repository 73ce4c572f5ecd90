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

// Also the FFT bin spacing in Measure: bin i sits at i·48000/n Hz.
constexpr double kRate = 48000;

// The card: 1st-order high-pass at 8 Hz, 2nd-order Butterworth low-pass at 21 kHz.
std::unique_ptr<ISimDevice> CardFilters(double rate) {
    // Coefficients are in ascending powers of s: s / (s + wh) and wl² / (wl² + √2·wl·s + s²), each
    // corner passed as its prewarp frequency.
    const double wh = 2 * std::numbers::pi * 8.0, wl = 2 * std::numbers::pi * 21000.0;
    std::vector<std::unique_ptr<ISimDevice>> parts;
    parts.push_back(Iir({0.0, 1.0}, {wh, 1.0}, rate, 8.0));
    parts.push_back(Iir({wl * wl}, {wl * wl, std::sqrt(2.0) * wl, 1.0}, rate, 21000.0));
    return std::make_unique<Chain>(std::move(parts));
}

struct Flatness {
    // Worst magnitude deviation in dB and worst phase deviation in degrees; both start at 0.
    double db = 0, deg = 0;
};

// Deviation from the value at 1 kHz over 20 Hz - 20 kHz.
Flatness Deviation(const std::vector<double>& f, const std::vector<std::complex<double>>& h) {
    // ref is the point nearest 1 kHz, the first one on a tie; each point is divided by it, so a
    // flat response gives 0 dB and 0°, and a ratio of 0.9 counts as 0.92 dB.
    std::size_t ref = 0;
    for (std::size_t i = 0; i < f.size(); ++i)
        if (std::abs(f[i] - 1000) < std::abs(f[ref] - 1000)) ref = i;
    Flatness d;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Points outside 20 Hz to 20 kHz are skipped; empty input returns zeros.
        if (f[i] < 20 || f[i] > 20000) continue;
        const std::complex<double> q = h[i] / h[ref];
        d.db = std::max(d.db, std::abs(20 * std::log10(std::abs(q))));
        d.deg = std::max(d.deg, std::abs(std::arg(q)) * 180 / std::numbers::pi);
    }
    return d;
}

// Runs the module through the rig's runner and turns either result form into frequency and
// complex-response pairs for Deviation.
Flatness Measure(Rig& rig, IWaveform& m) {
    ResponseList r;
    std::string error;
    EXPECT_TRUE(rig.runner.Measure(m, rig.Card(), r, error)) << error;
    std::vector<double> f;
    std::vector<std::complex<double>> h;
    // No response gives a huge deviation, so every after-calibration bound fails.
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
        // Bins 0 (DC) and n/2 (Nyquist) are left out; with n = 4096 the bins lie 11.72 Hz apart.
        for (int i = 1; i < n / 2; ++i) {
            f.push_back(i * kRate / n);
            h.emplace_back(x[i].re, x[i].im);
        }
    } else {
        // Frequency-domain results give frequency, magnitude and phase as lists 0, 1 and 2;
        // std::polar reads the phase as radians.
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
    // The rate is rounded in the name, so 47999.6 gives 48000.
    c.SetF64(off::kSampleRate, 47999.6);
    EXPECT_EQ(LinearityFileName(c, true), "LC_3_0_3_48000_16_1_t.lcl");
}

TEST(LinearityCalibration, StoredSpectrumIsReadBackOrRefused) {
    LinearitySpectrum s;
    s.sampleRate = 48000;
    s.bins = 16;
    // 16 bins keep bins/2 + 1 = 9 points, bin i being (1 + i) − 0.5i·j.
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
    // Order 4 means 2⁴ = 16 points, the stored size; bin 13 mirrors bin 3 as its conjugate, so its
    // imaginary part is +1.5 instead of −1.5.
    ASSERT_TRUE(ResampleLinearity(s, 4, out));
    EXPECT_EQ(out[3].re, 4.0);
    EXPECT_EQ(out[13].im, 1.5);
}

TEST(LinearityCalibration, CardMeasuresFlatAfterCalibration) {
    // A full run answered Yes must end in the success prompt and leave both files of the pair.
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

    // Uncalibrated the card is 0.6 to 1.5 dB and 40 to 66 degrees from flat. The short
    // transforms hold less of the correction's decay and the pink stimuli
    // little energy at the top of the band; their bounds are what they reach.
    struct Case {
        // Module ids are used as they stand; they are looked up in rig.modules.
        int module;
        int size;  // the MLS order, else -1
        double db, deg;
    };
    const Case cases[] = {{2001, 12, 0.25, 1.0}, {2001, 15, 0.05, 0.5}, {2001, 17, 0.05, 0.5},
                          {2002, 15, 0.15, 0.5}, {2006, 15, 0.06, 0.6}, {2003, -1, 0.25, 2.5},
                          {1003, -1, 0.05, 0.5}, {1001, -1, 0.15, 1.5}};
    for (const Case& c : cases) {
        IWaveform* m = rig.modules.Find(c.module);
        ASSERT_NE(m, nullptr);
        SCOPED_TRACE(std::to_string(c.module) + " size " + std::to_string(c.size));
        WaveformParams p, a;
        m->GetParams(p);
        m->GetAnalysisParams(a);
        // Only MLS cases override the first parameter.
        if (c.size > 0) p[0].intValue = c.size;
        // Bands reaching past 20 Hz - 20 kHz: a sweep is not exact at its own ends.
        if (c.module == 1003) {
            p[0].value = a[0].value = 10;
            p[1].value = a[1].value = 23950;
        }
        if (c.module == 1001) {
            // Module 1001 keeps its band in parameters 1 and 2, and in analysis parameters 2 and
            // 3.
            p[1].value = a[2].value = 10;
            p[2].value = a[3].value = 23950;
        }
        m->SetParams(p);
        m->SetAnalysisParams(a);
        // Measured once without the correction and once with it; the correction is detached again
        // so the next case starts uncorrected.
        m->SetShared(nullptr);
        const Flatness before = Measure(rig, *m);
        m->SetShared(&calibrate);
        const Flatness after = Measure(rig, *m);
        m->SetShared(nullptr);
        // More than 0.5 dB before shows that the card's filters are really seen.
        EXPECT_GT(before.db, 0.5);
        EXPECT_LT(after.db, c.db);
        EXPECT_LT(after.deg, c.deg);
    }
}

}  // namespace

namespace {

// Fails the n-th measurement (1-based), passes the others on.
class FailingRunner : public ICalibrationRunner {
public:
    // count_ counts Measure calls only, so failAt 1 fails the first measurement and 2 the second;
    // tones are never failed.
    FailingRunner(ICalibrationRunner& inner, int failAt) : inner_(inner), failAt_(failAt) {}
    bool Measure(IWaveform& s, const CalibrationCard& c, ResponseList& r, std::string& error) override {
        if (++count_ == failAt_) {
            error = "the device was lost";
            return false;
        }
        return inner_.Measure(s, c, r, error);
    }
    bool Tone(double f, double a, double s, const CalibrationCard& c, std::array<double, 2>& rms,
              std::string& error) override {
        return inner_.Tone(f, a, s, c, rms, error);
    }

private:
    ICalibrationRunner& inner_;
    int failAt_, count_ = 0;
};

// Same reader as in the jig tests; an unopened file yields an empty string.
std::string Contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LinearityCalibration, AFailedStageKeepsTheOldPair) {
    // Whichever stage fails, both old files keep their contents and the folder holds just those
    // two entries, so no half-written file is left behind.
    for (int failAt : {1, 2}) {
        SCOPED_TRACE("stage " + std::to_string(failAt) + " fails");
        Rig rig(kRate);
        rig.config.SetU32(off::kHardwareFlags, kHwLinearityCal);
        YCalibrate calibrate(rig.dir);
        {
            std::ofstream(calibrate.FilePath(rig.config, true)) << "old t";
            std::ofstream(calibrate.FilePath(rig.config, false)) << "old f";
        }
        FailingRunner runner(rig.runner, failAt);
        rig.prompt.Script(PromptAnswer::Yes);
        EXPECT_EQ(calibrate.Run(runner, rig.modules, rig.config, rig.prompt), YCalibrate::Outcome::Failed);
        EXPECT_EQ(rig.prompt.Prompts().back().text, kLinearityFailed);
        EXPECT_EQ(Contents(calibrate.FilePath(rig.config, true)), "old t");
        EXPECT_EQ(Contents(calibrate.FilePath(rig.config, false)), "old f");
        EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir), fs::directory_iterator()), 2);
    }
}

TEST(LinearityCalibration, NoIsNotAskedTwiceAndAnswersOnlyWhenSwitchedOn) {
    Rig rig(kRate);
    YCalibrate calibrate(rig.dir);
    rig.prompt.Script(PromptAnswer::No);
    // Answering No ends the run after the single connect prompt, with nothing measured.
    EXPECT_EQ(calibrate.Run(rig.runner, rig.modules, rig.config, rig.prompt), YCalibrate::Outcome::Refused);
    EXPECT_EQ(rig.prompt.Prompts().size(), 1u);
    EXPECT_EQ(rig.prompt.Prompts()[0].text, kLinearityConnect);

    LinearitySpectrum s;
    s.sampleRate = kRate;
    s.bins = 8;
    s.half.assign(5, YComplex{1.0, 0.0});
    // With the flag off, a valid file under the record's path still gives no compensation.
    rig.config.SetU32(off::kHardwareFlags, 0);
    std::ofstream(calibrate.FilePath(rig.config, true), std::ios::binary) << EncodeLinearity(s);
    YComplexVec out;
    calibrate.Configure(rig.config);
    EXPECT_FALSE(calibrate.CompensationSpectrum(10, 1, out));  // switched off
    rig.config.SetU32(off::kHardwareFlags, kHwLinearityCal);
    // Written again under the path the record gives once the flag is on, then Configure rereads
    // the record.
    std::ofstream(calibrate.FilePath(rig.config, true), std::ios::binary) << EncodeLinearity(s);
    calibrate.Configure(rig.config);
    EXPECT_TRUE(calibrate.CompensationSpectrum(10, 1, out));
    // Order 10 gives 2¹⁰ = 1024 points, the same order rule as ResampleLinearity.
    EXPECT_EQ(out.Size(), 1024);
    EXPECT_FALSE(calibrate.CompensationSpectrum(10, 0, out));  // no frequency-domain file
    // Suspend turns compensation off even while the flag and the file are present.
    calibrate.Suspend(true);
    EXPECT_FALSE(calibrate.CompensationSpectrum(10, 1, out));
}

}  // namespace

namespace {

std::size_t Entries(const fs::path& dir) {
    // Counts the folder's own entries; the contents of subfolders are not included.
    return std::size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A target that cannot be written: a directory (with a file in it) where the
// file should go.
void Block(const fs::path& p) {
    // The extra file makes the directory non-empty, so it cannot be removed the way an empty one
    // could.
    fs::create_directories(p);
    std::ofstream(p / "keep") << "x";
}

TEST(LinearityCalibration, PairIsReplacedWholeOrNotAtAll) {
    const struct {
        const char* name;
        bool oldPair;  // "old t" and "old f" there before
        int blocked;   // 0 none, 1 the first target, 2 the second
        bool replaced;
    } cases[] = {{"old pair replaced", true, 0, true},
                 {"new pair written", false, 0, true},
                 {"second blocked, old kept", true, 2, false},
                 {"second blocked, none made", false, 2, false},
                 {"first blocked", true, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Fixed names in the rig folder; CommitPair is given the paths directly.
        const fs::path t = rig.dir / "LC_t.lcl", f = rig.dir / "LC_f.lcl";
        if (c.oldPair) {
            if (c.blocked != 1) std::ofstream(t) << "old t";
            if (c.blocked != 2) std::ofstream(f) << "old f";
        }
        if (c.blocked == 1) Block(t);
        if (c.blocked == 2) Block(f);
        // Taken after setup, so a failed commit must leave exactly this many entries and no
        // temporaries.
        const std::size_t before = Entries(rig.dir);
        std::string error;
        EXPECT_EQ(CommitPair(t, "new t", f, "new f", error), c.replaced) << error;
        // An error text appears exactly when the pair was not replaced.
        EXPECT_EQ(error.empty(), c.replaced);
        if (c.replaced) {
            EXPECT_EQ(Contents(t), "new t");
            EXPECT_EQ(Contents(f), "new f");
            EXPECT_EQ(Entries(rig.dir), 2u);
            continue;
        }
        // Everything as it was: the old files, the blocking directory, nothing more.
        EXPECT_EQ(Entries(rig.dir), before);
        // With the second target blocked, the first keeps its old contents or stays absent; with
        // the first blocked, the second keeps "old f".
        if (c.blocked == 2) {
            EXPECT_TRUE(fs::is_directory(f));
            if (c.oldPair)
                EXPECT_EQ(Contents(t), "old t");
            else
                EXPECT_FALSE(fs::exists(t));
        } else {
            EXPECT_TRUE(fs::is_directory(t));
            EXPECT_EQ(Contents(f), "old f");
        }
    }
}

TEST(LinearityCalibration, ASecondFileThatCannotBeSavedKeepsTheOldPair) {
    // Only the second target is blocked, so both stages measure and the failure comes at saving.
    Rig rig(kRate);
    rig.config.SetU32(off::kHardwareFlags, kHwLinearityCal);
    YCalibrate calibrate(rig.dir);
    std::ofstream(calibrate.FilePath(rig.config, true)) << "old t";
    Block(calibrate.FilePath(rig.config, false));
    rig.prompt.Script(PromptAnswer::Yes);
    EXPECT_EQ(calibrate.Run(rig.runner, rig.modules, rig.config, rig.prompt),
              YCalibrate::Outcome::SaveFailed);
    EXPECT_EQ(rig.prompt.Prompts().back().text, kLinearitySaveFailed);
    // The first file keeps "old t", and the block is still in place as the second of two entries.
    EXPECT_EQ(Contents(calibrate.FilePath(rig.config, true)), "old t");
    EXPECT_TRUE(fs::is_directory(calibrate.FilePath(rig.config, false)));
    EXPECT_EQ(Entries(rig.dir), 2u);
}

}  // namespace
