// render: pictures of the native curve files through the graphs' drawing
// routine, and its usage errors.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

// Builds a path in the Views folder of SONBEX_TEST_DATA, a string macro defined outside this file.
std::string Views(const std::string& name) { return std::string(SONBEX_TEST_DATA) + "/Views/" + name; }

// Reads at most n bytes from the start of a file and shrinks the string to gcount(). A short or
// unreadable file therefore gives fewer bytes, or an empty string, never padding zeros.
std::string Head(const fs::path& p, std::size_t n) {
    std::ifstream in(p, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), std::streamsize(n));
    s.resize(std::size_t(in.gcount()));
    return s;
}

// Gives each test a per-process directory under the temp path. SetUp creates it and TearDown
// removes it with everything in it.
class RenderVerb : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("sonbex-render-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

#ifdef SONBEX_HAVE_PICTURES

// Every case is rendered to PNG, SVG and PDF at 640x400, and each file's first bytes are checked
// against its format. The counter n numbers the outputs p0 to p23 (8 cases times 3 formats), so no
// picture overwrites another.
TEST_F(RenderVerb, DrawsEveryGraphKindInEveryFormat) {
    // The decay of the impulse fixture, made as a batch job makes it.
    const std::string csd = (dir_ / "impulse.csd").string();
    // The csd file is produced by the csd verb from the impulse fixture with 25 curves, then drawn
    // like the stored fixtures.
    const CliRun made = RunCli("csd " + Views("views_impulse.sxp") + " --curves 25 -o " + csd);
    ASSERT_EQ(made.status, 0) << made.out;
    // An empty view string adds nothing to the command line, so render draws the file's default
    // graph.
    const struct {
        std::string file;
        const char* view;
    } cases[] = {{Views("views_response.sxf"), ""},
                 {Views("views_response.sxf"), "--view distortion"},
                 {Views("views_driver.sxz"), "--view nyquist"},
                 {Views("views_driver.sxz"), ""},
                 {Views("views_impulse.sxp"), "--view etc"},
                 {Views("views_impulse.sxp"), "--view schroeder"},
                 {csd, ""},
                 {csd, "--view sonogram"}};
    int n = 0;
    for (const auto& c : cases) {
        for (const char* ext : {".png", ".svg", ".pdf"}) {
            const fs::path out = dir_ / ("p" + std::to_string(n++) + ext);
            const CliRun run =
                RunCli("render " + c.file + " -o " + out.string() + " --size 640x400 " + c.view);
            ASSERT_EQ(run.status, 0) << c.file << " " << ext << ": " << run.out;
            const std::string head = Head(out, 8);
            // A PNG begins with one non-ASCII byte followed by "PNG", hence substr(1, 3). A PDF
            // begins "%PDF-", and an SVG is recognised by its XML declaration.
            if (std::string(ext) == ".png")
                EXPECT_EQ(head.substr(1, 3), "PNG") << c.file;
            else if (std::string(ext) == ".pdf")
                EXPECT_EQ(head.substr(0, 5), "%PDF-") << c.file;
            else
                EXPECT_EQ(head.substr(0, 5), "<?xml") << c.file;
        }
    }
}

// Each invalid invocation must end with its expected status: 2 for a bad option, 1 for input that
// cannot be drawn or read. Its output must name what it objects to. For an impulse file given a
// view it cannot draw, the message names a view the first test draws from that same file.
TEST_F(RenderVerb, BadInputIsReported) {
    const fs::path out = dir_ / "x.png";
    const struct {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {"render " + Views("views_impulse.sxp") + " -o " + out.string() + " --view waterfall", 2,
         "schroeder"},
        {"render " + Views("views_impulse.sxp") + " -o " + out.string() + " --view sonogram", 2, "etc"},
        {"render " + Views("views_impulse.sxp") + " -o " + out.string() + " --size 10x5", 2, "--size"},
        {"render " + Views("views_impulse.sxp") + " -o " + (dir_ / "x.bmp").string(), 2, ".png"},
        {"render " + Views("make_view_fixtures.py") + " -o " + out.string(), 1, "no graph draws"},
        {"render " + (dir_ / "missing.sxp").string() + " -o " + out.string(), 1, "missing.sxp"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << c.args << ": " << run.out;
        EXPECT_NE(run.out.find(c.says), std::string::npos) << c.args << ": " << run.out;
        // Most cases share the x.png path, so this also shows that no earlier case left a picture
        // behind.
        EXPECT_FALSE(fs::exists(out)) << c.args;
    }
}

#else

// When SONBEX_HAVE_PICTURES is not defined, render exits 1 with a "no picture output" message and
// writes nothing.
TEST_F(RenderVerb, ABuildWithoutQtSaysItDrawsNoPictures) {
    const fs::path out = dir_ / "x.png";
    const CliRun run = RunCli("render " + Views("views_impulse.sxp") + " -o " + out.string());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("no picture output"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(out));
}

#endif

}  // namespace
