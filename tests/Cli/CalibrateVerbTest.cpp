// `sonbex3-cli calibrate` on the simulated card, with the per-user folders of
// the test's own.

#include "CliRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh folder, and XDG_DATA_HOME and XDG_CONFIG_HOME point into it. They are set
// in this process's environment before the verb runs, so calibration files do not land in the
// user's own folders.
class CalibrateVerb : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array and
        // not a string literal.
        char name[] = "/tmp/cli-calibrate-XXXXXX";
        dir_ = mkdtemp(name);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing in TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

TEST_F(CalibrateVerb, LevelWithTheVoltmeterReadingsGiven) {
    // All three voltmeter readings are given on the command line, and stdin is /dev/null, so no
    // prompt can be answered by hand.
    const CliRun r = RunCli("calibrate level --device sim --volts 2,1,0.5 --json < /dev/null");
    ASSERT_EQ(r.status, 0) << r.out;
    // Parsing starts at the first '{' because text may come before the JSON. A parse failure
    // yields a discarded value, not an object, so the assertion prints the output.
    const auto j = nlohmann::json::parse(r.out.substr(r.out.find('{')), nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["outputVoltageReference"], 2.0);
    EXPECT_EQ(j["stepDb"], 0.0);  // the simulated mixer's linear law
    EXPECT_NEAR(j["inputGain"].get<double>(), 1.0, 0.01);
    EXPECT_TRUE(fs::is_regular_file(j["file"].get<std::string>()));
}

TEST_F(CalibrateVerb, RefusalsAndFailuresEndWithStatusOne) {
    // A three-row reference table for the mic case.
    std::ofstream(dir_ / "ref.txt") << "20 0 0\n1000 0 0\n22050 0 0\n";
    const struct {
        std::string args;
        const char* expected;
    } cases[] = {
        // Nobody confirms the loop-back cable (no --yes, nothing on stdin).
        {"calibrate linearity --device sim < /dev/null", "not calibrated"},
        // A wire in place of the jig: no usable impedance.
        {"calibrate impedance --device sim --method 1 --resistor 8 --series 100 --yes",
         "outside 0.8 ... 1.2"},
        {"calibrate mic --device sim --reference " + (dir_ / "ref.txt").string() + " --save " +
             (dir_ / "new.dat").string() + " --yes",
         "require a sample rate that is > 44192 Hz"},
        {"calibrate impedance --device sim --resistor 0 --method 1 --yes", "calibration resistor"},
    };
    for (const auto& c : cases) {
        const CliRun r = RunCli(c.args);
        EXPECT_EQ(r.status, 1) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.args << "\n" << r.out;
    }
    // The failed mic calibration must not leave its --save file behind.
    EXPECT_FALSE(fs::exists(dir_ / "new.dat"));
}

}  // namespace
