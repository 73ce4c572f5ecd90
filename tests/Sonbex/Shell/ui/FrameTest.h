#pragma once
// A frame of the test's own for the GUI tests: a fresh home folder (its
// settings file and config and data folders), a recording prompt and help, a
// scripted file chooser and modeless dialogs. TearDown shuts the frame down,
// then checks that nothing was asked that the test did not expect.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/Paths.h"
#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/HelpService.h"
#include "Sonbex/Shell/ui/SonbexApp.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace sonbex::test {

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        GuiApp();
        home_ = std::filesystem::temp_directory_path() /
                ("sonbex-frame-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_);
    }
    void TearDown() override {
        if (app_) {
            app_->BeginShutdown();
            app_.reset();
        }
        EXPECT_TRUE(prompt_.Unexpected().empty())
            << "unexpected prompt: " << (prompt_.Unexpected().empty() ? "" : prompt_.Unexpected()[0].text);
        EXPECT_TRUE(chooser_.Unexpected().empty()) << "unexpected file chooser";
        std::error_code ec;
        std::filesystem::remove_all(home_, ec);
    }

    // The global configuration the frame will start with (before MakeApp).
    void WriteConfig(const shell::GlobalConfig& config) {
        platform::SettingsStore store(prompt_);
        store.Open(home_ / "settings.json");
        shell::SaveGlobalConfig(store, config);
    }

    // The frame over the home folder; `adjust` may change its options first.
    shell::SonbexApp& MakeApp(const std::function<void(shell::SonbexAppOptions&)>& adjust = {}) {
        shell::SonbexAppOptions o;
        o.settingsFile = home_ / "settings.json";
        o.presenter = &prompt_;
        o.help = &help_;
        o.modalDialogs = false;
        o.paths =
            platform::Paths({home_.string(), (home_ / "config").string(), (home_ / "data").string(), ""});
        if (adjust) adjust(o);
        app_ = std::make_unique<shell::SonbexApp>(std::move(o));
        app_->SetFileChooser(&chooser_);
        return *app_;
    }

    std::filesystem::path home_;
    platform::RecordingPrompt prompt_;
    platform::ScriptedFileChooser chooser_;
    shell::RecordingHelp help_;
    std::unique_ptr<shell::SonbexApp> app_;
};

}  // namespace sonbex::test
