// The level calibration wizard against the mixer a Linux desktop has: a
// PulseAudio server with a null sink (its monitor the loop-back), reached
// through ALSA's "pulse" PCM and control. Its 'Master' follows PulseAudio's
// cubic law, which is no constant step in dB: the wizard keeps the mixer's
// own law.

#include "Sonbex/Measurement/CalibrationLevel.h"

#include "Platform/MessageLoop.h"
#include "YWave/Alsa/SoundServers.h"
#include "YWave/Alsa/YAlsaBackend.h"
#include "YWave/Alsa/YAlsaMixer.h"
#include "YWave/YMixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace sonbex::measurement;
using sound_servers::PulseServer;

namespace {

constexpr double kFullScaleVolts = 2.0;

TEST_F(PulseServer, LevelWizardKeepsTheCubicLawOfPulseAudio) {
    std::system("pactl set-default-source null.monitor >/dev/null 2>&1");
    YAlsaBackend alsa;
    YAlsaMixer mixers;
    const int device = alsa.AddPcm("pulse", "PulseAudio");
    mixers.AddCtl("pulse", "PulseAudio");
    const auto dir = dir_ / "levels";
    YMixer level(std::vector<IMixerBackend*>{&mixers}, &alsa,
                 YMixer::Folders{dir / "Mixer", dir / "Calibration"});
    YMixerHardware hw;
    hw.inputDevice = hw.outputDevice = device + 1;
    level.SetHardware(hw);
    level.SelectLines();
    ASSERT_TRUE(level.OutputMixerOpen());
    level.SetVolume(YMixerRole::MasterIn, 65536, 65536);

    sonbex::platform::MessageLoop loop;
    DuplexCalibrationRunner runner(loop, alsa);
    CalibrationCard card;
    card.inDevice = card.outDevice = device;
    card.sampleRate = 48000;
    card.bits = 16;
    CalSoundcardGuide guide(level, runner, card);
    guide.Begin();
    for (int step = 0; step < 3; ++step) {
        std::string error;
        ASSERT_TRUE(guide.PlayStep(step, error)) << error;
        // The voltmeter: the server's volume at the control's setting.
        guide.EnterVolts(step, kFullScaleVolts * level.GetOutputFraction());
    }
    ASSERT_EQ(guide.Steps().size(), 3u);
    EXPECT_NEAR(guide.Steps()[1].predicted, 0.125, 1e-3);  // half the slider
    std::string error;
    EXPECT_TRUE(guide.CalibrateInputGain(error)) << error;
    const LevelFit fit = guide.Fit();
    ASSERT_TRUE(fit.ok);
    EXPECT_NEAR(fit.outputVoltageReference, kFullScaleVolts, 1e-9);
    EXPECT_EQ(fit.stepDb, 0.0);
    MeasConfig config;
    ASSERT_TRUE(guide.Finish(config));
    EXPECT_FALSE(config.Has(kHwCalibratedLevel));
    EXPECT_EQ(config.F64(off::kLevelVoltRef), kFullScaleVolts);
    EXPECT_TRUE(std::filesystem::is_regular_file(level.CalibrationPath()));
}

}  // namespace
