// The "Level's" window and "Mixer Settings" offscreen, over the simulated
// card's mixer: slider and pan arithmetic, the output level units, the input
// lock, shrinking.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Measurement/ui/LevelsWindow.h"
#include "YWave/Sim/YSimCard.h"
#include "YWave/Sim/YSimMixer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace sonbex::measurement {
namespace {

class LevelsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::GuiApp();
        char name[] = "/tmp/levelswnd-XXXXXX";
        dir_ = mkdtemp(name);
        // The simulated mixer is attached to the card before the YMixer is built over both.
        mixer_.Attach(card_);
        level_ = std::make_unique<YMixer>(std::vector<IMixerBackend*>{&mixer_}, &card_,
                                          YMixer::Folders{dir_ / "Mixer", dir_ / "Calibration"});
        YMixerHardware hw;
        // Device 1 is set as both input and output.
        hw.inputDevice = hw.outputDevice = 1;
        level_->SetHardware(hw);
        LevelsWindowServices services;
        services.prompt = &prompt_;
        services.waves = &card_;
        // Every choice the window hands to the settings is recorded for checking.
        services.hardwareChosen = [this](const YMixerHardware& chosen) { chosen_.push_back(chosen); };
        window_ = std::make_unique<LevelsWindow>(*level_, services);
        ASSERT_TRUE(window_->Create(false));
    }
    void TearDown() override {
        // The window is ended before it is destroyed, and destroyed before the YMixer it was built
        // over.
        window_->End(0);
        window_.reset();
        level_.reset();
        // Any prompt the test didn't script fails here.
        EXPECT_TRUE(prompt_.Unexpected().empty());
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    template <typename T>
    T* Item(const char* name) {
        // A missing item is reported, but null is still returned, so callers assert before using
        // it.
        T* w = window_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Enter(QLineEdit* edit, const QString& text, int key = Qt::Key_Return) {
        edit->setText(text);
        // The text is committed by a key press, Return unless another key is given, the way a user
        // would.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
    }
    // Updates from the mixer arrive as queued events, so they are delivered before the widgets are
    // read.
    void Serve() { QCoreApplication::processEvents(); }

    fs::path dir_;
    YSimCard card_;
    YSimMixer mixer_;
    std::unique_ptr<YMixer> level_;
    platform::RecordingPrompt prompt_;
    std::unique_ptr<LevelsWindow> window_;
    std::vector<YMixerHardware> chosen_;  // what the window handed to the settings
};

TEST_F(LevelsWindowTest, SlidersSetTheLinesWithTheirPan) {
    auto* panLock = Item<QCheckBox>("id1158");
    auto* volume = Item<QSlider>("id1097");
    auto* pan = Item<QSlider>("id1098");
    ASSERT_TRUE(panLock && volume && pan);
    EXPECT_TRUE(panLock->isChecked());  // the default: pans locked
    EXPECT_FALSE(pan->isEnabled());
    // Sliders run in per mille while the mixer takes 0 to 100, so 1000 is full volume and 500
    // gives 50.
    EXPECT_EQ(volume->value(), 1000);

    volume->setValue(500);
    EXPECT_EQ(mixer_.Volume("Master"), (std::array<std::uint32_t, 2>{50, 50}));
    Serve();
    // 1 V is 20·log10(1 / 0.7746) ≈ 2.22 dBu.
    EXPECT_EQ(Item<QLineEdit>("id1343")->text(), "2.22 dBu");  // 2 V x 0.5 = 1 V
    panLock->setChecked(false);
    EXPECT_TRUE(pan->isEnabled());
    pan->setValue(-400);  // left louder: the right at 600 per mille
    // -400 keeps the left at 50 and scales the right to 600 per mille: 50 × 0.6 = 30.
    EXPECT_EQ(mixer_.Volume("Master"), (std::array<std::uint32_t, 2>{50, 30}));
    pan->setValue(250);
    // +250 scales the left to 750 per mille: 50 × 0.75 = 37.5, which shows as 38.
    EXPECT_EQ(mixer_.Volume("Master"), (std::array<std::uint32_t, 2>{38, 50}));

    // A change made elsewhere shows on the slider of its line.
    level_->SetInputLock(false);
    level_->SetInputLevel(40);
    Serve();
    // Mixer level 40 shows as 400 per mille on the input slider.
    EXPECT_EQ(Item<QSlider>("id1106")->value(), 400);
    // The change made through the mixer has been written to preset 0.
    EXPECT_TRUE(fs::exists(level_->PresetPath(0)));  // each change is kept in the preset
}

TEST_F(LevelsWindowTest, OutputLevelFieldSwitchesUnits) {
    auto* output = Item<QLineEdit>("id1343");
    ASSERT_NE(output, nullptr);
    Enter(output, "-10 dBu");
    Serve();
    // -10 dBu is 0.7746 × 10^(-0.5) ≈ 0.245 V; the field then shows the level in dBu again.
    EXPECT_NEAR(level_->GetOutputVoltage(), 0.2449489743, 0.01);
    EXPECT_TRUE(output->text().endsWith(" dBu")) << output->text().toStdString();
    EXPECT_NEAR(output->text().split(' ')[0].toDouble(), -10.0, 0.1);
    Enter(output, "500 mV");
    Serve();
    EXPECT_NEAR(level_->GetOutputVoltage(), 0.5, 1e-9);
    EXPECT_EQ(output->text(), "500 mV");
    // A bare number keeps the unit last used, here mV, so "1" is 0.001 V; Tab commits as Return
    // does.
    Enter(output, "1", Qt::Key_Tab);  // the unit stays mV
    Serve();
    EXPECT_NEAR(level_->GetOutputVoltage(), 0.001, 1e-9);
    EXPECT_EQ(output->text(), "1 mV");
    Enter(output, "-6.0206 dBV");
    Serve();
    // -6.0206 dBV is 0.5 V, shown with two decimals.
    EXPECT_EQ(output->text(), "-6.02 dBV");
    Enter(output, "0.5 v");
    Serve();
    // The unit is accepted in any case and shown as "V".
    EXPECT_EQ(output->text(), "0.5 V");
    Enter(output, "loud");
    // Text that isn't a level leaves the output as it was and shows " Error!" in the field.
    EXPECT_EQ(output->text(), " Error!");
    Enter(output, "whatever", Qt::Key_Escape);  // Esc shows the level again
    EXPECT_EQ(output->text(), "0.5 V");
}

TEST_F(LevelsWindowTest, InputLockHoldsTheInputSliders) {
    auto* lock = Item<QCheckBox>("id1344");
    auto* in = Item<QSlider>("id1103");
    auto* input = Item<QSlider>("id1106");
    ASSERT_TRUE(lock && in && input);
    EXPECT_TRUE(lock->isEnabled());
    EXPECT_TRUE(lock->isChecked());  // the default: locked
    // While the input is locked, both input sliders are disabled.
    EXPECT_FALSE(in->isEnabled());
    EXPECT_FALSE(input->isEnabled());
    lock->click();
    Serve();
    EXPECT_FALSE(level_->InputLocked());
    EXPECT_TRUE(in->isEnabled());
    input->setValue(300);
    // An input slider value of 300 per mille gives 30 on both channels of the Mic line.
    EXPECT_EQ(mixer_.Volume("Mic"), (std::array<std::uint32_t, 2>{30, 30}));
    lock->click();  // locked again: held at the maximum (no calibrated setting)
    Serve();
    EXPECT_TRUE(level_->InputLocked());
    // With no calibrated input setting, locking again puts the input at its maximum and the slider
    // follows to 1000.
    EXPECT_EQ(mixer_.Volume("Mic"), (std::array<std::uint32_t, 2>{100, 100}));
    EXPECT_EQ(input->value(), 1000);
    EXPECT_FALSE(input->isEnabled());
}

TEST_F(LevelsWindowTest, InputListAndShrinking) {
    auto* list = Item<QComboBox>("id1108");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    // The input names are listed with a leading space.
    EXPECT_EQ(list->itemText(0), " Mic");
    EXPECT_EQ(list->itemText(1), " Line");
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(mixer_.SelectedInput(), 1);
    // Choosing Line selects it on the mixer and mutes its monitor.
    EXPECT_TRUE(mixer_.MonitorMuted("Line"));
    ASSERT_EQ(chosen_.size(), 1u) << "the settings keep the chosen line";
    EXPECT_EQ(chosen_[0].inputLine, 1);
    auto* shrink = Item<QPushButton>("id1114");
    shrink->click();
    // Shrinking narrows the window to 66 pixels and flips the button's arrows; a second click
    // restores them.
    EXPECT_EQ(window_->width(), 66);
    EXPECT_EQ(shrink->text(), ">>");
    shrink->click();
    EXPECT_EQ(shrink->text(), "<<");
}

TEST(MixerSelectTest, ListsTheMixersAndReturnsTheChoice) {
    test::GuiApp();
    // The two mixer names are given along with input 1 and output 7.
    MixerSelect dialog({"Simulated sound card", "PulseAudio"}, 1, 7);
    ASSERT_TRUE(dialog.Create(false));
    auto* in = dialog.findChild<QComboBox*>("id1038");
    auto* out = dialog.findChild<QComboBox*>("id1039");
    ASSERT_TRUE(in && out);
    // The combos list "<Automatic...>" first and then the mixers, so mixer i sits at index i + 1
    // and input 1 appears at index 2.
    ASSERT_EQ(in->count(), 3);
    EXPECT_EQ(in->itemText(0), " <Automatic...>");
    EXPECT_EQ(in->itemText(2), " PulseAudio");
    EXPECT_EQ(in->currentIndex(), 2);
    EXPECT_EQ(out->currentIndex(), 0);  // 7 is no mixer: automatic
    out->setCurrentIndex(1);
    // Pressing the button named id1 closes the dialog with the choices taken from the combos.
    dialog.findChild<QPushButton*>("id1")->click();
    EXPECT_EQ(dialog.Input(), 1);
    // Output combo index 1 maps back to mixer 0.
    EXPECT_EQ(dialog.Output(), 0);
}

}  // namespace
}  // namespace sonbex::measurement
