#pragma once
// The measurement engine: from a snapshot of the measurement settings it
// takes the stimulus module, builds the six output chains (gain, delay,
// polarity, filter sections), records the input's noise and DC offset once,
// then records pass after pass of duplex playback into temporary recordings
// (".ssd": frames of two little-endian float32, left then right, already
// scaled, polarity-corrected, swapped and DC-corrected) in a private folder,
// with the T/S and polar prompts before the passes, and restarts the whole
// run at half the output level after an input overload.
//
// The run is a chain of messages on the owner's message loop (next step,
// analyse, progress, device stopped): nothing in it blocks that loop. What
// the owner must know or answer goes through IMeasHost; the mixer side
// through IMeasLevels. Every exit path (an error, a cancelled prompt, Stop,
// destruction) deletes the recordings.
//
// Threads: construct, use and destroy on the thread that runs the loop.

#include "Sonbex/Measurement/MeasConfig.h"
#include "Sonbex/Measurement/MeasLevels.h"
#include "Sonbex/Measurement/PolarPlan.h"
#include "Waveform/IWaveform.h"
#include "YLib/IProcess.h"
#include "YWave/YMemWave.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class IWaveBackend;
class YWaveformModules;
class ICalibration;

namespace sonbex::platform {
class IPrompt;
class MessageLoop;
class PrivateTempDir;
}  // namespace sonbex::platform

namespace sonbex::measurement {

// The texts of the run.
inline constexpr const char* kCouldntCreateStimulus = "Could'nt create stimulus ! ";
inline constexpr const char* kCantCreateRecording = "Can't create recording file ! ";
inline constexpr const char* kCantPrepareNoise = "Can't prepare noise and DC measurement !";
inline constexpr const char* kCantStartNoise = "Can't start noise and DC measurement ! ";
inline constexpr const char* kCantPrepare = "Can't prepare measurement ! ";
inline constexpr const char* kCantStart = "Can't start measurement ! ";
inline constexpr const char* kNoiseAnalysisFailed = "An error occured while analyzing noise and DC ! ";
inline constexpr const char* kCardMalfunction =
    "The soundcard seems to have a malfunction, check your drivers ! ";
inline constexpr const char* kCantAttenuate =
    "The output level couldn't be attenuated, try attenuating the output level manually ! ";
inline constexpr const char* kWriteError = "Write error, the disk is probably full ! ";
inline constexpr const char* kOutOfMemory = "Out of memory error ! ";
inline constexpr const char* kWaveEngineError = "Wave engine error ! ";
inline constexpr const char* kNoiseOverload =
    "The input is overloaded while measuring noise and DC offset, lower the input level ! ";
inline constexpr const char* kNoTurntable =
    "Polar measurements with a turntable are not supported, use the manual polar plot ! ";
inline constexpr const char* kNoStimulusModule = "The stimulus module of the settings doesn't exist ! ";
inline constexpr const char* kMassPrompt =
    "Put the mass on the cone !\n\nPress <SPACE BAR> when you're finished...";
inline constexpr const char* kBoxPrompt =
    "Mount the driver into the testbox !\n\nPress <SPACE BAR> when you're finished...";
// After an overload in the second half of a T/S run every pass is recorded
// again at half the level, the first ones as they were first.
inline constexpr const char* kMassOffPrompt =
    "The input overloaded: the measurement starts again at half the level.\n\nTake the mass off the cone "
    "!\n\nPress <SPACE BAR> when you're finished...";
inline constexpr const char* kBoxOutPrompt =
    "The input overloaded: the measurement starts again at half the level.\n\nTake the driver out of the "
    "testbox !\n\nPress <SPACE BAR> when you're finished...";

// The status line texts.
inline constexpr const char* kStatusIdle = "Idle...";
inline constexpr const char* kStatusGenerating = "Generating stimulus...";
inline constexpr const char* kStatusNoise = "Measuring noise and DC offset...";
inline constexpr const char* kStatusNoiseAnalysis = "Analyzing noise and DC offset...";
inline constexpr const char* kStatusMeasuring = "Doing the actual measurement...";
inline constexpr const char* kStatusAnalyzing = "Analyzing...";

// "Turn the DUT to a %s° angle ! ..." with the angle as the run shows it
// (two decimals, trailing zeros and point removed). The degree sign is the
// Windows-1252 byte 0xB0, as every message text of the system.
std::string TurnPrompt(double angle);

// The description text of a measurement type ("Frequency Response" ...).
std::string TypeText(int type, bool symmetricPolar);

// The input's DC offset measured from a short recording of silence.
struct NoiseDC {
    std::array<double, 4> dc{};
    void Reset() { dc = {}; }
    // Mean of each of `channels` float32 columns over the first
    // round(seconds x rate) frames of the file; false when the file cannot be
    // read or is shorter.
    bool Analyze(const std::filesystem::path& file, double seconds, double sampleRate, int channels);
};

// What the engine tells its owner and asks of it (on the loop's thread).
class IMeasHost {
public:
    virtual ~IMeasHost() = default;
    // Message boxes and the prompts before the passes.
    virtual platform::IPrompt& Prompt() = 0;
    virtual void OnStatus(const std::string& /*text*/) {}
    virtual void OnProgress(int /*position*/, int /*range*/) {}
    // Every pass of the run is recorded: the owner analyses them now.
    virtual void OnRecorded() = 0;
    // The engine asks to be closed: after an error it has reported, or after
    // Stop. The recordings are already deleted.
    virtual void OnCloseRequest() = 0;
    // A prompt before a pass was cancelled: the recordings are deleted and
    // the engine waits for the next StartRun.
    virtual void OnRunAbandoned() {}
};

// The sound side of a run, borrowed for the engine's life.
struct MeasEnvironment {
    platform::MessageLoop* loop = nullptr;
    IWaveBackend* devices = nullptr;
    YWaveformModules* modules = nullptr;
    IMeasLevels* levels = nullptr;        // null: a software output level
    ICalibration* calibration = nullptr;  // handed to the stimulus modules; null: no correction
    std::filesystem::path recordingDir;   // empty: a private folder of the engine's own
};

class YMeasEngine {
public:
    static constexpr std::uint32_t kNextStep = 1135, kAnalyse = 1136, kProgressStep = 1138;

    YMeasEngine(const MeasEnvironment& env, IMeasHost& host);
    ~YMeasEngine();
    YMeasEngine(const YMeasEngine&) = delete;
    YMeasEngine& operator=(const YMeasEngine&) = delete;

    // Takes the settings snapshot, selects the module, builds the output
    // chains (when processOutput) and creates the wave engine. False after a
    // reported failure (and a close request).
    bool Start(const MeasConfig& settings, bool processOutput = true);
    // Has the module generate its stimulus; false after a reported failure.
    bool CreateStimulus();
    // Plans the passes and posts the first step (the noise recording when it
    // was not made yet for this engine).
    bool StartRun();
    // Stops the card; the run ends without analysis, the recordings are
    // deleted and the host gets a close request. Idempotent.
    void Stop();
    void DeleteRecordings();
    // The pass file of `index`, the noise file for a negative one.
    std::filesystem::path RecordingName(int index) const;

    // ---- what the analyzers read
    const MeasConfig& Settings() const { return settings_; }
    IWaveform* Stimulus() const { return stimulus_; }
    int Type() const { return settings_.MeasurementType(); }
    int PassCount() const { return passCount_; }
    const PolarPlan& Polar() const { return polar_; }
    const NoiseDC& Noise() const { return noise_; }
    bool NoiseMeasured() const { return noiseMeasured_; }
    // Runs restarted after an overload, over the engine's life.
    int Restarts() const { return restarts_; }
    double SoftwareGain() const;
    IMeasHost& Host() { return host_; }
    bool IsRecording() const { return recording_ != nullptr; }

    // The progress bar: one step (the analysis steps it once at its end).
    void StepProgress();

    // Blocks a recording of `frames` played `loops` times needs: the frames
    // plus 0.15 s, in whole blocks, plus the two discarded ones.
    static int BlockCount(long frames, int loops, double sampleRate, int bufferFrames);

private:
    void OnMessage(const platform::Message& message);
    void NextStep();
    void StartNoise();
    void StartPass(int pass);
    bool Record(bool noise);
    bool OnBlock(const std::uint8_t* input, std::uint8_t* output, int frames);
    void ConvertOutput(const std::uint8_t* in, std::uint8_t* out, int frames);
    void OnWaveStopped();
    void AnalyseNoise();
    void Fail(const std::string& text);
    void Post(std::uint32_t id);
    bool BuildChains();

    MeasEnvironment env_;
    IMeasHost& host_;
    std::unique_ptr<platform::PrivateTempDir> ownDir_;
    std::filesystem::path dir_;
    MeasConfig settings_;
    IWaveform* stimulus_ = nullptr;
    std::unique_ptr<SoftwareLevels> softLevels_;
    IMeasLevels* levels_ = nullptr;
    std::array<std::vector<std::unique_ptr<IProcess>>, kOutputChannelCount> chains_;
    bool processOutput_ = false;
    NoiseDC noise_;
    bool noisePhase_ = false, noiseRecorded_ = false, noiseMeasured_ = false;
    int noiseAttempts_ = 0;
    int passIndex_ = 0, passCount_ = 0;
    PolarPlan polar_;
    std::FILE* recording_ = nullptr;
    int blocksWritten_ = 0, passBlocks_ = 0, noiseBlocks_ = 0;
    bool writeError_ = false, overload_ = false, outOfMemory_ = false;
    bool swapInputs_ = false, invertInput_ = false;
    double fullScale_ = 1.0;
    bool recordingNoise_ = false;
    const std::uint8_t* stimData_ = nullptr;
    long stimBytes_ = 0, playPos_ = 0;
    int frameBytes_ = 0;
    int loopsLeft_ = 0, callbackCount_ = 0;
    int bits_ = 16, inChannels_ = 2, outChannels_ = 2, rate_ = 48000;
    std::vector<float> floats_;
    std::vector<double> frame_;
    int progress_ = 0, progressRange_ = 0;
    int restarts_ = 0;
    // Shown before the first pass of a restarted T/S run (none: nullptr).
    const char* restorePrompt_ = nullptr;
    bool stopped_ = false, closing_ = false;
    platform::HandlerId handler_ = 0;
    std::unique_ptr<YMemWave> wave_;
};

}  // namespace sonbex::measurement
