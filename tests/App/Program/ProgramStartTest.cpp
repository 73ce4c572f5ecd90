// The desktop program as a whole: every subsystem wired into the frame by
// main(), started with a document on its command line and a fresh settings
// folder, shows its window and quits cleanly after taking a screenshot.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(ProgramStart, TheWholeProgramStartsOpensADocumentAndQuits) {
    const fs::path home = fs::temp_directory_path() / ("sonbex-program-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const fs::path shot = home / "shot.png";
    const std::string cmd = "HOME=" + home.string() + " XDG_CONFIG_HOME=" + (home / "config").string() +
                            " XDG_DATA_HOME=" + (home / "data").string() + " QT_QPA_PLATFORM=offscreen " +
                            SONBEX_APP_PATH + " --screenshot " + shot.string() + " " + SONBEX_TEST_DATA +
                            "/Views/views_response.sxf 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    for (std::size_t n; (n = fread(buf.data(), 1, buf.size(), pipe)) > 0;) out.append(buf.data(), n);
    const int rc = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(rc)) << "the program died: " << out;
    EXPECT_EQ(WEXITSTATUS(rc), 0) << out;
    std::ifstream png(shot, std::ios::binary);
    std::string head(8, '\0');
    png.read(head.data(), 8);
    EXPECT_EQ(head.substr(1, 3), "PNG") << out;
    fs::remove_all(home);
}

}  // namespace
