/*
 * Wires the measurement part into the application. The constructor registers startup steps, an
 * exit saver and command handlers. At the settings-loaded stage StartUp replaces the placeholder
 * record with one bound to the application store, initializes the waveform modules and builds the
 * context the settings sheet and the presets dialog share; presets load once the frame is shown.
 * Until StartUp has built context_, the settings, preset and save/open handlers return without
 * doing anything. Starting a measurement builds a window whose services read the live settings,
 * devices, modules and mixer levels through this object.
 */
#include "Sonbex/Measurement/ui/MeasurementSubsystem.h"

#include "Platform/Paths.h"
#include "Sonbex/Measurement/CalibrationLevel.h"
#include "Sonbex/Measurement/MeasLevels.h"
#include "Sonbex/Measurement/YAnalyzerBase.h"
#include "Sonbex/Measurement/ui/MeasurementWindow.h"
#include "Sonbex/Measurement/ui/PresetsDialog.h"
#include "Sonbex/PostProcessing/YImpedanceCalc.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/HelpService.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YWave/Sim/YSimDevices.h"
#include "YWave/YWaveFile.h"

namespace sonbex::measurement {
namespace {

// With ALSA, the ALSA backend comes first and the simulated card second; without it, the simulated
// card is the only device source.
std::vector<IWaveBackend*> Backends(bool alsa, YAlsaBackend& a, YSimCard& s) {
    if (alsa) return {&a, &s};
    return {&s};
}

// An empty modulesConfig selects the default path, "-" leaves configPath unset, and any other
// value is taken as the path.
YWaveformModules::Options ModuleOptions(const MeasurementSubsystemOptions& o, platform::IPrompt& prompt) {
    YWaveformModules::Options m;
    if (o.modulesConfig.empty())
        m.configPath = YWaveformModules::DefaultConfigPath();
    else if (o.modulesConfig != "-")
        m.configPath = o.modulesConfig;
    m.prompt = &prompt;
    return m;
}

// An empty presetsFile falls back to kPresetsFileName in the platform config directory.
std::filesystem::path PresetsPath(const MeasurementSubsystemOptions& o) {
    return o.presetsFile.empty() ? platform::Paths().ConfigDir() / kPresetsFileName : o.presetsFile;
}

}  // namespace

// A plain simulated card whose device under test is a default closed box, built anew for each
// sample rate it is asked for.
YSimCardConfig DesktopSimulatedCard() {
    YSimCardConfig c = YSimCardConfig::Plain();
    c.deviceUnderTest = [](double rate) {
        return std::make_unique<YSimClosedBox>(YSimClosedBoxParams{}, rate);
    };
    return c;
}

// devices_ stores the addresses of alsa_ and sim_, so those members must be constructed before it.
// settings_ is a default record until StartUp replaces it.
MeasurementSubsystem::MeasurementSubsystem(shell::SonbexApp& app, MeasurementSubsystemOptions options)
    : app_(app),
      options_(std::move(options)),
      sim_(options_.simulatedCard),
      devices_(Backends(options_.withAlsa, alsa_, sim_)),
      modules_(ModuleOptions(options_, app.Prompt())),
      settings_(std::make_unique<MeasSettings>()),
      presets_(PresetsPath(options_)) {
    using namespace shell;
    // StartUp has to run at the settings-loaded stage. Presets wait until the frame is shown,
    // because UpdatePresetMenu writes into its menu.
    app_.AddStartupStep(SonbexApp::StartupStage::SettingsLoaded, [this] { StartUp(); });
    app_.AddStartupStep(SonbexApp::StartupStage::FrameShown, [this] {
        presets_.Load();
        UpdatePresetMenu();
    });
    app_.AddExitSaver([this] { SaveAtExit(); });
    app_.SetCommandHandler(cmd::kMeasurementSettings, [this] { ShowSettings(); });
    app_.SetCommandHandler(cmd::kSaveSettings, [this] { SaveSettings(); });
    app_.SetCommandHandler(cmd::kEditPresets, [this] { EditPresets(); });
    // One handler per preset slot; i is captured by value so each handler runs its own slot.
    for (int i = 0; i < kPresetSlots; ++i)
        app_.SetCommandHandler(cmd::kFirstPreset + i, [this, i] { RunPreset(i); });
    app_.SetSettingsFileLoader([this](const std::string& path) { return OpenSettings(path); });
    app_.SetCommandHandler(cmd::kStartMeasurement, [this] { StartMeasurement(); });
    app_.SetCommandHandler(cmd::kStopMeasurement, [this] { StopMeasurement(); });
    // Handed to presets as their start callback. A preset only starts a measurement while the
    // start command is enabled, otherwise the request is dropped.
    start_ = [this](const std::string& title) {
        if (app_.IsEnabled(cmd::kStartMeasurement)) StartMeasurement(title);
    };
}

// The window holds lambdas capturing this and pointers to devices_ and modules_, so it is
// destroyed before those members.
MeasurementSubsystem::~MeasurementSubsystem() { window_.reset(); }

void MeasurementSubsystem::SetMixer(YMixer* mixer) {
    mixer_ = mixer;
    // mixerLevels_ follows the mixer; passing null clears both.
    mixerLevels_ = mixer ? std::make_unique<MixerLevels>(*mixer) : nullptr;
}

void MeasurementSubsystem::ApplySettingsToMixer() {
    // Merges the hardware part of the settings into the mixer's current hardware before setting
    // it.
    if (mixer_ && settings_) mixer_->SetHardware(MixerHardwareOf(settings_->Config(), mixer_->Hardware()));
}

void MeasurementSubsystem::TakeMixerChoice(const YMixerHardware& hardware) {
    if (settings_) StoreMixerChoice(hardware, settings_->Edit());
}

void MeasurementSubsystem::StartMeasurement(const std::string& title) {
    // Does nothing while a measurement runs; a finished window is discarded and replaced.
    if (!settings_ || (window_ && window_->IsRunning())) return;
    window_.reset();
    ApplySettingsToMixer();
    YMeasurementServices services;
    services.app = &app_;
    services.devices = &devices_;
    services.modules = &modules_;
    services.levels = mixerLevels_.get();
    // A callback rather than a copy, so the window gets a fresh snapshot of the settings each time
    // it asks.
    services.settings = [this] { return settings_->Snapshot(); };
    const platform::Paths paths;
    services.calibrationExists = [paths](const MeasConfig& s) {
        const postprocessing::YImpedanceCalc calc(ImpedanceSetupOf(s), CalibrationSettingOf(s),
                                                  postprocessing::CalibrationFolder(paths));
        return calc.CalibrationExists(false);
    };
    services.calibration = calibration_;
    // Builds processing from the stored analyzer settings on each call. Microphone compensation is
    // added only when the settings enable it and a microphone list exists. A file that fails to
    // load brings a warning, yet whatever Compensation() returns is still used.
    services.processing = [this, paths](const MeasConfig& s) {
        AnalyzerProcessing p = AnalyzerProcessingFromStore(app_.Store());
        p.calibrationDir = postprocessing::CalibrationFolder(paths);
        if (s.UseMicCompensation() && options_.microphones) {
            // The file the settings name, loaded once (again only when it changed).
            if (!s.MicFile().empty() && !options_.microphones->LoadCompensation(s.MicFile()))
                app_.Prompt().Show("Couldn't read the microphone file \"" + s.MicFile() +
                                       "\" ! The measurement is not compensated.",
                                   platform::PromptIcon::Warning);
            p.microphone = options_.microphones->Compensation();
        }
        return p;
    };
    // The small window starts measuring right after it is shown; the large one waits.
    const bool small = app_.Config().Has(shell::kSmallMeasurementWindow);
    window_ = std::make_unique<YMeasurement>(services, small, title, &app_);
    // If Prepare fails, the window is dropped unshown.
    if (!window_->Prepare()) {
        window_.reset();
        return;
    }
    window_->show();
    if (small) window_->Go();
}

void MeasurementSubsystem::StopMeasurement() {
    if (window_) window_->Stop();
}

void MeasurementSubsystem::StartUp() {
    const int deviceCount = static_cast<int>(devices_.Devices().size());
    // The device count is taken before the record is built because MeasSettingsOptions receives
    // it.
    settings_ = std::make_unique<MeasSettings>(
        MeasSettingsOptions{&app_.Store(), &modules_, &app_.Prompt(), deviceCount});
    settings_->LoadFromRegistry();
    const MeasConfig& c = settings_->Config();
    // The modules are initialized from the record just loaded, so they start with its rate,
    // channels, bits and levels.
    modules_.Init(c.SampleRate(), c.InChannels(), c.OutChannels(), c.Bits(), 1, c.LevelA(), c.LevelB());
    // Only the help and PCM-check hooks are set here; every other hook stays empty, which leaves
    // its button disabled or its check accepting.
    context_ = std::make_unique<MeasSettingsContext>(MeasSettingsContext{
        *settings_, app_.Prompt(), app_.FileChooser(), &devices_, options_.microphones, {}});
    context_->modal = options_.modalDialogs;
    context_->hooks.help = [this](std::string_view page) { app_.Help().ShowPage(page); };
    context_->hooks.isPcmWaveFile = [](const std::string& file) {
        // PCM: tag 1, or the extensible form whose sub-format begins with 1.
        YWaveFileInfo info;
        if (!YReadWaveFileInfo(file, info)) return false;
        return info.format.tag == YWaveFormat::kTagPcm ||
               (info.format.tag == YWaveFormat::kTagExtensible && info.format.subFormat[0] == 1 &&
                info.format.subFormat[1] == 0);
    };
}

void MeasurementSubsystem::SaveAtExit() {
    // If StartUp never ran, nothing is saved. An open sheet is rejected first so its pages are
    // cancelled before the record is written.
    if (!context_) return;
    if (sheet_ && sheet_->IsOpen()) sheet_->reject();
    // Settings and presets failures are each reported with their file; the modules are saved
    // either way.
    if (!settings_->SaveToRegistry())
        app_.Prompt().Show(std::string(kSettingsSaveFailed) + app_.Store().File().string(),
                           platform::PromptIcon::Error);
    if (!presets_.Save())
        app_.Prompt().Show(std::string(kPresetsSaveFailed) + presets_.File().string(),
                           platform::PromptIcon::Error);
    modules_.Save();
}

void MeasurementSubsystem::ShowSettings() {
    if (!context_) return;
    // A second request reuses the open sheet instead of building another.
    if (sheet_ && sheet_->IsOpen()) {
        sheet_->Create(false);  // to the front
        return;
    }
    sheet_ = std::make_unique<MeasurementSettings>(*context_, &app_);
    sheet_->Create(options_.modalDialogs);
}

bool MeasurementSubsystem::SaveSettings(std::optional<std::filesystem::path> file) {
    if (!context_) return false;
    if (!file) {
        // ".mst" is the default extension offered by the save chooser.
        file = app_.FileChooser().SaveFile(kSaveSettingsTitle, kSettingsFilter, {}, ".mst");
        if (!file) return false;
    }
    std::string why;
    // SaveFile fills why on failure, and the message shows it after the path.
    if (settings_->SaveFile(*file, &why)) return true;
    app_.Prompt().Show(std::string(kSettingsSaveFailed) + file->string() + ": " + why,
                       platform::PromptIcon::Error);
    return false;
}

bool MeasurementSubsystem::OpenSettings(std::optional<std::filesystem::path> file) {
    if (!context_) return false;
    if (!file) {
        file = app_.FileChooser().OpenFile(kOpenSettingsTitle, kSettingsFilter);
        if (!file) return false;
    }
    std::string why;
    if (settings_->OpenFile(*file, &why)) return true;
    app_.Prompt().Show(std::string(kSettingsOpenFailed) + file->string() + ": " + why,
                       platform::PromptIcon::Error);
    return false;
}

void MeasurementSubsystem::RunPreset(int index) {
    if (!context_) return;
    // The preset gets start_, so running it can also start a measurement.
    presets_.Run(index, *settings_, app_.Prompt(), start_);
}

void MeasurementSubsystem::EditPresets() {
    if (!context_) return;
    if (presetsDialog_ && presetsDialog_->IsOpen()) {
        presetsDialog_->Create(false);
        return;
    }
    PresetsDialogHost host;
    // The sheet lives on the stack with the presets dialog as its parent. When runSheet_ is set,
    // it drives the sheet instead of the modal Create(true).
    host.openSettings = [this] {
        // The sheet on the preset's settings, to its end.
        MeasurementSettings sheet(*context_, presetsDialog_.get());
        if (runSheet_)
            runSheet_(sheet);
        else
            sheet.Create(true);
    };
    host.updateMenu = [this] { UpdatePresetMenu(); };
    host.help = [this] { app_.Help().ShowPage(shell::help::kPresets); };
    presetsDialog_ = std::make_unique<PresetsDialog>(presets_, *settings_, app_.Prompt(), app_.FileChooser(),
                                                     std::move(host), &app_);
    presetsDialog_->Create(options_.modalDialogs);
}

void MeasurementSubsystem::UpdatePresetMenu() {
    // Disabled slots are labelled kUndefinedPreset instead of a title.
    for (int i = 0; i < kPresetSlots; ++i)
        app_.SetPresetFilled(i, presets_.IsEnabled(i),
                             presets_.IsEnabled(i) ? presets_.Title(i) : kUndefinedPreset);
}

}  // namespace sonbex::measurement
