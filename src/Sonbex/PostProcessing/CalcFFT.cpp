/*
 * Runs the frequency-response analysis of a stored impulse through the YPIRAnalyzer base.
 * FftSettingsOf reads and clamps the settings from a block for the quick button. Compute clamps
 * again, builds the axis, analyses, and writes the settings used back into the block with
 * StoreFftSettings. ComputeAndDeliver wraps Compute and hands the result to a sink.
 */
#include "Sonbex/PostProcessing/CalcFFT.h"

namespace sonbex::postprocessing {

namespace {
constexpr std::size_t kGenFlags = 600, kStart = 896, kStop = 904, kPointsPerOctave = 912, kTimeWindow = 2560,
                      kStartMode = 2568, kFftSize = 2584, kFftWindow = 2586;
}  // namespace

PirSettings FftSettingsOf(const curves::SettingsBlock& block, int impulseSamples) {
    PirSettings s = PirSettings::FromRecord(block.bytes());
    s.linearAxis = false;
    s.sweepTable.clear();
    // Without a positive sample rate the impulse counts as 0 s long for clamping.
    const double seconds = s.sampleRate > 0.0 ? impulseSamples / s.sampleRate : 0.0;
    s.Clamp(seconds);
    return s;
}

void StoreFftSettings(const PirSettings& s, curves::SettingsBlock& block) {
    // The record-wide store comes first so that the explicit field writes after it take
    // precedence.
    s.StoreInto(block.bytes());
    block.SetU32(kGenFlags, block.U32(kGenFlags) & ~0x3u);
    block.SetDouble(kStart, s.startHz);
    block.SetDouble(kStop, s.stopHz);
    block.SetU32(kPointsPerOctave, std::uint32_t(s.pointsPerOctave));
    block.SetDouble(kTimeWindow, s.timeWindow);
    block.SetU16(kStartMode, std::uint16_t(static_cast<int>(s.start)));
    // Going through int16 keeps a negative (automatic) exponent's bit pattern in the 16-bit field.
    block.SetU16(kFftSize, std::uint16_t(std::int16_t(s.fftExponent)));
    block.SetU16(kFftWindow, std::uint16_t(s.windowType));
}

std::shared_ptr<curves::FrequencyResult> CalcFFT::Compute(const YDoubleVec& pir, PirSettings s,
                                                          curves::SettingsBlock& block) {
    linearMagnitude = false;
    s.linearAxis = false;
    s.sweepTable.clear();
    // `s` is a copy, so clamping never alters the caller's settings. A failed clamp means the
    // impulse cannot be analysed, and `block` stays untouched.
    if (!s.Clamp(s.sampleRate > 0.0 ? pir.Size() / s.sampleRate : 0.0)) return nullptr;
    auto r = std::make_shared<curves::FrequencyResult>();
    if (!BuildAxis(s, r->frequency)) return nullptr;
    if (!Analyse(pir, s, r->frequency, r->magnitude, r->phase, &r->minPhase, &r->groupDelay,
                 &r->minGroupDelay, true))
        return nullptr;
    // `block` is written only after a successful analysis; the result then gets its own copy.
    StoreFftSettings(s, block);
    r->settings = block;
    return r;
}

bool CalcFFT::ComputeAndDeliver(const curves::ImpulseRecord& pir, const PirSettings& settings,
                                curves::SettingsBlock& block, shell::IResultSink& sink, std::uint32_t flags) {
    auto r = Compute(pir.samples, settings, block);
    if (!r) return false;
    shell::ResultDelivery d;
    d.kind = shell::ResultKind::FrequencyResponse;
    d.title = pir.header.title.empty() ? kUntitled : pir.header.title;
    d.data = r;
    d.routingFlags = flags;
    return sink.Deliver(d);
}

}  // namespace sonbex::postprocessing
