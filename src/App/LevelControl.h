#pragma once
// The program's one level control: the mixers of every sound device (ALSA's
// and the simulated card's), the YMixer over them, and its "Level's" window.
// The devices are the measurement's own list, so the mixer acts on the very
// simulated card the measurements run on.
// Made once by main(); it registers command 611 "&Levels", takes the
// snapshot of every mixer once the frame is up and puts it back at exit.
//
// Threads: the GUI thread (YMixer itself may be used from any thread).

#include "Sonbex/Measurement/ui/LevelsWindow.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YWave/Alsa/YAlsaBackend.h"
#include "YWave/Alsa/YAlsaMixer.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimMixer.h"
#include "YWave/YMixer.h"
#include "YWave/YWaveDevices.h"

#include <QPointer>

#include <functional>
#include <memory>

class LevelControl {
public:
    LevelControl(sonbex::shell::SonbexApp& app, YSimCard& card, IWaveBackend& devices);
    ~LevelControl();
    YMixer& Mixer() { return *mixer_; }
    YSimMixer& SimulatedMixer() { return simMixer_; }
    sonbex::measurement::LevelsWindow* Window() const { return window_; }
    // The measurement settings the mixer follows: `apply` hands it their
    // devices, line and mixers before the window opens; `chosen` keeps the
    // window's choices in them.
    void FollowSettings(std::function<void()> apply, std::function<void(const YMixerHardware&)> chosen) {
        applySettings_ = std::move(apply);
        chosen_ = std::move(chosen);
    }

private:
    void OpenWindow();

    sonbex::shell::SonbexApp& app_;
    YSimCard& sim_;
    IWaveBackend& devices_;
    YAlsaMixer alsaMixers_;
    YSimMixer simMixer_;
    std::unique_ptr<YMixer> mixer_;
    QPointer<sonbex::measurement::LevelsWindow> window_;
    std::function<void()> applySettings_;
    std::function<void(const YMixerHardware&)> chosen_;
};
