#pragma once
// A measurement bench for the tests: the simulated card (paced by its
// consumer, so a run takes no real time), the module registry, a recording
// prompt and settings for 48 kHz with short blocks.

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Measurement/MeasRun.h"
#include "Sonbex/Measurement/YStdAnalyzer.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Waveform/YWaveformModules.h"
#include "YWave/Sim/YSimCard.h"

#include <functional>
#include <memory>

namespace sonbex::measurement::testing {

struct MeasBench {
    YSimCardConfig config;
    std::unique_ptr<YSimCard> card;
    YWaveformModules modules{YWaveformModules::Options{}};
    platform::RecordingPrompt prompt;
    MeasConfig settings;
    std::filesystem::path dir;
    std::function<void(const std::string&)> onStatus;

    MeasBench() {
        config.realTime = false;
        config.latencySamples = 64;
        modules.Init(48000, 2, 2, 16, 1, 1.0, 1.0);
        settings.SetF64(off::kSampleRate, 48000);
        settings.SetI32(off::kBufferFrames, 4096);
        settings.SetU16(off::kBufferCount, 4);
        settings.SetU16(off::kAverages, 1);
        settings.SetF64(off::kStart, 20);
        settings.SetF64(off::kStop, 20000);
        settings.SetI32(off::kPointsPerOctave, 12);
        settings.SetF64(off::kTimeWindow, 0.1);
        settings.SetI16(off::kFftWindow, 0);
        // Half scale: the reference loop-back stays clear of the extreme codes.
        settings.SetF64(off::kLevelA, 0.5);
        settings.SetF64(off::kLevelB, 0.5);
    }
    void Dual(bool on) { settings.Set(kHwDualChannel, on); }
    void Module(int id) { settings.SetU16(off::kModuleId, std::uint16_t(id)); }
    void Type(int type) { settings.SetU16(off::kMeasType, std::uint16_t(type)); }
    void StartMode(int mode) { settings.SetU16(off::kStartMode, std::uint16_t(mode)); }

    MeasureRequest Request() {
        card = std::make_unique<YSimCard>(config);
        MeasureRequest r;
        r.settings = settings;
        r.title = "Test";
        r.devices = card.get();
        r.modules = &modules;
        r.prompt = &prompt;
        r.recordingDir = dir;
        r.onStatus = onStatus;
        return r;
    }
};

inline constexpr std::uint32_t kBoth = shell::kOpenFrequencyWindow | shell::kOpenImpulseWindow;

}  // namespace sonbex::measurement::testing
