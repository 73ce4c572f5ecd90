/*
 * Turns settings into a run's card and implements the plain duplex runner. Measure and Tone each
 * build one period of PCM and hand it to Run, which plays it over and over while recording both
 * inputs through a YMemWave serviced on the caller's message loop. Run then drops its two-block
 * lead, so what it returns starts with the stimulus. Measure passes the recording to the
 * stimulus's own analysis, leaving out the settling period. Tone takes the RMS of each input over
 * the second half. Cancellation, device errors and short recordings all return false with `error`
 * set.
 */
#include "Sonbex/Measurement/CalibrationRunner.h"

#include "Platform/MessageLoop.h"
#include "Sonbex/Measurement/MeasLevels.h"
#include "YWave/YMemWave.h"
#include "YWave/YWaveSample.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace sonbex::measurement {

CalibrationCard CalibrationCardOf(const MeasConfig& config) {
    CalibrationCard card;
    card.inDevice = config.InDevice();
    card.outDevice = config.OutDevice();
    card.sampleRate = config.SampleRate();
    card.bits = config.Bits();
    card.record = config;
    return card;
}

DuplexCalibrationRunner::DuplexCalibrationRunner(platform::MessageLoop& loop, IWaveBackend& backend,
                                                 std::function<bool()> cancelled)
    : loop_(loop), backend_(backend), cancelled_(std::move(cancelled)) {}

bool DuplexCalibrationRunner::Run(const CalibrationCard& card, const std::uint8_t* pcm, long pcmFrames,
                                  long frames, std::array<std::vector<float>, 2>& recorded,
                                  std::string& error) {
    const int rate = int(std::lround(card.sampleRate));
    const int bits = card.bits;
    const int step = YBytesPerSample(bits);
    if (rate < 1000 || step <= 0 || pcmFrames <= 0 || frames <= 0) {
        error = "the sound card format is not usable";
        return false;
    }
    // One block is a twentieth of a second, but never fewer than 256 frames: 48000 Hz gives 2400
    // frames and 4000 Hz gives 256.
    const int block = std::max(256, rate / 20);
    // The duplex mode plays a block two blocks after the input block it is
    // filled with: the recording starts two blocks before the stimulus.
    const long lead = 2L * block;
    // For example, 96000 frames with 2400-frame blocks gives a lead of 4800 and 100800 wanted.
    const long wanted = frames + lead;
    for (auto& r : recorded) {
        r.clear();
        // The callback pushes whole blocks, so the recording can pass `wanted` by up to one block
        // before the run stops.
        r.reserve(std::size_t(wanted) + std::size_t(block));
    }
    long played = 0;
    bool cancelled = false;
    bool stopped = false;
    // The wait loop below ends only on this flag, and the handler is removed on every way out.
    const platform::HandlerId handler = loop_.AddHandler([&stopped](const platform::Message& m) {
        if (m.id == kWaveDeviceStopped) stopped = true;
    });
    {
        YMemWave wave(loop_, backend_);
        wave.Create(
            [&](const std::uint8_t* in, std::uint8_t* out, int n) {
                for (int f = 0; f < n; ++f) {
                    double a = 0, b = 0;
                    // The inner call's returned pointer feeds the outer one, so `a` gets input 1
                    // and `b` input 2 of interleaved frame f.
                    YSampleToReal(YSampleToReal(in + 2 * step * f, bits, a), bits, b);
                    recorded[0].push_back(float(a));
                    recorded[1].push_back(float(b));
                }
                // `played` carries over from block to block, and the modulo wraps back to the
                // start of `pcm`, so one period repeats seamlessly.
                for (int f = 0; f < n; ++f, ++played)
                    std::memcpy(out + 2 * step * f, pcm + 2 * step * (played % pcmFrames),
                                std::size_t(2 * step));
                // Cancelling is checked only after the block is filled, and returning false ends
                // the run. It is reported as "cancelled" only when the device gave no error.
                if (cancelled_ && cancelled_()) {
                    cancelled = true;
                    return false;
                }
                return long(recorded[0].size()) < wanted;
            },
            {&loop_, handler});
        wave.SetDevices(card.inDevice, card.outDevice);
        wave.SetBuffers(4, block, -1);
        if (!wave.OpenDuplex(bits, 2, 2, rate)) {
            error = wave.LastError();
            loop_.RemoveHandler(handler);
            return false;
        }
        const bool started = wave.Start();
        // The loop is served until the run ends (its stop message), without
        // quitting it: the loop may be the caller's own.
        while (started && !stopped) {
            // When nothing was pending, the loop sleeps 1 ms rather than spinning.
            if (loop_.RunUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        wave.Stop();
        if (!started || !wave.LastError().empty()) error = wave.LastError();
        if (!started && error.empty()) error = "the sound card did not start";
        wave.Close();
    }
    loop_.RemoveHandler(handler);
    // A device error takes precedence over cancellation, and both take precedence over a short
    // recording.
    if (!error.empty()) return false;
    if (cancelled) {
        error = "cancelled";
        return false;
    }
    if (long(recorded[0].size()) < wanted) {
        error = "No samples has been recorded ! (" + std::to_string(recorded[0].size()) + " of " +
                std::to_string(wanted) + ")";
        return false;
    }
    // After this, both channels hold at least `frames` samples, and sample 0 is where playback of
    // the stimulus began.
    for (auto& r : recorded) r.erase(r.begin(), r.begin() + lead);
    return true;
}

bool DuplexCalibrationRunner::Measure(IWaveform& stimulus, const CalibrationCard& card,
                                      ResponseList& responses, std::string& error) {
    // A failed SetStereo matters only when dual channel was asked for; a single-channel run goes
    // on.
    if (!stimulus.SetStereo(card.dualChannel) && card.dualChannel) {
        error = "the stimulus cannot be analysed against a reference channel";
        return false;
    }
    if (!stimulus.Generate() || !stimulus.GetPcm() || stimulus.GetFrameCount() <= 0) {
        error = "the stimulus cannot be generated with these settings";
        return false;
    }
    if (levels_) {
        const int type = card.record.MeasurementType();
        // True for the impedance, delta mass and delta compliance types (1 to 3).
        levels_->PrepareRun(type >= kTypeImpedance && type <= kTypeDeltaCompliance);
    }
    const long period = stimulus.GetFrameCount();
    // Zero averages in the card still means one averaged period.
    const int averages = std::max(1, card.averages);
    // One period to settle (left out of the average), the averaged ones, and
    // one more to cover the round trip.
    const long frames = period * (averages + 2);
    std::array<std::vector<float>, 2> recorded;
    if (!Run(card, stimulus.GetPcm(), period, frames, recorded, error)) return false;
    const std::span<const float> channels[2] = {recorded[0], recorded[1]};
    if (!stimulus.Analyze(std::span<const std::span<const float>>(channels, 2), responses, averages,
                          kAnalyzeSkipFirst) ||
        responses.empty()) {
        error = "the analysis of the recording failed";
        return false;
    }
    return true;
}

bool DuplexCalibrationRunner::Tone(double frequency, double amplitude, double seconds,
                                   const CalibrationCard& card, std::array<double, 2>& rms,
                                   std::string& error) {
    const int step = YBytesPerSample(card.bits);
    const double rate = card.sampleRate;
    // The conditions are written as negations so a NaN fails them too; the frequency must be below
    // half the rate.
    if (!(frequency > 0) || !(frequency < rate / 2) || !(seconds > 0) || step <= 0) {
        error = "the test tone is not usable";
        return false;
    }
    // A whole number of cycles in one second loops without a step.
    const long period = long(std::lround(rate));
    // Rounding to whole hertz, with 1 Hz as the least, keeps a whole number of cycles in the
    // period: 1000.4 Hz plays 1000 cycles in 48000 frames.
    const double f = std::max(1.0, std::round(frequency));
    std::vector<std::uint8_t> pcm(std::size_t(period) * 2 * std::size_t(step));
    std::uint8_t* p = pcm.data();
    for (long i = 0; i < period; ++i) {
        const double v =
            std::clamp(amplitude, 0.0, 1.0) * std::sin(2 * std::numbers::pi * f * double(i) / rate);
        // The same clamped value is written to both output channels of each frame.
        p = YRealToSample(v, card.bits, YRealToSample(v, card.bits, p));
    }
    // The tone runs for at least a quarter period: 0.1 s at 48000 Hz is raised to 12000 frames.
    const long frames = std::max(period / 4, long(seconds * rate));
    std::array<std::vector<float>, 2> recorded;
    if (!Run(card, pcm.data(), period, frames, recorded, error)) return false;
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& x = recorded[std::size_t(c)];
        const std::size_t from = x.size() / 2;
        double sum = 0, mean = 0;
        // Subtracting the mean removes any DC offset of the input, so only the AC level counts
        // toward the RMS.
        for (std::size_t i = from; i < x.size(); ++i) mean += x[i];
        mean /= double(std::max<std::size_t>(1, x.size() - from));
        for (std::size_t i = from; i < x.size(); ++i) sum += (x[i] - mean) * (x[i] - mean);
        rms[std::size_t(c)] = std::sqrt(sum / double(std::max<std::size_t>(1, x.size() - from)));
    }
    return true;
}

}  // namespace sonbex::measurement
