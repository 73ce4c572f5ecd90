#pragma once
// One measurement from start to end on a message loop of its own: the
// engine takes the settings snapshot, generates the stimulus, records the
// noise and every pass, and the analyzer given turns the recordings into
// results. The headless program, the desktop program's measurement thread,
// the calibration procedures and the tests all run measurements this way.
//
//   MeasRun run(request);
//   YStdAnalyzer analyzer(sink, flags);
//   run.Run(analyzer);          // blocks until the run ended
//
// or, for the module's raw result lists of every pass:
//   std::vector<ResponseList> passes;
//   MeasurePasses(request, passes, error);
//
// Threads: Run on one thread (it runs the loop there); RequestStop from any.

#include "Platform/IClock.h"
#include "Platform/MessageLoop.h"
#include "Sonbex/Measurement/YAnalyzerBase.h"
#include "Sonbex/Measurement/YMeasEngine.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sonbex::measurement {

struct MeasureRequest {
    MeasConfig settings;  // the snapshot the run reads
    std::string title = "Untitled";
    IWaveBackend* devices = nullptr;
    YWaveformModules* modules = nullptr;
    IMeasLevels* levels = nullptr;        // null: a software output level
    ICalibration* calibration = nullptr;  // the modules' correction (the card's linearity); null: none
    platform::IPrompt* prompt = nullptr;  // messages and the prompts before passes (required)
    platform::IClock* clock = nullptr;    // the run loop's clock; null: the real one
    std::filesystem::path recordingDir;   // empty: a private folder of the run's own
    bool cyclic = false;                  // run again after each analysis until stopped
    int maxRuns = 0;                      // cyclic: stop after this many runs (0: no limit)
    std::function<void(const std::string&)> onStatus;
    std::function<void(int position, int range)> onProgress;
    std::function<void(int run)> onAnalysed;  // after each analysis
};

enum class MeasOutcome { Done, Failed, Cancelled, Stopped };

class MeasRun : public IMeasHost {
public:
    explicit MeasRun(MeasureRequest request);
    ~MeasRun() override;

    // Runs the measurement to its end. Done when the last analysis
    // succeeded; Failed after a reported error (or a failed analysis);
    // Cancelled when a prompt was cancelled; Stopped by RequestStop.
    MeasOutcome Run(YAnalyzerBase& analyzer);
    // Any thread: stops the card; the run ends without (further) analysis.
    void RequestStop();

    int Restarts() const { return restarts_; }
    int Runs() const { return runs_; }
    platform::MessageLoop& Loop() { return loop_; }

    // IMeasHost
    platform::IPrompt& Prompt() override { return *request_.prompt; }
    void OnStatus(const std::string& text) override;
    void OnProgress(int position, int range) override;
    void OnRecorded() override;
    void OnCloseRequest() override;
    void OnRunAbandoned() override;

private:
    MeasureRequest request_;
    platform::MessageLoop loop_;
    std::unique_ptr<YMeasEngine> engine_;
    YAnalyzerBase* analyzer_ = nullptr;
    MeasOutcome outcome_ = MeasOutcome::Failed;
    std::atomic<bool> stopRequested_{false};
    int restarts_ = 0, runs_ = 0;
};

// Runs a measurement and returns the module's result list of every pass (the
// tagged list of the stimulus interface: impulse responses, or a frequency
// axis with magnitude, phase and distortion). False with `error` set (the
// message the run showed, or why it ended) otherwise.
bool MeasurePasses(MeasureRequest request, std::vector<ResponseList>& passes, std::string& error);

}  // namespace sonbex::measurement
