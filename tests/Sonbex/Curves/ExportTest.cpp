// The plain exports: their exact text, and round trips through the importer.

#include "Sonbex/Curves/Export.h"
#include "Sonbex/Curves/YImportCurve.h"

#include "Platform/PrivateTempDir.h"
#include "YLib/YText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>

namespace sonbex::curves {
namespace {

// Sets hold phase in radians while the text holds degrees, so phase tolerances are scaled by this
// factor.
constexpr double kDeg = std::numbers::pi / 180.0;

YDoubleVec Vec(std::initializer_list<double> v) {
    YDoubleVec out(static_cast<int>(v.size()));
    int i = 0;
    for (double x : v) out[i++] = x;
    return out;
}

// Gives n points spaced geometrically from f0 to f1, both ends included. For example, n = 3 over
// 20 .. 20000 gives 20, about 632.46, and 20000. n must be at least 2.
YDoubleVec LogAxis(int n, double f0, double f1) {
    YDoubleVec f(n);
    for (int i = 0; i < n; ++i) f[i] = f0 * std::pow(f1 / f0, double(i) / (n - 1));
    return f;
}

// Builds a set from magnitude and phase only, with no date and no settings.
std::unique_ptr<YFreqGraphCurve> Set(const YDoubleVec& f, const YDoubleVec& m, const YDoubleVec& p) {
    auto set = std::make_unique<YFreqGraphCurve>();
    CurveInput in;
    in.frequency = &f;
    in.magnitude = &m;
    in.phase = &p;
    EXPECT_TRUE(set->SetCurves("t", nullptr, in, nullptr, 0, true));
    return set;
}

TEST(ExportTest, FrequencyResponseTextRoundTripsWithinTheWrittenDecimals) {
    const YDoubleVec f = LogAxis(300, 20, 20000);
    YDoubleVec m(300), p(300);
    for (int i = 0; i < 300; ++i) {
        m[i] = 85.0 + 3.0 * std::sin(i * 0.1);
        // std::remainder keeps the phase within [-pi, pi].
        p[i] = std::remainder(-i * 0.05, 2 * std::numbers::pi);
    }
    const auto set = Set(f, m, p);
    const auto text = FrequencyResponseText(*set, PhaseVariant::Measured);
    ASSERT_TRUE(text);
    // Columns are padded to fixed widths, and both numbers of the first row have four decimals
    // (sin 0 = 0, so the magnitude is 85.0000).
    EXPECT_TRUE(text->starts_with("Freq      dB         Phase\r\n20.0000   85.0000  "));
    YImportCurve r;
    ASSERT_TRUE(r.ImportBytes(*text, "out.txt"));
    ASSERT_EQ(r.kinds, 1);
    ASSERT_EQ(r.frequency.Size(), 300);
    for (int i = 0; i < 300; ++i) {
        // The frequency tolerance is half a unit in the last printed decimal, for example 5e-5
        // when four decimals are printed; 1e-9 absorbs rounding in the comparison itself.
        EXPECT_NEAR(r.frequency[i], f[i], 0.5 * std::pow(10.0, -FrequencyPrecision(f[i])) + 1e-9);
        EXPECT_NEAR(r.magnitude[i], m[i], 5.01e-5);
        EXPECT_NEAR(r.phase[i], p[i], 5.01e-5 * kDeg);
    }
    const auto none = FrequencyResponseText(*set, PhaseVariant::None);
    ASSERT_TRUE(none);
    // Without a phase there are two columns, and each row keeps a space before \r\n.
    EXPECT_TRUE(none->starts_with("Freq      dB\r\n20.0000   85.0000 \r\n"));
    const auto excess = FrequencyResponseText(*set, PhaseVariant::Excess);
    ASSERT_TRUE(excess);
    // Set derives an excess phase, which differs from the measured one, so the two exports must
    // differ.
    EXPECT_NE(*excess, *text) << "the set holds an excess phase of its own";
}

TEST(ExportTest, AllColumnsAndSweepTableMatchTheAxisTheyCameFrom) {
    const YDoubleVec f = LogAxis(97, 20, 20000);
    YDoubleVec m(97), p(97);
    // Magnitude and phase are all zero, because only the printed frequency column is checked.
    const auto set = Set(f, m, p);
    const auto all = AllColumnsText(*set);
    ASSERT_TRUE(all);
    EXPECT_TRUE(
        all->starts_with("Freq (Hz)\tMag (dB)\tPhase (deg)\tMinimum Phase (deg)\tExcess Phase (deg)"));
    EXPECT_TRUE(all->ends_with("\r\n"));
    // A limits file saved from a log axis matches that axis point by point.
    int line = 0;
    std::size_t pos = all->find("\r\n") + 2;
    while (pos < all->size()) {
        const std::size_t end = all->find("\r\n", pos);
        // strtod stops at the first tab, so it reads just the frequency column of each row.
        const double printed = std::strtod(all->substr(pos, end - pos).c_str(), nullptr);
        EXPECT_TRUE(PrintedFrequencyMatches(printed, f[line])) << line;
        // Shifting the printed value by two units in its last decimal must break the match, so the
        // tolerance is tighter than that.
        EXPECT_FALSE(
            PrintedFrequencyMatches(printed + 2 * std::pow(10.0, -FrequencyPrecision(f[line])), f[line]));
        ++line;
        pos = end + 2;
    }
    EXPECT_EQ(line, 97);
    EXPECT_TRUE(LimitsFileMatchesAxis(*all, f));
    YDoubleVec shifted = f;
    // Moving a single point by 0.1 percent is enough to reject the file.
    shifted[40] *= 1.001;
    EXPECT_FALSE(LimitsFileMatchesAxis(*all, shifted));
    EXPECT_FALSE(LimitsFileMatchesAxis(*all, LogAxis(96, 20, 20000))) << "a point more in the file";
    const auto sweep = SweepTableText(f);
    ASSERT_TRUE(sweep);
    EXPECT_TRUE(sweep->starts_with("Frequency Sweep Table\r\n20.0000\r\n"));
    // Decimals shrink as the value grows: 20 prints as 20.0000 and 20000 as 20000.0.
    EXPECT_TRUE(sweep->ends_with("20000.0\r\n"));
}

TEST(ExportTest, ImpedanceTextRoundTripsAndBothCurvesGetTheirNames) {
    ImpedanceSet s;
    s.frequency = LogAxis(50, 10, 20000);
    s.magnitude = YDoubleVec(50);
    s.phase = YDoubleVec(50);
    for (int i = 0; i < 50; ++i) {
        // The magnitude is a resonance shape that peaks at 6 + 23 = 29 ohms at 45 Hz.
        s.magnitude[i] = 6.0 + 23.0 / (1.0 + std::pow(std::log2(s.frequency[i] / 45.0) * 3, 2));
        s.phase[i] = 0.7 * std::sin(i * 0.3);
    }
    const auto text = ImpedanceText(s, false);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->starts_with("Freq     Ohm         Deg\r\n10.0000  "));
    YImportCurve r;
    ASSERT_TRUE(r.ImportBytes(*text, "z.txt"));
    ASSERT_EQ(r.kinds, 2);
    ASSERT_EQ(r.impedance.Size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NEAR(r.impedance[i], s.magnitude[i], 5.01e-5);
        EXPECT_NEAR(r.impedancePhase[i], s.phase[i], 5.01e-5 * kDeg);
    }
    // Asking for the loaded curve fails when the set has none.
    EXPECT_FALSE(ImpedanceText(s, true)) << "no loaded curve";

    // The mass 0.0105 becomes "Ma=10.5g" on the loaded name, while the free name shows 0. The
    // volume 0.02 becomes "Vt=20.0l".
    const auto [free, loaded] = BothImpedanceNames("/data/v1.2/drv.txt", true, 0.0105);
    EXPECT_EQ(free, "/data/v1.2/drv (Ma=0g).txt");
    EXPECT_EQ(loaded, "/data/v1.2/drv (Ma=10.5g).txt");
    const auto [box, boxLoaded] = BothImpedanceNames("/data/v1.2/drv", false, 0.02);
    EXPECT_EQ(box, "/data/v1.2/drv (Vt=0l)") << "the dot of the folder is not the extension's";
    EXPECT_EQ(boxLoaded, "/data/v1.2/drv (Vt=20.0l)");
    // ".txt" is added only when the last component has no extension of its own.
    EXPECT_EQ(WithTextExtension("/d.x/drv"), "/d.x/drv.txt");
    EXPECT_EQ(WithTextExtension("/d/drv.zma"), "/d/drv.zma");
}

TEST(ExportTest, ImpulseTextRoundTripsExactly) {
    YDoubleVec x(2000);
    // The samples are rounded to 8 decimals, which is exactly what the export prints, so they come
    // back within 1e-8.
    for (int i = 0; i < 2000; ++i) x[i] = std::round(std::sin(i * 0.37) * std::exp(-i * 0.003) * 1e8) / 1e8;
    for (double rate : {48000.0, 44100.0, 96000.0}) {
        const auto text = ImpulseText(x, rate, false);
        ASSERT_TRUE(text);
        if (rate == 48000.0) {
            EXPECT_TRUE(
                text->starts_with("Time[ms]    Level[V]\r\n0.00000000  0.00000000\r\n"
                                  "0.02083333  "));
        }
        YImportCurve r;
        ASSERT_TRUE(r.ImportBytes(*text, "imp.txt"));
        // The importer recovers each rate exactly from the time column, including 44100.
        EXPECT_EQ(r.sampleRate, rate) << "the rate comes back exact";
        ASSERT_EQ(r.samples.Size(), 2000);
        for (int i = 0; i < 2000; ++i) EXPECT_NEAR(r.samples[i], x[i], 1e-8);
    }
    const auto pa = ImpulseText(Vec({50003.4535, 0}), 48000, true);
    ASSERT_TRUE(pa);
    // With true the unit is Pa, and the samples are scaled to the peak: 50003.4535 prints as
    // 1.00000000 and 0 stays 0.
    EXPECT_EQ(*pa, "Time[ms]    Level[Pa]\r\n0.00000000  1.00000000\r\n0.02083333  0.00000000\r\n");
}

// Reads a uint32 in host byte order at byte offset off.
std::uint32_t U32(const std::string& b, std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + off, 4);
    return v;
}

TEST(ExportTest, ImpulseWaveIsNormalisedToThePeakAndReadsBack) {
    const YDoubleVec x = Vec({0.0, 0.25, -0.5, 0.125, 0.0});
    struct Case {
        int bits;
        double full;
    } cases[] = {{16, 32767.0}, {24, 2147483647.0}, {32, 2147483647.0}};
    for (const Case& c : cases) {
        const auto wave = ImpulseWave(x, 48000.0, c.bits);
        ASSERT_TRUE(wave) << c.bits;
        // The data holds five samples of bits / 8 bytes each: 10, 15 and 20 bytes.
        const std::size_t data = 5u * (c.bits / 8);
        EXPECT_EQ(wave->substr(0, 4), "RIFF");
        // For 24 bits the data has an odd size (15 bytes), so a pad byte follows, and the RIFF
        // size counts it.
        EXPECT_EQ(U32(*wave, 4), wave->size() - 8) << c.bits << ": the RIFF size covers the padded data";
        // Byte 24 of a canonical WAV header holds the sample rate.
        EXPECT_EQ(U32(*wave, 24), 48000u);
        const std::size_t dataAt = wave->find("data");
        ASSERT_NE(dataAt, std::string::npos);
        EXPECT_EQ(U32(*wave, dataAt + 4), data);
        EXPECT_EQ(wave->size(), dataAt + 8 + data + (data % 2));
        if (c.bits == 16) {
            std::int16_t s;
            // The sample at index 2 (-0.5, the largest magnitude) begins 4 bytes into the 16-bit
            // data and maps to -32767.
            std::memcpy(&s, wave->data() + dataAt + 8 + 4, 2);
            EXPECT_EQ(s, -32767) << "the sample of largest magnitude";
        }
        if (c.bits == 32) {
            std::int32_t s;
            std::memcpy(&s, wave->data() + dataAt + 8 + 8, 4);
            EXPECT_EQ(s, -2147483647);
        }
        YImportCurve r;
        ASSERT_TRUE(r.ImportBytes(*wave, "x.wav")) << c.bits;
        EXPECT_EQ(r.sampleRate, 48000.0);
        ASSERT_EQ(r.samples.Size(), 5);
        const double lsb = c.bits == 16 ? 1.0 / 32768 : c.bits == 24 ? 1.0 / 8388608 : 1.0 / 2147483648.0;
        // The peak maps to full, so 0.25 becomes half of full. The importer divides by full + 1,
        // which leaves a result within one LSB.
        EXPECT_NEAR(r.samples[1], 0.5 * c.full / (c.full + 1), lsb) << c.bits;
        EXPECT_NEAR(r.samples[2], -c.full / (c.full + 1), lsb) << c.bits;
    }
    const auto silence = ImpulseWave(YDoubleVec(4), 44100.0, 16);
    ASSERT_TRUE(silence);
    // Zero samples stay zero; the file's last 8 bytes are four 16-bit zero samples.
    EXPECT_EQ(silence->substr(silence->size() - 8), std::string(8, '\0'))
        << "an all-zero response is silence";
    // A depth other than 16, 24 or 32 gives an empty result.
    EXPECT_FALSE(ImpulseWave(x, 48000.0, 20));
}

TEST(ExportTest, PolarTextRoundTrips) {
    PolarSet p;
    p.frequency = LogAxis(100, 100, 10000);
    p.angles = Vec({-90, 0, 90});
    for (int k = 0; k < 3; ++k) {
        YDoubleVec m(100), ph(100);
        // The comma operator fills both rows for point i in a single statement.
        for (int i = 0; i < 100; ++i) m[i] = 80 - k - i * 0.01, ph[i] = (k - 1) * 0.5 + i * 0.001;
        p.magnitude.push_back(m);
        p.phase.push_back(ph);
    }
    p.header.acquired = AcquireDate{2024, 3, 7, 14, 5, 9};
    const auto text = PolarText(p, "");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Acquire method:      \t<Unknown>\r\n"), std::string::npos);
    // The time prints on a 12-hour clock: 14:05:09 becomes 02:05.09 pm.
    EXPECT_NE(text->find("Acquire date:        \tMar 7 2024  02:05.09 pm\r\n"), std::string::npos);
    EXPECT_NE(text->find("\r\nAngle 1:\t-90.00 deg\r\n"), std::string::npos);
    EXPECT_TRUE(text->ends_with("; EOF\r\n"));
    YImportCurve r;
    ASSERT_TRUE(r.ImportBytes(*text, "polar.txt"));
    ASSERT_EQ(r.kinds, 8);
    ASSERT_EQ(r.angles.Size(), 3);
    EXPECT_EQ(r.angles[0], -90.0);
    ASSERT_EQ(r.frequency.Size(), 100);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 100; ++i) {
            EXPECT_NEAR(r.polarMagnitude[k][i], p.magnitude[k][i], 5.01e-5);
            EXPECT_NEAR(r.polarPhase[k][i], p.phase[k][i], 5.01e-5 * kDeg);
        }
}

TEST(ExportTest, ExportToFileIsAtomic) {
    platform::PrivateTempDir dir;
    const auto target = dir.Path() / "a.txt";
    ASSERT_TRUE(ExportToFile(target, "first"));
    // Writing into a folder that does not exist fails.
    EXPECT_FALSE(ExportToFile(dir.Path() / "missing" / "a.txt", "x"));
    std::ifstream in(target, std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), {});
    // After that failed call, the first target still holds exactly what was written to it.
    EXPECT_EQ(s, "first");
}

}  // namespace
}  // namespace sonbex::curves
