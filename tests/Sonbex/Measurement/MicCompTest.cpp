// The microphone compensation and the microphone files.

#include "Sonbex/Measurement/MicFiles.h"
#include "Sonbex/Measurement/MicrophoneFiles.h"
#include "Sonbex/Measurement/YMicComp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace sonbex::measurement;
namespace fs = std::filesystem;

namespace {

// Tables are written in degrees for readability; dividing by 180/π stores the phase in radians.
MicResponse Table(std::vector<double> f, std::vector<double> db, std::vector<double> deg) {
    MicResponse r;
    r.frequency = std::move(f);
    r.magnitude = std::move(db);
    for (double d : deg) r.phase.push_back(d / 57.29577951308232);
    return r;
}

// The cases show interpolation that is linear in hertz, not in log frequency: 150 Hz lies halfway
// between 100 and 200 Hz and gets exactly 1 dB and 5 degrees.
TEST(MicComp, InterpolatesInsideTheFileAndHoldsOutside) {
    // Points at 100, 200, 400, 800 Hz with 0, 2, 4, 10 dB and 0, 10, 20, 40 degrees.
    const MicResponse r = Table({100, 200, 400, 800}, {0, 2, 4, 10}, {0, 10, 20, 40});
    struct Case {
        double f, db, deg;
    } cases[] = {
        {50, 0, 0},                          // below the file: the first point
        {100, 0, 0},                         // on the first point
        {150, 1, 5},                         // first interval
        {300, 3, 15},                        // middle interval
        {400, 4, 20},                        // on a point
        {600, 7, 30},                        // the last interval is interpolated too
        {799, 9.985, 39.95}, {800, 10, 40},  // the last point
        {5000, 10, 40},                      // above the file: the last point
    };
    for (const Case& c : cases) {
        double mag = 0, phase = 0;
        // A one-point curve starting at 0 dB and 0 rad is used, so whatever Apply leaves is the
        // correction alone.
        YMicComp::Apply(r, std::span(&c.f, 1), std::span(&mag, 1), std::span(&phase, 1));
        // The compensation subtracts the microphone's response, so a table value of +db comes out
        // as -db.
        EXPECT_NEAR(mag, -c.db, 1e-9) << c.f << " Hz";
        EXPECT_NEAR(phase * 57.29577951308232, -c.deg, 1e-9) << c.f << " Hz";
    }
}

// With only three points the curve passes through unchanged, even at a frequency inside the table.
TEST(MicComp, FewerThanFourPointsLeaveTheCurve) {
    const MicResponse r = Table({100, 200, 400}, {1, 2, 3}, {1, 2, 3});
    std::vector<double> f{100, 300}, mag{5, 6}, phase{0.1, 0.2};
    YMicComp::Apply(r, f, mag, phase);
    EXPECT_EQ(mag, (std::vector<double>{5, 6}));
    EXPECT_EQ(phase, (std::vector<double>{0.1, 0.2}));
}

class MicFilesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the X's in place, so the template must be a writable array and not a
        // string literal.
        char name[] = "/tmp/micfiles-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path Write(const std::string& name, const std::string& text) {
        // The temporary stream is flushed and closed at the end of the statement, before the path
        // is returned for reading.
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(MicFilesTest, DatFileIsWrittenAndReadBackWithItsSensitivity) {
    MicResponse r = Table({20, 99.99, 1000, 12345.678}, {-3.14159, 0, 0.5, 1.25}, {12.345, 0, -1, 2});
    r.sensitivity = 0.02;
    const std::string text = FormatMicDat(r);
    // Frequencies are written with six significant digits, magnitudes with three decimals and
    // phases in degrees with two, on CRLF lines; 0.02 V/Pa appears as 20.00 mV/Pa.
    EXPECT_EQ(text,
              "\" Mic correction data: Ref Sensitivity = 20.00 MV/PA \"\r\n"
              "20.0000  -3.142  12.35\r\n"
              "99.9900  0.000  0.00\r\n"
              "1000.00  0.500  -1.00\r\n"
              "12345.7  1.250  2.00\r\n");
    ASSERT_TRUE(WriteMicDat(dir / "new.dat", r));
    YMicComp comp;
    // The caller's 0.005 V/Pa is passed but loses to the sensitivity in the file's header.
    ASSERT_TRUE(comp.Load((dir / "new.dat").string(), 0.005));
    const auto s = comp.Snapshot();
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(s->sensitivity, 0.02);  // the file's own, not the caller's
    ASSERT_EQ(s->frequency.size(), 4u);
    // The phase comes back as the rounded 12.35 degrees that was written, not the 12.345 that went
    // in.
    EXPECT_NEAR(s->phaseDeg[0], 12.35, 1e-9);
    // The same file (any case) and sensitivity again is nothing to do.
    fs::remove(dir / "new.dat");
    // The file is gone, so success here shows that a matching path, compared regardless of case,
    // and a matching sensitivity skip the read and keep the same snapshot.
    EXPECT_TRUE(comp.Load((dir / "NEW.DAT").string(), 0.005));
    EXPECT_EQ(comp.Snapshot(), s);
    // An empty path turns the compensation off.
    EXPECT_TRUE(comp.Load("", 0));
    EXPECT_FALSE(comp.Snapshot());
}

TEST_F(MicFilesTest, TextTablesAreReadAsUntrustedInput) {
    MicResponse r;
    // Comments, a sensitivity in V/Pa, commas, a missing phase, a point of no
    // frequency, points out of order and a repeat.
    ASSERT_TRUE(
        ParseMicText("* my mic\nSensitivity: 0.0125 V/Pa\n1000, 0.5, 3\n0 9 9\n-5 1 1\n100\t-1\n"
                     "100 7 7\n20000;2;-4\n",
                     r));
    // The 0 and -5 Hz points are dropped, the points are sorted by frequency, and of the two at
    // 100 Hz the first one is kept.
    EXPECT_EQ(r.frequency, (std::vector<double>{100, 1000, 20000}));
    // The tab-separated line has no phase but still gives its -1 dB, and the semicolons are
    // accepted as separators.
    EXPECT_EQ(r.magnitude, (std::vector<double>{-1, 0.5, 2}));
    EXPECT_DOUBLE_EQ(r.sensitivity, 0.0125);
    EXPECT_NEAR(r.phaseDeg[2], -4, 1e-12);
    EXPECT_FALSE(ParseMicText("no numbers here\n", r));
    EXPECT_FALSE(ParseMicText("", r));
    MicResponse nothing;
    EXPECT_FALSE(ReadMicFile(dir / "missing.dat", nothing));
}

TEST(MicFiles, RequiredSampleRate) {
    // 44100 Hz reaches only 22004 Hz, below its 22050 Hz Nyquist frequency, which is why a 22050
    // Hz table needs 44192 Hz.
    EXPECT_EQ(HighestMeasuredFrequency(44100), 22004);
    EXPECT_EQ(RequiredSampleRate(22050), 44192);
    EXPECT_EQ(RequiredSampleRate(20000), 40084);
}

}  // namespace

namespace {

TEST_F(MicFilesTest, TheMicrophonePageListsTheReadableFiles) {
    Write("b.MIC", "100 1\n1000 0\n");
    Write("a.dat", "\" Mic correction data: Ref Sensitivity = 12.50 MV/PA \"\r\n20.0000  0.000  0.00\r\n");
    Write("notes.txt", "100 1\n");
    Write("broken.cal", "nothing here\n");
    YMicComp comp;
    MicrophoneFiles files(dir, comp);
    const auto list = files.List();
    // notes.txt and broken.cal are left out, and the list is sorted by name.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "a.dat");
    ASSERT_TRUE(list[0].sensitivity);
    // The .dat header's 12.50 mV/Pa becomes 0.0125 V/Pa; the headerless .MIC file has no
    // sensitivity.
    EXPECT_DOUBLE_EQ(*list[0].sensitivity, 0.0125);
    EXPECT_EQ(list[1].name, "b.MIC");
    EXPECT_FALSE(list[1].sensitivity);
    EXPECT_TRUE(files.LoadCompensation("b.MIC"));
    ASSERT_TRUE(comp.Snapshot());
    EXPECT_EQ(comp.Snapshot()->frequency.size(), 2u);
    // A failed load clears the compensation that was loaded before it, rather than keeping it.
    EXPECT_FALSE(files.LoadCompensation("missing.dat"));
    EXPECT_FALSE(comp.Snapshot());
}

}  // namespace
