#pragma once
// What the calibration dialogs work with: the settings in force, the
// stimulus modules, the sound devices, the prompt service, and where the
// calibrations are kept; optionally the program's level control, the file
// chooser, the settings store and the frame's "Level's" window.
// Threads: the GUI thread.

#include "Sonbex/Measurement/MeasSettings.h"

#include <filesystem>
#include <functional>

class IWaveBackend;
class YMixer;
class YWaveformModules;
namespace sonbex::platform {
class IFileChooser;
class IPrompt;
class SettingsStore;
}  // namespace sonbex::platform

namespace sonbex::measurement {

struct CalibrationDialogHost {
    MeasSettings& settings;
    YWaveformModules& modules;
    IWaveBackend& devices;
    platform::IPrompt& prompt;
    std::filesystem::path folder;  // where the calibrations are kept
    // The level control: its presets and input routing apply to the runs,
    // and the level wizard works through it. Null: no mixer.
    YMixer* mixer = nullptr;
    platform::IFileChooser* chooser = nullptr;  // the microphone files; null: none offered
    platform::SettingsStore* store = nullptr;   // remembered calculator values; null: not kept
    std::function<void()> openLevels;           // "&Level's": the frame's command 611; empty: disabled
    bool modalDialogs = true;                   // tests open the calculators modeless
};

}  // namespace sonbex::measurement
