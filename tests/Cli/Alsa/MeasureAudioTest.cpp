// A short MLS measurement through the loop-back of a JACK server and of a
// PulseAudio server (null sink, its monitor recorded) that the tests start
// themselves: both channels carry the same loop, so the two-channel
// response is flat.

#include "Cli/CliRunner.h"
#include "YWave/Alsa/SoundServers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sound_servers::JackServer;
using sound_servers::kPcm;
using sound_servers::PulseServer;

// The magnitudes (dB) of the first curve of a frequency curve file, from
// 50 Hz to 15 kHz.
std::vector<double> Magnitudes(const fs::path& sxf) {
    const fs::path txt = fs::path(sxf).replace_extension(".txt");
    const CliRun r = RunCli("curve convert " + sxf.string() + " -o " + txt.string());
    EXPECT_EQ(r.status, 0) << r.out;
    std::ifstream in(txt);
    std::string line;
    std::vector<double> m;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        double f = 0, db = 0;
        if (!(s >> f >> db)) continue;
        if (f >= 50 && f <= 15000) m.push_back(db);
    }
    return m;
}

// Runs the measurement (again when a busy server dropped a cycle) and checks
// the response is flat within 0.1 dB.
void MeasureFlat(const std::string& device) {
    const fs::path out =
        fs::temp_directory_path() / ("sonbex-measure-audio-" + std::to_string(::getpid()) + ".sxf");
    std::string failures;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const CliRun r = RunCli("measure --device " + device +
                                " --set sample_rate=48000 --set buffer_frames=4800 --set averages=1"
                                " --set analyzer_flags=3 --set \"MLS length=14\" -o " +
                                out.string());
        if (r.status != 0) {
            failures += r.out;
            continue;
        }
        const std::vector<double> m = Magnitudes(out);
        ASSERT_GT(m.size(), 50u);
        std::vector<double> sorted = m;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2];
        for (const double v : m) EXPECT_NEAR(v, median, 0.1);
        fs::remove(out);
        return;
    }
    FAIL() << "no measurement through " << device << ":\n" << failures;
}

TEST_F(JackServer, ShortMlsThroughTheLoopBackIsFlat) { MeasureFlat(std::string("alsa:") + kPcm); }

TEST_F(PulseServer, ShortMlsThroughTheNullSinkIsFlat) { MeasureFlat("alsa:pulse"); }

}  // namespace
