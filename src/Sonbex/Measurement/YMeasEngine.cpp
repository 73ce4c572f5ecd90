/*
 * Runs a measurement as a chain of messages on the host's message loop. Start builds the output
 * chains, the duplex device and the stimulus module; CreateStimulus generates the signal; StartRun
 * resets the run and posts kNextStep. NextStep first records 0.2 s of silence for the input DC
 * offsets, then each pass, prompting where needed, and after the last posts kAnalyse so the host
 * can analyse. OnBlock plays the looped stimulus and writes offset-corrected float pairs to the
 * pass file; OnWaveStopped then goes on, retries at half output level, or fails.
 */
#include "Sonbex/Measurement/YMeasEngine.h"

#include "Platform/IPrompt.h"
#include "Platform/MessageLoop.h"
#include "Platform/PrivateTempDir.h"
#include "Waveform/YLogSweep.h"
#include "Waveform/YWaveformModules.h"
#include "YLib/YBiquad.h"
#include "YLib/YDelay.h"
#include "YLib/YGain.h"
#include "YLib/YPhaseRev.h"
#include "YWave/YWaveSample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

namespace sonbex::measurement {

namespace {

bool IsImpedanceType(int type) { return type >= kTypeImpedance && type <= kTypeDeltaCompliance; }
bool IsPolarType(int type) { return type == kTypePolar || type == kTypePolarEt1 || type == kTypePolarEt2; }

}  // namespace

std::string TurnPrompt(double angle) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*lf", 2, angle);
    std::string s = text;
    // Zeros are trimmed only after a decimal point and stop at it: 7.50 gives 7.5 and 100.00 gives
    // 100, not 1.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // Small negative angles such as -0.001 print as -0.00, trimmed to -0, shown as 0.
    if (s == "-0") s = "0";
    return "Turn the DUT to a " + s + "\xB0 angle ! \n\nPress <SPACE BAR> when you're finished...";
}

std::string TypeText(int type, bool symmetric) {
    switch (type) {
        case kTypeFrequency:
            return "Frequency Response";
        case kTypeImpedance:
            return "Impedance";
        case kTypeDeltaMass:
            return "T/S with Delta Mass";
        case kTypeDeltaCompliance:
            return "T/S with Delta Compliance";
        case kTypePolar:
        case kTypePolarEt1:
        case kTypePolarEt2:
            return std::string(symmetric ? "\xBD " : "") + "Polar Plot";
        case kTypeThd:
            return "Total Harmonic Distortion";
        case kTypeSnr:
            return "Signal To Noise Ratio";
        default:
            return "Unknown";
    }
}

// Averages the first seconds*sampleRate frames of a file of interleaved 4-byte floats, one mean
// per channel; Reset runs first, so a failure leaves no earlier result.
bool NoiseDC::Analyze(const std::filesystem::path& file, double seconds, double sampleRate, int channels) {
    Reset();
    if (channels < 1 || channels > int(dc.size())) return false;
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(file, ec);
    const long n = std::lround(seconds * sampleRate);
    // The file must hold all n frames: 0.2 s at 48000 Hz is 9600 frames, 76800 bytes for two
    // channels.
    if (ec || n < 1 || std::uintmax_t(n) > bytes / (std::uintmax_t(channels) * 4)) {
        std::fclose(f);
        return false;
    }
    std::vector<float> frame(channels);
    std::array<double, 4> sum{};
    for (long i = 0; i < n; ++i) {
        if (std::fread(frame.data(), 4, std::size_t(channels), f) != std::size_t(channels)) {
            std::fclose(f);
            return false;
        }
        for (int c = 0; c < channels; ++c) sum[c] += frame[c];
    }
    std::fclose(f);
    for (int c = 0; c < channels; ++c) dc[c] = sum[c] / double(n);
    return true;
}

// With no recording folder given the engine owns a private temporary one for its lifetime; with no
// level control given it uses its own SoftwareLevels.
YMeasEngine::YMeasEngine(const MeasEnvironment& env, IMeasHost& host) : env_(env), host_(host) {
    if (env_.recordingDir.empty()) {
        ownDir_ = std::make_unique<platform::PrivateTempDir>(std::filesystem::path{}, "sonbex3-meas-");
        dir_ = ownDir_->Path();
    } else {
        dir_ = env_.recordingDir;
    }
    levels_ = env_.levels;
    if (!levels_) {
        softLevels_ = std::make_unique<SoftwareLevels>();
        levels_ = softLevels_.get();
    }
    if (env_.loop) handler_ = env_.loop->AddHandler([this](const platform::Message& m) { OnMessage(m); });
}

YMeasEngine::~YMeasEngine() {
    // Set first so messages and the stop notice arriving during teardown are ignored by OnMessage
    // and OnWaveStopped.
    closing_ = true;
    if (wave_) {
        wave_->Stop();
        wave_->Close();
        wave_.reset();
    }
    if (recording_) {
        std::fclose(recording_);
        recording_ = nullptr;
    }
    if (env_.loop && handler_) env_.loop->RemoveHandler(handler_);
    DeleteRecordings();
}

double YMeasEngine::SoftwareGain() const { return levels_ ? levels_->SoftwareGain() : 1.0; }

// Pass files carry the pass index in four hex digits (pass 10 gives rSX000A.ssd); index -1 is the
// noise file. Both fit the rSX*.ssd pattern DeleteRecordings removes.
std::filesystem::path YMeasEngine::RecordingName(int index) const {
    char name[32];
    if (index < 0)
        std::snprintf(name, sizeof name, "rSXNDC%04X.ssd", 0xFFFFu);
    else
        std::snprintf(name, sizeof name, "rSX%04X.ssd", unsigned(index) & 0xFFFFu);
    return dir_ / name;
}

void YMeasEngine::DeleteRecordings() {
    std::error_code ec;
    if (dir_.empty() || !std::filesystem::is_directory(dir_, ec)) return;
    for (const auto& e : std::filesystem::directory_iterator(dir_, ec)) {
        const std::string name = e.path().filename().string();
        // Only this pattern is removed, so other files in a folder supplied by the caller stay.
        if (name.starts_with("rSX") && name.ends_with(".ssd")) std::filesystem::remove(e.path(), ec);
    }
}

// Blocks of bufferFrames covering the stimulus played `loops` times plus 0.15 s, rounded up, plus
// two. Example: 65536 frames, 2 loops, 48000 Hz, buffer 1024: 138272 frames, 136 blocks, 138
// returned.
int YMeasEngine::BlockCount(long frames, int loops, double sampleRate, int bufferFrames) {
    const long n = std::lround(double(frames) * loops + 0.15 * sampleRate);
    if (bufferFrames < 1) bufferFrames = 1;
    long blocks = (n + bufferFrames - 1) / bufferFrames;
    while (blocks * long(bufferFrames) < n) ++blocks;
    return int(blocks) + 2;
}

void YMeasEngine::Post(std::uint32_t id) {
    if (env_.loop && handler_) env_.loop->Post(handler_, id);
}

// Ends a run on an error: stops the device, closes and deletes the recordings, shows the text and
// asks the host to close.
void YMeasEngine::Fail(const std::string& text) {
    if (wave_) wave_->Stop();
    if (recording_) {
        std::fclose(recording_);
        recording_ = nullptr;
    }
    DeleteRecordings();
    host_.Prompt().Show(text, platform::PromptIcon::Error);
    host_.OnCloseRequest();
}

// One chain per output channel, in the order gain, delay, polarity, then each used filter slot;
// chains are cleared first so a second Start does not stack stages, and stay empty when output
// processing is off.
bool YMeasEngine::BuildChains() {
    for (auto& c : chains_) c.clear();
    if (!processOutput_) return true;
    const double rate = settings_.SampleRate();
    for (int j = 0; j < kOutputChannelCount; ++j) {
        const OutputChannel o = settings_.Output(j);
        auto& chain = chains_[j];
        if (o.gainDb != 0.0 && std::isfinite(o.gainDb)) {
            auto g = std::make_unique<YGain>();
            g->gain = std::pow(10.0, o.gainDb / 20.0);
            chain.push_back(std::move(g));
        }
        if (o.delay > 0.0) {
            auto d = std::make_unique<YDelay>();
            d->Setup(o.delay, rate);
            chain.push_back(std::move(d));
        }
        if (o.invert) {
            auto p = std::make_unique<YPhaseRev>();
            p->invert = true;
            chain.push_back(std::move(p));
        }
        for (int k = 0; k < kFilterSlots; ++k) {
            if (o.filterType[k] == kFilterSlotEmpty) continue;
            auto b = std::make_unique<YBiquad>();
            b->Setup(o.filterType[k], rate, o.p1[k], o.p2[k], o.p3[k], false);
            chain.push_back(std::move(b));
        }
    }
    return true;
}

bool YMeasEngine::Start(const MeasConfig& settings, bool processOutput) {
    settings_ = settings;
    processOutput_ = processOutput;
    noiseMeasured_ = false;
    stopped_ = false;
    const int type = settings_.MeasurementType();
    if (type == kTypePolarEt1 || type == kTypePolarEt2) {
        Fail(kNoTurntable);
        return false;
    }
    if (!env_.loop || !env_.devices || !env_.modules) {
        Fail(kCantPrepare);
        return false;
    }
    levels_->PrepareRun(IsImpedanceType(type));
    BuildChains();

    bits_ = settings_.Bits();
    // Recordings always hold two channels, so at least two inputs are opened.
    inChannels_ = std::max(2, settings_.InChannels());
    outChannels_ = std::clamp(settings_.OutChannels(), 1, kOutputChannelCount);
    rate_ = int(std::lround(settings_.SampleRate()));
    // A full scale that is not positive is taken as 1, so the division in OnBlock never divides by
    // zero or flips sign.
    fullScale_ = settings_.InputFullScale() > 0.0 ? settings_.InputFullScale() : 1.0;
    invertInput_ = settings_.Has(kHwInvert);
    swapInputs_ = settings_.Has(kHwReverseChannels);
    // Outside the impedance types, choosing input 2 flips the swap so that input lands in the
    // first recorded channel; with the reverse-channels flag also set, the two cancel.
    if (!IsImpedanceType(type) && settings_.SelectedInput() == 2) swapInputs_ = !swapInputs_;

    wave_ = std::make_unique<YMemWave>(*env_.loop, *env_.devices);
    if (!wave_->Create(
            [this](const std::uint8_t* in, std::uint8_t* out, int n) { return OnBlock(in, out, n); },
            YWaveNotify{env_.loop, handler_})) {
        Fail(kCantPrepare);
        return false;
    }
    wave_->SetDevices(settings_.InDevice(), settings_.OutDevice());

    // The module registry: format, stereo (dual channel), option (phase
    // correction), input gains and the microphone's sensitivity.
    YWaveformModules& m = *env_.modules;
    m.SetFormat(settings_.SampleRate(), inChannels_, outChannels_, bits_, 1, settings_.LevelA(),
                settings_.LevelB());
    // Dual-channel analysis is never used for the impedance and T/S types.
    const bool dual = settings_.Has(kHwDualChannel) && !IsImpedanceType(type);
    m.Configure(dual, settings_.Has(kHwPhaseCorrection),
                settings_.Has(kGenTableSweep) ? settings_.SweepFile() : "", settings_.F64(off::kGainA),
                settings_.F64(off::kGainB), settings_.UseMicCompensation() ? settings_.MicSensitivity() : 0.0,
                env_.calibration);
    stimulus_ = m.Find(settings_.ModuleId());
    if (!stimulus_) {
        Fail(kNoStimulusModule);
        return false;
    }
    stimulus_->SetMode(IsImpedanceType(type) ? 1 : 0);
    // The sweep's harmonics: up to H5 unless the caller already chose fewer.
    if (auto* sweep = dynamic_cast<YLogSweep*>(stimulus_))
        sweep->SetHarmonics(settings_.Has(kAnaSweepHarmonics) ? (sweep->Harmonics() ? sweep->Harmonics() : 5)
                                                              : 0);
    return true;
}

bool YMeasEngine::CreateStimulus() {
    host_.OnStatus(kStatusGenerating);
    if (!stimulus_ || !stimulus_->Generate() || stimulus_->GetFrameCount() < 1) {
        Fail(kCouldntCreateStimulus);
        return false;
    }
    host_.OnStatus(kStatusIdle);
    return true;
}

// The noise step runs only when no offsets were measured since Start, so a restart after an
// overload keeps them.
bool YMeasEngine::StartRun() {
    if (!stimulus_ || !wave_) return false;
    stopped_ = false;
    noiseRecorded_ = false;
    noisePhase_ = !noiseMeasured_;
    // The offsets stay as measured unless the noise step runs again.
    if (noisePhase_) noise_.Reset();
    noiseAttempts_ = 0;
    writeError_ = overload_ = outOfMemory_ = false;
    restorePrompt_ = nullptr;
    passIndex_ = 0;
    passCount_ = 1;
    // Averages plus one warm-up period: 4 averages with warm-up play the stimulus 5 times.
    const int periods = std::max(1, settings_.Averages()) + (settings_.Has(kAnaWarmUp) ? 1 : 0);
    const int buffer = std::max(1, settings_.BufferFrames());
    passBlocks_ = BlockCount(stimulus_->GetFrameCount(), periods, settings_.SampleRate(), buffer);
    noiseBlocks_ = BlockCount(std::lround(0.2 * settings_.SampleRate()), 1, settings_.SampleRate(), buffer);
    const int type = settings_.MeasurementType();
    if (type == kTypeDeltaMass || type == kTypeDeltaCompliance) passCount_ = 2;
    polar_ = PolarPlan{};
    if (IsPolarType(type)) {
        polar_ = MakePolarPlan(settings_.F64(off::kPolarStep), settings_.Has(kAnaSymmetricPolar),
                               settings_.Has(kAnaMirrorHalf));
        passCount_ = polar_.count;
    }
    progress_ = 0;
    // Example: 138 blocks per pass, one pass, 19 noise blocks give (138+1)*1 + 19 + 1 = 159; once
    // noise is measured the noise term is -1 instead. StepProgress clamps to this range.
    progressRange_ = (passBlocks_ + 1) * passCount_ + (noiseMeasured_ ? -1 : noiseBlocks_) + 1;
    host_.OnProgress(progress_, progressRange_);
    for (auto& chain : chains_)
        for (auto& block : chain) block->Reset();
    Post(kNextStep);
    return true;
}

// A second call does nothing. While the device runs only the device is stopped; its stop message
// reaches OnWaveStopped, which sees stopped_, deletes the recordings and asks the host to close.
void YMeasEngine::Stop() {
    if (stopped_) return;
    stopped_ = true;
    if (wave_ && wave_->IsRunning()) {
        wave_->Stop();  // the stop message ends the run
        return;
    }
    DeleteRecordings();
    host_.OnCloseRequest();
}

void YMeasEngine::StepProgress() {
    ++progress_;
    host_.OnProgress(std::min(progress_, progressRange_), progressRange_);
}

// closing_ drops every message; stopped_ holds back new steps and analysis, but progress and the
// device's stop notice still get through.
void YMeasEngine::OnMessage(const platform::Message& m) {
    if (closing_) return;
    switch (m.id) {
        case kNextStep:
            if (!stopped_) NextStep();
            break;
        case kAnalyse:
            if (stopped_) break;
            if (noisePhase_)
                AnalyseNoise();
            else {
                host_.OnStatus(kStatusAnalyzing);
                host_.OnRecorded();
            }
            break;
        case kProgressStep:
            StepProgress();
            break;
        case kWaveDeviceStopped:
            OnWaveStopped();
            break;
        default:
            break;
    }
}

// In the noise phase the first call records silence; OnWaveStopped posts kNextStep again, and once
// OnBlock has marked that recording complete this posts the noise analysis, otherwise it records
// again.
void YMeasEngine::NextStep() {
    if (noisePhase_) {
        if (noiseRecorded_) {
            host_.OnStatus(kStatusNoiseAnalysis);
            Post(kAnalyse);
        } else {
            host_.OnStatus(kStatusNoise);
            StartNoise();
        }
        return;
    }
    // passIndex_ is 1-based after the increment: with two passes, k 1 and 2 record passes 0 and 1,
    // and k 3 posts the analysis.
    const int k = ++passIndex_;
    if (k - 1 == passCount_) {
        Post(kAnalyse);
        return;
    }
    const int type = settings_.MeasurementType();
    std::string prompt;
    // For the T/S types the pass at passCount_/2, the second of two, is preceded by the mass or
    // box prompt.
    if (type == kTypeDeltaMass && k - 1 == passCount_ / 2) prompt = kMassPrompt;
    if (type == kTypeDeltaCompliance && k - 1 == passCount_ / 2) prompt = kBoxPrompt;
    // After an overload restart the first pass asks the user to undo the change made for the
    // second pass; restorePrompt_ is cleared as it is used.
    if (k == 1 && restorePrompt_) prompt = std::exchange(restorePrompt_, nullptr);
    // Polar runs prompt before every pass, the first included: step 15 symmetric asks for -90
    // first.
    if (IsPolarType(type)) prompt = TurnPrompt(polar_.Angle(k - 1));
    // Any answer other than Ok abandons the run: recordings are deleted, progress reset and the
    // host told.
    if (!prompt.empty() &&
        host_.Prompt().Show(prompt, platform::PromptIcon::None, platform::PromptButtons::OkCancel) !=
            platform::PromptAnswer::Ok) {
        DeleteRecordings();
        progress_ = 0;
        host_.OnProgress(0, progressRange_);
        host_.OnStatus(kStatusIdle);
        host_.OnRunAbandoned();
        return;
    }
    host_.OnStatus(kStatusMeasuring);
    StartPass(k - 1);
}

bool YMeasEngine::Record(bool noise) {
    recordingNoise_ = noise;
    callbackCount_ = 0;
    blocksWritten_ = 0;
    playPos_ = 0;
    const int buffer = std::max(1, settings_.BufferFrames());
    wave_->SetBuffers(std::max(3, settings_.BufferCount()), buffer, -1);
    if (!wave_->OpenDuplex(bits_, inChannels_, outChannels_, rate_)) {
        Fail(noise ? kCantPrepareNoise : kCantPrepare);
        return false;
    }
    if (!wave_->Start()) {
        Fail(noise ? kCantStartNoise : kCantStart);
        return false;
    }
    return true;
}

// The noise step has no stimulus data, so OnBlock plays only silence, but 0.2 s of output bytes in
// one loop still set the played length.
void YMeasEngine::StartNoise() {
    ++noiseAttempts_;
    recording_ = std::fopen(RecordingName(-1).c_str(), "wb");
    if (!recording_) {
        Fail(kCantCreateRecording);
        return;
    }
    stimData_ = nullptr;
    frameBytes_ = ((bits_ + 7) / 8) * outChannels_;
    // Example: 24-bit stereo output at 48000 Hz gives 9600 frames of 6 bytes, 57600 bytes.
    stimBytes_ = std::lround(0.2 * settings_.SampleRate()) * frameBytes_;
    loopsLeft_ = 1;
    Record(true);
}

void YMeasEngine::StartPass(int pass) {
    recording_ = std::fopen(RecordingName(pass).c_str(), "wb");
    if (!recording_) {
        Fail(kCantCreateRecording);
        return;
    }
    stimData_ = stimulus_->GetPcm();
    stimBytes_ = stimulus_->GetPcmBytes();
    // Bytes per stimulus frame; OnBlock converts the stimulus only when this equals the output
    // frame size, else it copies the bytes unconverted.
    frameBytes_ = int(stimBytes_ / std::max(1, stimulus_->GetFrameCount()));
    loopsLeft_ = std::max(1, settings_.Averages()) + (settings_.Has(kAnaWarmUp) ? 1 : 0);
    Record(false);
}

void YMeasEngine::ConvertOutput(const std::uint8_t* in, std::uint8_t* out, int frames) {
    const int bytes = (bits_ + 7) / 8;
    const double gain = levels_->SoftwareGain();
    for (int f = 0; f < frames; ++f)
        for (int j = 0; j < outChannels_; ++j) {
            double x = 0.0;
            in = YSampleToReal(in, bits_, x);
            if (j < kOutputChannelCount)
                for (auto& block : chains_[j]) x = block->Process(x);
            // Saturates at the code range.
            out = YRealToSample(x * gain, bits_, out);
            (void)bytes;
        }
}

// Device callback for one block of n frames. True asks for the next block; false ends the
// recording, with stopped_, writeError_, overload_ or outOfMemory_ telling OnWaveStopped why, or
// none when the block count is reached.
bool YMeasEngine::OnBlock(const std::uint8_t* input, std::uint8_t* output, int n) {
    if (stopped_) return false;
    const int outFrameBytes = ((bits_ + 7) / 8) * outChannels_;
    // Silence first, so any part of the block past the stimulus, such as the tail BlockCount adds,
    // plays silence.
    if (output) std::memset(output, YSilenceByte(bits_), std::size_t(n) * std::size_t(outFrameBytes));
    // The stimulus into the output block, looping as often as asked.
    const bool convert = processOutput_ || levels_->SoftwareGain() != 1.0;
    long filled = 0;
    const long room = long(n) * outFrameBytes;
    while (loopsLeft_ > 0 && filled < room && stimBytes_ > 0) {
        // Example: 4096 bytes of room, 10000 stimulus bytes, playPos_ 8000: 2000 bytes finish the
        // loop, loopsLeft_ drops, and the next 2096 come from the start.
        const long take = std::min(room - filled, stimBytes_ - playPos_);
        if (stimData_ && output) {
            if (convert && frameBytes_ == outFrameBytes)
                ConvertOutput(stimData_ + playPos_, output + filled, int(take / outFrameBytes));
            else
                std::memcpy(output + filled, stimData_ + playPos_, std::size_t(take));
        }
        filled += take;
        playPos_ += take;
        if (playPos_ >= stimBytes_) {
            playPos_ = 0;
            --loopsLeft_;
        }
    }
    if (callbackCount_++ < 2) return true;  // start-up blocks: neither stored nor checked
    if (!input) return true;

    // The recorded block as float pairs.
    try {
        floats_.resize(std::size_t(n) * 2);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
    YBlockPeaks peaks;
    peaks.Add(input, n, inChannels_, bits_, fullScale_, swapInputs_);
    const int sampleBytes = (bits_ + 7) / 8;
    const std::uint8_t* p = input;
    for (int f = 0; f < n; ++f) {
        double s0 = 0.0, s1 = 0.0;
        const std::uint8_t* q = YSampleToReal(p, bits_, s0);
        if (inChannels_ > 1) YSampleToReal(q, bits_, s1);
        p += std::size_t(sampleBytes) * inChannels_;
        double left = s0 / fullScale_, right = s1 / fullScale_;
        if (invertInput_) left = -left, right = -right;
        if (swapInputs_) std::swap(left, right);
        // The noise offsets are subtracted here; during the noise recording they are what
        // noise_.Reset left in StartRun.
        floats_[2 * f] = float(left - noise_.dc[0]);
        floats_[2 * f + 1] = float(right - noise_.dc[1]);
    }
    // Eight bytes per frame, two floats, the layout LoadRecording and NoiseDC::Analyze read back.
    if (std::fwrite(floats_.data(), 8, std::size_t(n), recording_) != std::size_t(n)) {
        writeError_ = true;
        return false;
    }
    ++blocksWritten_;
    Post(kProgressStep);
    // The overloaded block is already written; OnWaveStopped deletes the recordings before any
    // restart.
    if (levels_->CheckPeaks(peaks)) {
        overload_ = true;
        return false;
    }
    if (recordingNoise_) {
        if (blocksWritten_ >= noiseBlocks_) noiseRecorded_ = true;
        return blocksWritten_ < noiseBlocks_;
    }
    return blocksWritten_ < passBlocks_;
}

// The file is flushed and closed first, a failure of either counting as a write error; the cause
// is then settled in order: teardown, user stop, overload, write error, memory, short recording.
void YMeasEngine::OnWaveStopped() {
    if (recording_) {
        if (std::fflush(recording_) != 0) writeError_ = true;
        if (std::fclose(recording_) != 0) writeError_ = true;
        recording_ = nullptr;
    }
    if (closing_) return;
    if (stopped_) {
        DeleteRecordings();
        host_.OnCloseRequest();
        return;
    }
    const bool noise = recordingNoise_;
    if (overload_) {
        overload_ = false;
        if (noise) {
            // Silence that overloads: the input level is wrong, not the output.
            Fail(kNoiseOverload);
            return;
        }
        const double v = levels_->OutputLevel();
        if (!(v > 0.0)) {
            Fail(kCardMalfunction);
            return;
        }
        // The level is halved and read back; the device must have gone below about 0.56 of the old
        // level. Example: 1.0 set to 0.5 and read back 0.5 gives 0.45 < 0.5, so the run restarts;
        // read back unchanged at 1.0, 0.9 is not below 0.5 and the run fails.
        levels_->SetOutputLevel(v / 2.0);
        const double back = levels_->OutputLevel();
        if (0.9 * back < v / 2.0) {
            // The lower level is kept as a preset and the whole run restarts from pass 0, reusing
            // the noise offsets.
            levels_->SaveLevelPreset();
            ++restarts_;
            DeleteRecordings();
            // The passes from the mid-run prompt on ran with the mass on (or
            // the driver in its box): before the first pass is recorded
            // again the user puts the driver back as it was.
            const int type = settings_.MeasurementType();
            const bool secondHalf =
                (type == kTypeDeltaMass || type == kTypeDeltaCompliance) && passIndex_ - 1 >= passCount_ / 2;
            StartRun();
            // Set after StartRun, which clears restorePrompt_; the posted kNextStep reads it
            // before the first pass.
            if (secondHalf) restorePrompt_ = type == kTypeDeltaMass ? kMassOffPrompt : kBoxOutPrompt;
        } else {
            Fail(kCantAttenuate);
        }
        return;
    }
    if (writeError_) return Fail(kWriteError);
    if (outOfMemory_) return Fail(kOutOfMemory);
    if (!noise && blocksWritten_ < passBlocks_) return Fail(kWaveEngineError);
    // A first short noise recording falls through to kNextStep; noiseRecorded_ is still false
    // there, so NextStep records the silence again.
    if (noise && blocksWritten_ < noiseBlocks_) {
        // One more try; a second short recording of silence is a fault.
        if (noiseAttempts_ >= 2) return Fail(kWaveEngineError);
    }
    Post(kNextStep);
}

// Two channels over 0.2 s, matching the float pairs OnBlock wrote; the file is deleted whatever
// the result, and on success passIndex_ is still 0, so the next step records pass 0.
void YMeasEngine::AnalyseNoise() {
    const bool ok = noise_.Analyze(RecordingName(-1), 0.2, settings_.SampleRate(), 2);
    std::error_code ec;
    std::filesystem::remove(RecordingName(-1), ec);
    StepProgress();
    blocksWritten_ = 0;
    noisePhase_ = false;
    noiseMeasured_ = true;
    if (!ok) {
        noise_.Reset();
        Fail(kNoiseAnalysisFailed);
        return;
    }
    Post(kNextStep);
}

}  // namespace sonbex::measurement
