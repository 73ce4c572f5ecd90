// calc: the curve calculators run as a user runs them, over the native
// curve fixtures; results are read back through `curve convert` tables.

#include "CliRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The name is appended unchanged, so a caller can add a suffix such as ":1" and the verb receives
// it as part of the path argument.
std::string Data(const std::string& name) { return std::string(SONBEX_TEST_DATA) + "/Curves/" + name; }

// One folder per process, so two runs of the test binary at once do not share outputs;
// create_directories does not fail when the folder exists, so every test may call this. Nothing
// here removes it.
fs::path TempDir() {
    const fs::path d = fs::temp_directory_path() / ("sonbex-calcverb-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// The rows of a curve file's text table (frequency, magnitude, phase, ...).
std::vector<std::vector<double>> Table(const fs::path& file) {
    // "-o -" makes the table come back in the run's output, which is parsed below instead of a
    // file.
    const CliRun run = RunCli("curve convert " + file.string() + " -o -");
    EXPECT_EQ(run.status, 0) << run.out;
    std::vector<std::vector<double>> rows;
    std::istringstream in(run.out);
    std::string line;
    std::getline(in, line);  // the header
    // Reading stops at the first blank line, so anything after one is not in the result; a row
    // holds as many numbers as its line parses, and the tests index columns 0 to 2.
    while (std::getline(in, line) && !line.empty()) {
        std::istringstream cells(line);
        std::vector<double> row;
        double v;
        while (cells >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Adding a curve to itself doubles its amplitude, 20·log10(2) ≈ 6.0206 dB up, with the phase kept:
// a row at 85 dB must read 91.0206. Dividing it by itself gives 0 dB and 0° on every row.
TEST(CalcVerb, TwoCurveArithmeticTable) {
    const fs::path dir = TempDir();
    const auto input = Table(Data("mag_phase_only.sxf"));
    // The fixture has five rows; the per-row comparisons below rely on both tables having the same
    // count.
    ASSERT_EQ(input.size(), 5u);
    struct Case {
        const char* verb;
        double level;  // added to the input's level; NAN: 0 dB
        bool samePhase;
    };
    // NAN marks the case whose expected level is 0 dB rather than an offset from the input.
    const Case cases[] = {{"add", 6.0206, true}, {"div", NAN, false}};
    for (const Case& c : cases) {
        const fs::path out = dir / (std::string(c.verb) + ".sxf");
        // The same file twice, the second with ":1", so the verb gets two operands.
        const CliRun run = RunCli(std::string("calc ") + c.verb + " " + Data("mag_phase_only.sxf") + " " +
                                  Data("mag_phase_only.sxf:1") + " -o " + out.string());
        ASSERT_EQ(run.status, 0) << run.out;
        const auto rows = Table(out);
        ASSERT_EQ(rows.size(), input.size()) << c.verb;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_NEAR(rows[i][0], input[i][0], 1e-6) << c.verb;
            // For "add", a row at 86 dB must be 92.0206 ± 1e-4; for "div", 0 ± 1e-4.
            EXPECT_NEAR(rows[i][1], std::isnan(c.level) ? 0.0 : input[i][1] + c.level, 1e-4) << c.verb;
            EXPECT_NEAR(rows[i][2], c.samePhase ? input[i][2] : 0.0, 1e-6) << c.verb;
        }
    }
}

// Tables other programs write are read through the importer: the sum of
// an FRD file with itself is 6.02 dB up with the same phase.
TEST(CalcVerb, ImportedTablesAreCalculatedLikeNativeFiles) {
    const fs::path dir = TempDir();
    const fs::path frd = dir / "tweeter.frd";
    // A "*" line, then rows of frequency, dB and phase.
    std::ofstream(frd) << "* tweeter\n1000 85 0\n2000 86 -10\n4000 87 -20\n8000 84 -35\n";
    const fs::path out = dir / "sum.sxf";
    const CliRun run = RunCli("calc add " + frd.string() + " " + frd.string() + " -o " + out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    const auto rows = Table(out);
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        // Only frequencies inside the FRD's own 1 to 8 kHz range are checked.
        if (row[0] < 1000 || row[0] > 8000) continue;
        // The expected level follows the table linearly per octave: +1 dB from 1 to 2 kHz, +1 dB
        // from 2 to 4 kHz, −3 dB from 4 to 8 kHz. At 1414 Hz, log2(1.414) ≈ 0.5 gives 85.5 dB, so
        // the sum must read 91.52 ± 0.05.
        const double level = row[0] <= 2000   ? 85 + std::log2(row[0] / 1000)
                             : row[0] <= 4000 ? 86 + std::log2(row[0] / 2000)
                                              : 87 - 3 * std::log2(row[0] / 4000);
        EXPECT_NEAR(row[1], level + 6.0206, 0.05) << row[0];
    }
    const fs::path junk = dir / "junk.txt";
    std::ofstream(junk) << "no numbers here\n";
    // The file that no filter reads comes first, and the message must name it.
    const CliRun bad = RunCli("calc add " + junk.string() + " " + frd.string() + " -o " + out.string());
    EXPECT_EQ(bad.status, 1) << bad.out;
    EXPECT_NE(bad.out.find("junk.txt: Found no matching import filter"), std::string::npos) << bad.out;
}

// Each case must end with status 1 and its message in the output. The shared output path must
// never be written, because every refusal comes before any saving.
TEST(CalcVerb, WrongInputsFailWithTheReason) {
    const fs::path out = TempDir() / "x.sxf";
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"calc add " + Data("mag_phase_only.sxf") + " -o " + out.string(),
         "You must select 2 different curves"},
        {"calc add " + Data("tiny_v3.sxf:3") + " " + Data("tiny_v3.sxf") + " -o " + out.string(),
         "holds 2 set"},
        {"calc avg " + Data("impulse.sxp") + " " + Data("tiny_v3.sxf") + " -o " + out.string(),
         "not a frequency curve file"},
        {"calc invert " + Data("mag_phase_only.sxf") + " --centre 5 -o " + out.string(),
         "The frequency is out of range ! The range is 100.0 to 1600.0 Hz"},
        {"calc tail " + Data("mag_phase_only.sxf") +
             " --new-start 0 --low-crossover 100 --new-stop 2000 --high-crossover 1600 -o " + out.string(),
         "Failed to extra polate ! Check the settings..."},
        {"calc merge -s " + Data("mag_phase_only.sxf") + ",near=100 -s " + Data("tiny_v3.sxf:1") +
             ",far=2 -o " + out.string(),
         "You must enter the splice frequency"},
        {"calc pir-extend " + Data("impulse.sxp") + " --length 0 -o " + (TempDir() / "p.sxp").string(),
         "The length must be a positive value !"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, 1) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    }
    EXPECT_FALSE(fs::exists(out));
}

// The curve must begin exactly at the new start and end at the new stop. Column 1 (the magnitude)
// must never fall below the 3 Ω floor, allowing 1e-5 for rounding.
TEST(CalcVerb, TailOfAnImpedanceFileEndsOnTheNewFrequencies) {
    const fs::path out = TempDir() / "tail.sxz";
    const CliRun run = RunCli("calc tail " + Data("imp_free.sxz") +
                              " --new-start 5 --low-crossover 20 --new-stop 30000 --high-crossover 15000 "
                              "--min-impedance 3 -o " +
                              out.string());
    ASSERT_EQ(run.status, 0) << run.out;
    const auto rows = Table(out);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_NEAR(rows.front()[0], 5.0, 1e-6);
    EXPECT_NEAR(rows.back()[0], 30000.0, 1e-3);
    for (const auto& r : rows) EXPECT_GE(r[1], 3.0 - 1e-5);
}

// With no curve given, the window report comes back as JSON. The two expected values are
// reciprocals: 1 / 3.6037 ms ≈ 277.49 Hz.
TEST(CalcVerb, TimeWindowAndPirExtend) {
    const CliRun window = RunCli("calc window --json");
    ASSERT_EQ(window.status, 0) << window.out;
    const auto j = nlohmann::json::parse(window.out);
    EXPECT_NEAR(j["timeWindowMs"].get<double>(), 3.6037, 5e-5);
    EXPECT_NEAR(j["startFrequency"].get<double>(), 277.49, 5e-3);

    const fs::path out = TempDir() / "long.sxp";
    const CliRun extend =
        RunCli("calc pir-extend " + Data("impulse.sxp") + " --length 100 -o " + out.string());
    ASSERT_EQ(extend.status, 0) << extend.out;
    const CliRun info = RunCli("curve info --json " + out.string());
    ASSERT_EQ(info.status, 0) << info.out;
    const auto ji = nlohmann::json::parse(info.out);
    const double rate = ji["sets"][0]["settings"]["sampleRate"].get<double>();
    // The length is in milliseconds: 100 ms at a 48000 Hz rate gives lround(0.1 × 48000) = 4800
    // points. The rate is read back from the file rather than assumed.
    EXPECT_EQ(ji["sets"][0]["points"].get<int>(), static_cast<int>(std::lround(0.1 * rate)));
}

}  // namespace
