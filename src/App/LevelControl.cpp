/*
 * Builds one YMixer over the ALSA mixers and a mixer attached to the simulated card, together with
 * the measurement's device list, and hooks it into the application. A command opens the levels
 * window. A startup step, run once the frame is shown, loads the stored mixer settings and takes a
 * snapshot. An exit saver ends the window if it is open, closes the mixers and puts the snapshot
 * back. The window is created on first open and then reused.
 */
#include "App/LevelControl.h"

#include "Sonbex/Shell/CommandTable.h"

LevelControl::LevelControl(sonbex::shell::SonbexApp& app, YSimCard& card, IWaveBackend& devices)
    : app_(app), sim_(card), devices_(devices) {
    // The simulated mixer is attached before the YMixer is built over it.
    simMixer_.Attach(sim_);
    const sonbex::platform::Paths paths;
    mixer_ =
        std::make_unique<YMixer>(std::vector<IMixerBackend*>{&alsaMixers_, &simMixer_}, &devices_,
                                 YMixer::Folders{paths.DataDir() / "Mixer", paths.DataDir() / "Calibration"});
    app.SetCommandHandler(sonbex::shell::cmd::kLevels, [this] { OpenWindow(); });
    app.AddStartupStep(sonbex::shell::SonbexApp::StartupStage::FrameShown, [this] {
        YMixerSettings settings;
        settings.Load(app_.Store());
        mixer_->SetSettings(settings);
        mixer_->TakeSnapshot();
    });
    app.AddExitSaver([this] {
        // The window is ended first, while the mixers it shows are still open.
        if (window_ && window_->IsOpen()) window_->End(0);
        mixer_->CloseMixers();
        mixer_->RestoreSnapshot();
    });
}

// window_ is a QPointer, so data() is null once Qt has destroyed the window, and deleting null
// does nothing.
LevelControl::~LevelControl() { delete window_.data(); }

void LevelControl::OpenWindow() {
    // The settings are applied only when the window is not already showing, so bringing an open
    // window forward does not overwrite what it shows.
    if (applySettings_ && !(window_ && window_->IsOpen())) applySettings_();
    if (!window_) {
        sonbex::measurement::LevelsWindowServices services;
        services.prompt = &app_.Prompt();
        services.store = &app_.Store();
        services.waves = &devices_;
        services.help = [this](int topic) { app_.Help().ShowTopic(topic); };
        services.hardwareChosen = [this](const YMixerHardware& hw) {
            // chosen_ is read when the window reports a choice, so a FollowSettings call made
            // after the window was built still takes effect. With no handler the choice is
            // dropped.
            if (chosen_) chosen_(hw);
        };
        window_ = new sonbex::measurement::LevelsWindow(*mixer_, services, &app_);
        window_->setWindowFlag(Qt::Tool);
    }
    window_->Open();
}
