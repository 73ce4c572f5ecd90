/*
 * Drives one measurement. Run builds a YMeasEngine with this object as its host, starts it, and
 * spins the message loop until a host callback or a stop quits the loop. OnRecorded analyses each
 * recording and then either starts the next cyclic run or quits. OnCloseRequest and OnRunAbandoned
 * end the loop with their own outcome. MeasurePasses wraps a single non-cyclic run with an
 * analyzer that keeps every pass's result list.
 */
#include "Sonbex/Measurement/MeasRun.h"

#include "Platform/IPrompt.h"

namespace sonbex::measurement {

// loop_ is declared after request_, so request_ has already been moved in when the loop reads its
// clock.
MeasRun::MeasRun(MeasureRequest request)
    : request_(std::move(request)),
      loop_(request_.clock ? *request_.clock : platform::SteadyClock::Instance()) {}

MeasRun::~MeasRun() { engine_.reset(); }

MeasOutcome MeasRun::Run(YAnalyzerBase& analyzer) {
    analyzer_ = &analyzer;
    outcome_ = MeasOutcome::Failed;
    runs_ = 0;
    if (!request_.prompt) return outcome_;
    MeasEnvironment env;
    env.loop = &loop_;
    env.devices = request_.devices;
    env.modules = request_.modules;
    env.levels = request_.levels;
    env.calibration = request_.calibration;
    env.recordingDir = request_.recordingDir;
    engine_ = std::make_unique<YMeasEngine>(env, *this);
    bool quit = false;
    // A stop requested while the stimulus was being created ends the run before any recording
    // starts.
    if (!engine_->Start(request_.settings, true) || !engine_->CreateStimulus() || stopRequested_ ||
        !engine_->StartRun())
        quit = true;
    if (!quit) loop_.Run();
    // A stop overrides every outcome except Done.
    if (stopRequested_ && outcome_ != MeasOutcome::Done) outcome_ = MeasOutcome::Stopped;
    // Read here because the engine is destroyed on the next line.
    restarts_ = engine_->Restarts();
    engine_.reset();  // deletes the recordings
    analyzer_ = nullptr;
    return outcome_;
}

// Only the atomic flag is set from the calling thread; the stop itself is posted to the loop, so
// the engine is touched only by the thread running Run.
void MeasRun::RequestStop() {
    stopRequested_ = true;
    loop_.PostTask([this] {
        if (engine_)
            engine_->Stop();
        else
            loop_.Quit();
    });
}

void MeasRun::OnStatus(const std::string& text) {
    if (request_.onStatus) request_.onStatus(text);
}

void MeasRun::OnProgress(int position, int range) {
    if (request_.onProgress) request_.onProgress(position, range);
}

void MeasRun::OnRecorded() {
    const bool ok = analyzer_->Analyze(request_.title, engine_.get());
    ++runs_;
    // A notice stays in the status line until the next run's status.
    OnStatus(analyzer_->Notice().empty() ? std::string(kStatusIdle) : analyzer_->Notice());
    if (request_.onAnalysed) request_.onAnalysed(runs_);
    outcome_ = ok ? MeasOutcome::Done : MeasOutcome::Failed;
    // With maxRuns 3, the third analysis leaves runs_ at 3, so 3 < 3 fails and the loop quits; a
    // maxRuns of 0 sets no limit.
    const bool again =
        ok && request_.cyclic && !stopRequested_ && (request_.maxRuns <= 0 || runs_ < request_.maxRuns);
    if (again && engine_->StartRun()) return;
    loop_.Quit();
}

void MeasRun::OnCloseRequest() {
    // Done stands only if at least one analysis has finished.
    if (outcome_ != MeasOutcome::Done || runs_ == 0)
        outcome_ = stopRequested_ ? MeasOutcome::Stopped : MeasOutcome::Failed;
    loop_.Quit();
}

void MeasRun::OnRunAbandoned() {
    outcome_ = MeasOutcome::Cancelled;
    loop_.Quit();
}

namespace {

class PassCollector : public YAnalyzerBase {
public:
    std::vector<ResponseList>* out = nullptr;

protected:
    bool AnalyzeMeasurement() override {
        out->clear();
        // Stops at the first pass that fails and leaves the lists collected up to that pass in
        // out.
        for (int i = 0; i < passes_; ++i) {
            ResponseList r;
            if (!AnalysePass(i, r)) return false;
            out->push_back(std::move(r));
        }
        return true;
    }
};

// Remembers the last message shown and passes everything on.
class NotingPrompt : public platform::IPrompt {
public:
    explicit NotingPrompt(platform::IPrompt& inner) : inner_(inner) {}
    platform::PromptAnswer Ask(const platform::PromptRequest& r) override {
        // Only error messages are kept, and the latest one wins.
        if (r.icon == platform::PromptIcon::Error) last = r.text;
        return inner_.Ask(r);
    }
    std::string last;

private:
    platform::IPrompt& inner_;
};

}  // namespace

bool MeasurePasses(MeasureRequest request, std::vector<ResponseList>& passes, std::string& error) {
    if (!request.prompt) {
        error = "no prompt service";
        return false;
    }
    NotingPrompt noting(*request.prompt);
    request.prompt = &noting;
    // Forced to a single run, so passes holds the lists of one measurement only.
    request.cyclic = false;
    PassCollector collector;
    collector.out = &passes;
    MeasRun run(std::move(request));
    const MeasOutcome o = run.Run(collector);
    if (o == MeasOutcome::Done) return true;
    // An error message shown during the run takes precedence over the generic reason derived from
    // the outcome.
    error = !noting.last.empty()          ? noting.last
            : o == MeasOutcome::Cancelled ? std::string("the run was cancelled at a prompt")
            : o == MeasOutcome::Stopped   ? std::string("the run was stopped")
                                          : std::string(kAnalysisFailed);
    return false;
}

}  // namespace sonbex::measurement
