/*
 * Turns a finished run's recordings into results. Analyze stores the engine and run state, sets
 * the stimulus mode and calls the concrete AnalyzeMeasurement, which loads each pass through
 * AnalysePass and picks tagged entries out with Entry. Pass files hold interleaved float pairs,
 * split here into one vector per channel; the spans given to the module point into those vectors,
 * so they last only until ReleaseRecording.
 */
#include "Sonbex/Measurement/YAnalyzerBase.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Measurement/YMeasEngine.h"
#include "Waveform/YLogSweep.h"

#include <cstdio>
#include <system_error>

namespace sonbex::measurement {

// Uses the same MakePolarPlan call as YMeasEngine::StartRun, so the analyzer expects as many
// passes as the run recorded.
int PassesFor(const MeasConfig& s) {
    const int type = s.MeasurementType();
    if (type == kTypeDeltaMass || type == kTypeDeltaCompliance) return 2;
    if (type == kTypePolar || type == kTypePolarEt1 || type == kTypePolarEt2)
        return MakePolarPlan(s.F64(off::kPolarStep), s.Has(kAnaSymmetricPolar), s.Has(kAnaMirrorHalf)).count;
    return 1;
}

bool YAnalyzerBase::Analyze(const std::string& title, YMeasEngine* engine) {
    title_ = title;
    engine_ = engine;
    if (!engine_ || !engine_->Stimulus()) return false;
    date_ = curves::AcquireDate::Now();
    notice_.clear();
    passes_ = PassesFor(engine_->Settings());
    const int type = engine_->Type();
    // Same mode rule as YMeasEngine::Start: 1 for the impedance and T/S types, 0 for the rest.
    linearMagnitude = type >= kTypeImpedance && type <= kTypeDeltaCompliance;
    engine_->Stimulus()->SetMode(linearMagnitude ? 1 : 0);
    const bool ok = AnalyzeMeasurement();
    ReleaseRecording();
    engine_->StepProgress();
    return ok;
}

bool YAnalyzerBase::LoadRecording(int pass) {
    ReleaseRecording();
    const auto path = engine_->RecordingName(pass);
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // Eight bytes per frame, two floats; a trailing partial frame is ignored, so 8004 bytes give
    // 1000 frames.
    const std::size_t n = std::size_t(bytes / 8);
    std::vector<float> frames;
    try {
        frames.resize(n * 2);
        recordings_.assign(2, std::vector<float>(n));
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        recordings_.clear();
        return false;
    }
    const bool ok = std::fread(frames.data(), 8, n, f) == n;
    std::fclose(f);
    if (!ok) {
        recordings_.clear();
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        recordings_[0][i] = frames[2 * i];
        recordings_[1][i] = frames[2 * i + 1];
    }
    return true;
}

void YAnalyzerBase::ReleaseRecording() { recordings_.clear(); }

bool YAnalyzerBase::AnalysePass(int pass, ResponseList& out) {
    if (!LoadRecording(pass)) return false;
    std::vector<std::span<const float>> view;
    for (const auto& c : recordings_) view.emplace_back(c);
    const MeasConfig& s = engine_->Settings();
    IWaveform& m = *engine_->Stimulus();
    m.ClearResponses(out);
    const bool ok =
        m.Analyze(view, out, std::max(1, s.Averages()), s.Has(kAnaWarmUp) ? kAnalyzeSkipFirst : 0);
    // The notice changes only on a successful log-sweep analysis; Analyze clears it before each
    // run.
    if (const auto* sweep = dynamic_cast<const YLogSweep*>(&m); ok && sweep)
        notice_ = sweep->HarmonicsLeftOutNotice();
    ReleaseRecording();
    // An empty result list fails even when the module reports success.
    return ok && !out.empty();
}

postprocessing::PirSettings YAnalyzerBase::Pir() const {
    return postprocessing::PirSettings::FromRecord(engine_->Settings().Data());
}

const MeasConfig& YAnalyzerBase::Settings() const { return engine_->Settings(); }

curves::SettingsBlock YAnalyzerBase::Block() const {
    return curves::SettingsBlock(MeasSettingsBlock::From(engine_->Settings()).bytes);
}

platform::IPrompt& YAnalyzerBase::Prompt() const { return engine_->Host().Prompt(); }

void YAnalyzerBase::Report(const char* text) const { Prompt().Show(text, platform::PromptIcon::Error); }

const YDoubleVec* YAnalyzerBase::Entry(const ResponseList& r, int tag, int which) {
    int seen = 0;
    // seen counts only matching tags, since the && stops before seen++ otherwise, so which 1
    // returns the second entry with that tag.
    for (const ResponseEntry& e : r)
        if (e.tag == tag && seen++ == which) return &e.data;
    return nullptr;
}

}  // namespace sonbex::measurement
