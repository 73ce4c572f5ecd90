// The importer: the text cases other programs and people write, the
// classification, the binary and older formats (fixtures written by
// tests/data/Curves/import/make_import_fixtures.py from the published
// layouts), and a corrupt-input table over every binary reader.

#include "Sonbex/Curves/FreqCurveList.h"
#include "Sonbex/Curves/ImportRouting.h"
#include "Sonbex/Curves/ImportText.h"
#include "Sonbex/Curves/YImportCurve.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

namespace sonbex::curves {
namespace {

// The importer's phases are compared in radians, so degree expectations are multiplied by this.
constexpr double kDeg = std::numbers::pi / 180.0;

// Reads a file whole, in binary mode, from the SONBEX_TEST_DATA directory. A file that cannot be
// opened yields an empty string, which the corrupt-input test asserts against before use.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(SONBEX_TEST_DATA) + "/Curves/import/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Kinds 1 checks the magnitude and phase vectors, 2 the impedance ones, and 0 means ImportBytes
// must fail. Only the first point and the last frequency are compared.
struct TextCase {
    const char* name;
    const char* file;
    std::string text;
    int kinds;  // 0: the import fails
    int points;
    // p0Deg is in degrees and is converted to radians before comparing.
    double f0, m0, p0Deg;  // the first point
    double fLast;
};

TEST(ImportTextTest, TableOfTextCases) {
    // The file name's extension decides how a header-less file is classified, as the .zma, .txt
    // and .xyz cases show. The "Hz V deg" header turns volts into dB as 20·log10(V): 1 V gives 0
    // dB, and 10 V would give 20 dB.
    const TextCase cases[] = {
        {"decimal commas, blank-separated", "a.frd", "1000,5 85,2 12\n2000 86 13\n3000 87 14\n", 1, 3, 1000.5,
         85.2, 12, 3000},
        {"points with comma separators", "a.frd", "1000.5,85.2,12\n2000.0,86.0,13\n3000.0,87.0,14\n", 1, 3,
         1000.5, 85.2, 12, 3000},
        {"tabs and CR LF", "a.frd", "20\t80\t-10\r\n40\t81\t-20\r\n80\t82\t-30\r\n", 1, 3, 20, 80, -10, 80},
        {"old Mac CR line ends", "a.frd", "20 80 -10\r40 81 -20\r80 82 -30\r", 1, 3, 20, 80, -10, 80},
        {"';' separators", "a.frd", "20;80;-10\n40;81;-20\n80;82;-30\n", 1, 3, 20, 80, -10, 80},
        {"comment lines in the middle", "a.frd",
         "* head\n20 80 -10\n* middle\n; note\n40 81 -20\n80 82 -30\n", 1, 3, 20, 80, -10, 80},
        {"descending input stored ascending", "a.frd", "80 82 -30\n40 81 -20\n20 80 -10\n", 1, 3, 20, 80, -10,
         80},
        {"repeated frequency kept once", "a.frd", "20 80 -10\n20 99 99\n40 81 -20\n80 82 -30\n", 1, 3, 20, 80,
         -10, 80},
        {"header line Freq dB Phase", "x.txt", "Freq dB Phase\n20 80 -10\n40 81 -20\n", 1, 2, 20, 80, -10,
         40},
        {"header Hz Ohm: impedance", "x.txt", "Hz Ohm\n20 8 10\n40 30 0\n80 9 -10\n", 2, 3, 20, 8, 10, 80},
        {"Hz V deg, 1 V is 0 dB", "x.txt", "Hz V deg\n100 1.0 5\n200 10.0 6\n", 1, 2, 100, 0, 5, 200},
        {"Hz dBV deg drops 0 Hz", "x.txt", "Hz dBV deg\n0 -3 0\n100 -6 5\n200 -7 6\n300 -8 7\n", 1, 3, 100,
         -6, 5, 300},
        {"separator line is not a 0 Hz point", "a.frd", "20 80 -10\n-----\n40 81 -20\n80 82 -30\n", 1, 3, 20,
         80, -10, 80},
        {"a two-line file is refused", "a.frd", "20 80 -10\n40 81 -20\n", 0, 0, 0, 0, 0, 0},
        {"one data point is refused", "x.txt", "Freq dB Phase\n20 80 -10\n* end\n", 0, 0, 0, 0, 0, 0},
        {"header-less ZMA is an impedance", "d.zma", "* c\n10 7.1 25\n45 29 0\n200 8 -30\n", 2, 3, 10, 7.1,
         25, 200},
        {"header-less TXT of ohms is an impedance", "d.txt", "10 +7.1 +25\n45 +29 0\n200 +8 -30\n", 2, 3, 10,
         7.1, 25, 200},
        {"header-less TXT of dB is a response", "d.txt", "10 85 -120\n45 88 150\n200 90 10\n", 1, 3, 10, 85,
         -120, 200},
        {"LEAP marker table", "x.txt",
         "* LEAP export\n* anything\n* Frequency Hz dB phase\n20 80 -10\n40 81 -20\n", 1, 2, 20, 80, -10, 40},
        {"LMS impedance marker", "x.txt", "* LMS\n*\n* Hz Ohm deg\n20 8 10\n40 9 11\n", 2, 2, 20, 8, 10, 40},
        {"CSV with a text header", "m.csv",
         "Frequency (Hz),SPL (dB),Phase (deg)\r\n20.0,80.5,-10.0\r\n40.0,81.0,-20.0\r\n", 1, 2, 20, 80.5, -10,
         40},
        {"unknown extension without a header", "x.xyz", "20 80 -10\n40 81 -20\n80 82 -30\n", 0, 0, 0, 0, 0,
         0},
        {"a line of 4000 characters", "a.frd",
         "20 80 -10" + std::string(3990, ' ') + "\n40 81 -20\n80 82 -30\n", 1, 3, 20, 80, -10, 80},
        {"UTF-8 byte-order mark", "x.txt",
         "\xEF\xBB\xBF"
         "Freq dB Phase\n20 80 -10\n40 81 -20\n",
         1, 2, 20, 80, -10, 40},
    };
    for (const TextCase& c : cases) {
        YImportCurve r;
        const bool ok = r.ImportBytes(c.text, c.file);
        EXPECT_EQ(ok, c.kinds != 0) << c.name;
        // A failed import must still report the file as text, not binary.
        if (!ok || c.kinds == 0) {
            EXPECT_FALSE(r.binary) << c.name << ": the failure names an ascii file";
            continue;
        }
        EXPECT_EQ(r.kinds, c.kinds) << c.name;
        ASSERT_EQ(r.frequency.Size(), c.points) << c.name;
        // Impedance results fill the impedance vectors and responses fill the magnitude ones, so
        // the pair to check is picked by kind.
        const YDoubleVec& m = c.kinds == 2 ? r.impedance : r.magnitude;
        const YDoubleVec& p = c.kinds == 2 ? r.impedancePhase : r.phase;
        EXPECT_DOUBLE_EQ(r.frequency[0], c.f0) << c.name;
        EXPECT_NEAR(m[0], c.m0, 1e-12) << c.name;
        EXPECT_NEAR(p[0], c.p0Deg * kDeg, 1e-12) << c.name;
        EXPECT_DOUBLE_EQ(r.frequency[c.points - 1], c.fLast) << c.name;
    }
}

TEST(ImportTextTest, NumbersAreReadInTheCLocaleWhateverTheUserLocale) {
    // Passing nullptr only queries the locale. The name is copied because a later setlocale call
    // may overwrite the string it returned.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    // Both locales use a decimal comma; with neither installed there is nothing to show.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    YImportCurve r;
    const bool ok = r.ImportBytes("20.5 80.25 -10\n40 81 -20\n80 82 -30\n", "a.frd");
    // The locale is restored before any ASSERT, so the return from a failed assertion cannot leave
    // the process in the changed locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(ok);
    // 20.5 and 80.25 are exact in binary, so exact equality shows the dot was read as the decimal
    // point.
    EXPECT_EQ(r.frequency[0], 20.5);
    EXPECT_EQ(r.magnitude[0], 80.25);
}

TEST(ImportTextTest, TwoColumnsGetTheMinimumPhaseThreeKeepTheirs) {
    YImportCurve two;
    std::string text;
    for (int i = 0; i < 200; ++i) {
        // 200 points spaced logarithmically from 20 Hz at i = 0 to 20 kHz at i = 199.
        const double f = 20.0 * std::pow(1000.0, i / 199.0);
        // This is the magnitude of a second-order Butterworth low-pass with its corner at 1 kHz.
        // It is −3.01 dB at 1 kHz and about −52 dB at 20 kHz, since 1/√(1 + 20⁴) ≈ 0.0025.
        const double db = 20.0 * std::log10(1.0 / std::sqrt(1.0 + std::pow(f / 1000.0, 4)));  // a low-pass
        text += std::to_string(f) + " " + std::to_string(db) + "\n";
    }
    ASSERT_TRUE(two.ImportBytes(text, "lp.frd"));
    // Two columns carry no phase; adding the curve to a list derives one.
    EXPECT_FALSE(two.hasPhase);
    FreqCurveList list;
    ASSERT_TRUE(list.AddCurve("lp", nullptr, two.FrequencyInput(), nullptr, true, false));
    const YCurve* phase = list[0].FindCurve(CurveKind::Phase, true);
    ASSERT_NE(phase, nullptr);
    // Well above the corner a second-order low-pass lags by far more than 90 degrees.
    EXPECT_LT(phase->values[199], -90.0 * kDeg);
    // Near 20 Hz, fifty times below the corner, the lag is small.
    EXPECT_GT(phase->values[0], -30.0 * kDeg);
    const YCurve* minPhase = list[0].FindCurve(CurveKind::MinPhase, true);
    ASSERT_NE(minPhase, nullptr);
    // The phase is expected to be the minimum phase exactly, as for any magnitude-only input.
    EXPECT_EQ(phase->values[100], minPhase->values[100]);

    YImportCurve three;
    ASSERT_TRUE(three.ImportBytes("20 80 -10\n40 81 -20\n80 82 -30\n", "a.frd"));
    // Three columns keep the file's own phase.
    EXPECT_TRUE(three.hasPhase);
}

TEST(ImportTextTest, MicrophoneFilesGiveTheirSensitivity) {
    YImportCurve corr;
    ASSERT_TRUE(corr.Import(std::string(SONBEX_TEST_DATA) + "/Curves/import/mic_correction.txt"));
    EXPECT_EQ(corr.kinds, 1);
    EXPECT_NEAR(corr.sensitivity, 0.0125, 1e-15);
    ASSERT_EQ(corr.frequency.Size(), 3);
    // The correction file's phase is also read in degrees: −10 becomes −10·π/180.
    EXPECT_NEAR(corr.phase[2], -10 * kDeg, 1e-15);

    YImportCurve mdf;
    ASSERT_TRUE(mdf.Import(std::string(SONBEX_TEST_DATA) + "/Curves/import/mic.mdf"));
    ASSERT_EQ(mdf.frequency.Size(), 3) << "the nine header lines are skipped, the first column ignored";
    EXPECT_EQ(mdf.frequency[1], 1000.0);
    EXPECT_NEAR(mdf.sensitivity, 2506.1092531475, 1e-8);
}

TEST(ImportTextTest, ImpulseTextRateComesFromTheWholeSpan) {
    // Times printed with eight decimals at 48 kHz: the first step alone gives 48000.01.
    std::string text = "Time[ms]    Level[V]\r\n";
    double t = 0;
    char line[64];
    // 1000 samples 1/48000 s apart, with times in ms; only sample 3 is non-zero.
    for (int i = 0; i < 1000; ++i, t += 1000.0 / 48000.0) {
        // Eight decimals turn the step 0.0208333… ms into 0.02083333. Yet 999 steps span 20.8125
        // ms exactly, and 999 / 20.8125 ms is 48000 Hz.
        std::snprintf(line, sizeof line, "%.8f  %.8f\r\n", t, i == 3 ? 1.0 : 0.0);
        text += line;
    }
    YImportCurve r;
    ASSERT_TRUE(r.ImportBytes(text, "imp.txt"));
    // Exact equality: the rate has to come from the whole span, not from one printed step.
    EXPECT_EQ(r.sampleRate, 48000.0);
    EXPECT_EQ(r.samples.Size(), 1000);
    EXPECT_EQ(r.samples[3], 1.0);

    YImportCurve same;
    // All times equal give a zero span and no rate, so the import fails.
    EXPECT_FALSE(same.ImportBytes("Time[ms] Level[V]\n0 1\n0 2\n0 3\n", "imp.txt")) << "equal times";
}

TEST(ImportTextTest, PolarTextKeepsTheSignOfAnAngle) {
    const std::string text =
        "Sonbex 3 Polar-Plot File v1.0\r\n\r\nNumber of angles:    \t2\r\nNumber of frequencys:\t2\r\n"
        "\r\nAngle 1:\t-90.00 deg\r\n\r\nFreq     dB          deg\r\n100  80  10\r\n200  81  20\r\n"
        "\r\nAngle 2:\t90.00 deg\r\n\r\nFreq     dB          deg\r\n100  70  30\r\n200  71  40\r\n; EOF\r\n";
    YImportCurve r;
    ASSERT_TRUE(r.ImportBytes(text, "p.txt"));
    EXPECT_EQ(r.kinds, 8);
    ASSERT_EQ(r.angles.Size(), 2);
    // The sign of −90 must survive parsing.
    EXPECT_EQ(r.angles[0], -90.0);
    EXPECT_EQ(r.angles[1], 90.0);
    // Indices are [angle][frequency]: angle 2 at 200 Hz is 71 dB, and its 100 Hz phase is 30
    // degrees.
    EXPECT_EQ(r.polarMagnitude[1][1], 71.0);
    EXPECT_NEAR(r.polarPhase[1][0], 30 * kDeg, 1e-15);

    // 100000 angles by 100000 frequencies would need far more lines than the few bytes present, so
    // the import is refused rather than sized to those counts.
    YImportCurve huge;
    EXPECT_FALSE(
        huge.ImportBytes("Sonbex 3 Polar-Plot File v1.0\nNumber of angles: 100000\n"
                         "Number of frequencys: 100000\nAngle 1: 0\n",
                         "p.txt"))
        << "counts the file cannot hold";
}

TEST(ImportBinaryTest, MlssaTimeAndFrequencyFiles) {
    YImportCurve t;
    ASSERT_TRUE(t.ImportBytes(Fixture("mlssa_time.tim"), "mlssa_time.tim"));
    EXPECT_EQ(t.kinds, 4);
    EXPECT_EQ(t.sampleRate, 48000.0) << "the float32 period snaps to the standard rate";
    ASSERT_EQ(t.samples.Size(), 8);
    EXPECT_EQ(t.samples[2], -0.5);

    // Host callback for the MLSSA frequency reader: it answers whether the curve is SPL and
    // records the name it was asked about.
    struct Answer : IImportHost {
        bool spl;
        std::string asked;
        explicit Answer(bool s) : spl(s) {}
        bool IsMlssaSplCurve(const std::string& name) override {
            asked = name;
            return spl;
        }
    };
    const double db[] = {13.9794000867, 6.0205999133, 0.0, -3.0102999566};
    const double ohm[] = {50.0, 20.0, 10.0, 7.0710678119};
    const double phase[] = {0.9272952180, 1.5707963268, 3.1415926536, -0.7853981634};
    // The same file is read twice, once answered as SPL (kind 1, magnitude and phase) and once as
    // impedance (kind 2, impedance and impedance phase).
    for (bool spl : {true, false}) {
        Answer host(spl);
        YImportCurve f;
        // The directory name contains a dot, yet only the bare file name reaches the host.
        ASSERT_TRUE(f.ImportBytes(Fixture("mlssa_freq.frq"), "/data/dir.v2/mlssa_freq.frq", &host));
        EXPECT_EQ(host.asked, "mlssa_freq.frq");
        EXPECT_EQ(f.kinds, spl ? 1 : 2);
        ASSERT_EQ(f.frequency.Size(), 4) << "bin 0 is dropped";
        for (int i = 0; i < 4; ++i) {
            // After bin 0 is dropped, the remaining bins fall at 100 Hz steps.
            EXPECT_NEAR(f.frequency[i], 100.0 * (i + 1), 1e-3);
            EXPECT_NEAR(spl ? f.magnitude[i] : f.impedance[i], spl ? db[i] : ohm[i], 1e-5);
            EXPECT_NEAR(spl ? f.phase[i] : f.impedancePhase[i], phase[i], 1e-6);
        }
    }
}

TEST(ImportBinaryTest, OlderMeasurementAndTimeWindowFiles) {
    YImportCurve thd;
    ASSERT_TRUE(thd.ImportBytes(Fixture("older_thd.ms"), "older_thd.ms"));
    EXPECT_EQ(thd.kinds, 1);
    ASSERT_TRUE(thd.hasThd);
    ASSERT_TRUE(thd.hasMinPhase);
    ASSERT_EQ(thd.frequency.Size(), 3);
    // 9.9503719 matches 100·0.1/√(1 + 0.1²): a harmonic 20 dB down has amplitude ratio 0.1.
    EXPECT_NEAR(thd.thd[0], 9.9503719021, 1e-6) << "one harmonic 20 dB down";
    EXPECT_NEAR(thd.thd[1], 9.9503719021, 1e-6);
    EXPECT_NEAR(thd.thd[2], 0.0, 1e-6);
    EXPECT_NEAR(thd.minPhase[1], -0.25, 1e-7);

    YImportCurve ms100;
    ASSERT_TRUE(ms100.ImportBytes(Fixture("older_ms100.ms"), "older_ms100.ms"));
    ASSERT_TRUE(ms100.hasThd);
    // The ms100 file gives no minimum phase.
    EXPECT_FALSE(ms100.hasMinPhase);
    ASSERT_EQ(ms100.frequency.Size(), 2);
    EXPECT_NEAR(ms100.thd[0], 9.9503719021, 1e-6) << "two harmonic levels, one 20 dB down";
    EXPECT_NEAR(ms100.thd[1], 9.9503719021, 1e-6);
    EXPECT_NEAR(ms100.phase[1], 0.1, 1e-7);

    YImportCurve imp;
    ASSERT_TRUE(imp.ImportBytes(Fixture("older_imp.ms"), "older_imp.ms"));
    EXPECT_EQ(imp.kinds, 2);
    ASSERT_EQ(imp.frequency.Size(), 3) << "the two extra values of each point are skipped";
    EXPECT_NEAR(imp.impedance[1], 29.0, 1e-6);
    EXPECT_NEAR(imp.frequency[2], 200.0, 1e-6);

    YImportCurve tw;
    ASSERT_TRUE(tw.ImportBytes(Fixture("older_window.tw"), "older_window.tw"));
    EXPECT_EQ(tw.kinds, 4);
    EXPECT_EQ(tw.sampleRate, 44100.0);
    ASSERT_EQ(tw.samples.Size(), 4);
    EXPECT_EQ(tw.samples[2], -0.25);

    YImportCurve raw;
    ASSERT_TRUE(raw.ImportBytes(Fixture("raw_pairs.bin"), "raw_pairs.bin"));
    ASSERT_EQ(raw.frequency.Size(), 3);
    EXPECT_EQ(raw.frequency[2], 80.0);
    EXPECT_EQ(raw.magnitude[1], 82.0);
    // Raw pairs hold two values per point, frequency and magnitude, so the result has no phase.
    EXPECT_FALSE(raw.hasPhase);
}

TEST(ImportBinaryTest, WavesOfEveryEncoding) {
    struct Case {
        const char* file;
        double rate;
        std::vector<double> samples;
    } cases[] = {
        {"pcm8.wav", 8000, {0, 0.5, -0.5, 0.25}},     {"pcm16_stereo.wav", 48000, {0, 0, 0, 0}},
        {"pcm24.wav", 44100, {0, 0.5, -0.5, 0.25}},   {"pcm32.wav", 96000, {0, 0.5, -0.5, 0.25}},
        {"float32.wav", 48000, {0, 0.5, -0.5, 0.25}}, {"float32_ext.wav", 48000, {0, 0.5, -0.5, 0.25}},
        {"float64.wav", 48000, {0, 0.5, -0.5, 0.25}},
    };
    // Each encoding and rate must give the same four samples exactly; the stereo case expects four
    // zeros.
    for (const Case& c : cases) {
        YImportCurve r;
        ASSERT_TRUE(r.ImportBytes(Fixture(c.file), c.file)) << c.file;
        EXPECT_EQ(r.kinds, 4) << c.file;
        EXPECT_EQ(r.sampleRate, c.rate) << c.file;
        ASSERT_EQ(r.samples.Size(), 4) << c.file;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.samples[i], c.samples[i]) << c.file << " sample " << i;
    }
}

TEST(ImportClassifyTest, BinaryFilesByMagicThenExtension) {
    struct Case {
        std::string bytes;
        const char* name;
        ImportReader reader;
    } cases[] = {
        {Fixture("mlssa_time.tim"), "x.bin", ImportReader::MlssaTime},
        {Fixture("mlssa_freq.frq"), "x.wav", ImportReader::MlssaFrequency},
        {std::string("@MS101") + std::string(10, '\0'), "x", ImportReader::OlderMeasurement},
        {std::string("@TW100") + std::string(10, '\0'), "x", ImportReader::OlderTimeWindow},
        {std::string("@SP100") + std::string(10, '\0'), "x", ImportReader::OlderDriver},
        {std::string("@SD100") + std::string(10, '\0'), "x", ImportReader::OlderDesign},
        {std::string("@SXSPLCV002") + std::string(5, '\0'), "x", ImportReader::NativeFrequency},
        {std::string("@SXZCURV002") + std::string(5, '\0'), "x", ImportReader::NativeImpedance},
        {std::string("@SXPIRCV001") + std::string(5, '\0'), "x", ImportReader::NativeImpulse},
        {std::string(16, '\0'), "dir.wav/take.WAV", ImportReader::Wave},
        {std::string(16, '\0'), "take.wav.bak", ImportReader::RawPairs},
    };
    // Content wins over the name: the MLSSA bytes saved under .bin and .wav names still pick the
    // MLSSA readers, and the @ magic strings need no extension. Content that is not recognised
    // falls back to the extension after the last dot, in any case, so take.WAV is a wave,
    // take.wav.bak is raw pairs, and the dir.wav directory does not count.
    for (const Case& c : cases) {
        const ImportClass k = ClassifyImport(c.bytes, c.name);
        EXPECT_TRUE(k.binary) << c.name;
        EXPECT_EQ(k.reader, c.reader) << c.name;
    }
}

TEST(ImportCorruptTest, EveryBinaryReaderFailsCleanlyOnDamagedInput) {
    struct Target {
        const char* file;
        std::vector<std::size_t> countOffsets;  // int32 counts to set out of range
    } targets[] = {
        {"mlssa_time.tim", {10}},          {"mlssa_freq.frq", {8}},       {"older_thd.ms", {6 + 548}},
        {"older_imp.ms", {6 + 548}},       {"older_ms100.ms", {6 + 548}}, {"older_window.tw", {6 + 572}},
        {"pcm16_stereo.wav", {4, 16, 40}}, {"pcm24.wav", {4, 16, 40}},    {"float32_ext.wav", {4, 16}},
    };
    for (const Target& t : targets) {
        const std::string good = Fixture(t.file);
        ASSERT_FALSE(good.empty()) << t.file;
        YImportCurve ok;
        ASSERT_TRUE(ok.ImportBytes(good, t.file)) << t.file;
        // Every truncation either fails or yields a usable result: never a crash or a short vector.
        for (std::size_t cut = 0; cut < good.size(); cut += std::max<std::size_t>(1, good.size() / 97)) {
            // Cuts step by a 97th of the file, at least one byte, so each file is tried at about
            // 97 lengths from empty upward. Any truncation that still imports must hold at least
            // two points or samples.
            YImportCurve r;
            if (r.ImportBytes(good.substr(0, cut), t.file)) {
                EXPECT_GE(r.frequency.Size() + r.samples.Size(), 2) << t.file << " cut at " << cut;
            }
        }
        // Each count is overwritten with −1, INT32_MAX and 2^30. If a reader accepts the damage,
        // it still may not report more points or samples than the file has bytes.
        for (std::size_t off : t.countOffsets)
            for (std::int32_t bad : {std::int32_t{-1}, std::int32_t{0x7FFFFFFF}, std::int32_t{0x40000000}}) {
                std::string b = good;
                std::memcpy(b.data() + off, &bad, 4);
                YImportCurve r;
                if (r.ImportBytes(b, t.file)) {
                    EXPECT_LE(static_cast<std::size_t>(r.samples.Size()) * 1, b.size())
                        << t.file << " @" << off;
                    EXPECT_LE(static_cast<std::size_t>(r.frequency.Size()) * 1, b.size())
                        << t.file << " @" << off;
                }
            }
    }
    // Periods and steps that cannot be.
    std::string t = Fixture("mlssa_time.tim");
    const float zero = 0.0f, negative = -1.0f;
    // Offset 6 holds the float32 sampling period, and a zero or negative period yields no rate.
    std::memcpy(t.data() + 6, &zero, 4);
    EXPECT_FALSE(YImportCurve().ImportBytes(t, "x.tim"));
    std::memcpy(t.data() + 6, &negative, 4);
    EXPECT_FALSE(YImportCurve().ImportBytes(t, "x.tim"));
    const float years = 5.3e13f;  // ms: a rate that rounds to 0
    std::memcpy(t.data() + 6, &years, 4);
    EXPECT_FALSE(YImportCurve().ImportBytes(t, "x.tim"));
    const float tiny = 1e-40f;  // a rate beyond any number
    std::memcpy(t.data() + 6, &tiny, 4);
    EXPECT_FALSE(YImportCurve().ImportBytes(t, "x.tim"));
    std::string raw = Fixture("raw_pairs.bin");
    const float falling = 10.0f;
    // Writing 10.0 at offset 20 makes the frequencies fall, which must be refused.
    std::memcpy(raw.data() + 20, &falling, 4);
    EXPECT_FALSE(YImportCurve().ImportBytes(raw, "x.bin")) << "a falling frequency";

    // Older driver (@SP100: a 512-byte driver block) and design files
    // (@SD100: the driver block, then a 248-byte design block): one byte
    // short of a block is refused; whole blocks are taken as they are, for
    // the driver database to check.
    const struct {
        const char* magic;
        std::size_t blocks;
        int kinds;
    } older[] = {{"@SP100", 512, import_kind::kDriver}, {"@SD100", 512 + 248, import_kind::kBoxDesign}};
    for (const auto& o : older) {
        // The magic followed by exactly the block bytes, all zero, must be accepted as the given
        // kind, with the 512-byte driver block kept.
        const std::string whole = std::string(o.magic) + std::string(o.blocks, '\0');
        YImportCurve r;
        ASSERT_TRUE(r.ImportBytes(whole, "x")) << o.magic;
        EXPECT_EQ(r.kinds, o.kinds) << o.magic;
        EXPECT_EQ(r.olderDriverBlock.size(), 512u) << o.magic;
        // One byte short of the blocks, and the magic on its own, are both refused.
        EXPECT_FALSE(YImportCurve().ImportBytes(whole.substr(0, whole.size() - 1), "x")) << o.magic;
        EXPECT_FALSE(YImportCurve().ImportBytes(o.magic, "x")) << o.magic;
    }
}

TEST(ImportRoutingTest, NativeAndForeignResultsGoToTheirDocuments) {
    YImportCurve xop;
    // A header line, then five columns per point. The expectations read impedance from columns two
    // and three (10 ohms at 400 Hz) and give kind 3, routed to both documents.
    ASSERT_TRUE(xop.ImportBytes("x\n100 8 10 85 -20\n200 9 20 86 -30\n400 10 30 87 -40\n", "drv.v1/b.xop"));
    EXPECT_EQ(xop.kinds, 3);
    CurveDocumentSink sink;
    // One result fills both a frequency and an impedance document.
    ASSERT_TRUE(RouteImport(xop, "drv.v1/b.xop", sink));
    ASSERT_TRUE(sink.frequency && sink.impedance);
    EXPECT_EQ(sink.frequency->frequency[0].Title(), "b")
        << "the title is the file name without its extension";
    EXPECT_EQ(sink.impedance->impedance.magnitude[2], 10.0);

    // Appending adds a second set with a unique title.
    CurveDocumentSink append(true);
    ASSERT_TRUE(RouteImport(xop, "b.xop", append));
    ASSERT_TRUE(RouteImport(xop, "b.xop", append));
    ASSERT_EQ(append.frequency->frequency.Size(), 2u);
    EXPECT_EQ(append.frequency->frequency[1].Title(), "b (1)");
}

}  // namespace
}  // namespace sonbex::curves
