/*
 * Turns a run's recorded passes into result objects for the sink. AnalyzeMeasurement chooses
 * polar, impedance or response analysis from the engine's measurement type. Each pass comes from
 * AnalysePass. Response makes a dB frequency curve from it, using either a transfer function's
 * entries or an impulse response that Clean filters and Analyse converts. Finish then adds the
 * microphone compensation and the smoothing. Deliver wraps each result with the title and routing
 * flags and counts what the sink takes; a failure is reported and ends the analysis with false.
 */
#include "Sonbex/Measurement/YStdAnalyzer.h"

#include "Platform/YRegistry.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Measurement/YMeasEngine.h"
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/Shell/GlobalConfig.h"

#include <cmath>

namespace sonbex::measurement {

using postprocessing::MagnitudeDb;
using shell::ResultKind;

// Each stored value is used only when it can be read and lies in range; otherwise the struct's
// defaults stand (1/3 octave, average, filter method 0).
AnalyzerProcessing AnalyzerProcessingFromStore(platform::SettingsStore& store) {
    AnalyzerProcessing p;
    platform::YRegistry reg(store);
    std::int32_t v = 0;
    if (reg.Open(platform::SettingsSection(YSmooth::kSettingsSection), false)) {
        if (reg.ReadInt(YSmooth::kMethodValue, v) && v >= 0 && v < int(YSmooth::kMethodCaptions.size()))
            p.smoothMethod = v;
        if (reg.ReadInt(YSmooth::kFractionValue, v) && v >= 1) p.smoothFraction = v;
    }
    reg.Close();
    if (reg.Open(platform::SettingsSection(postprocessing::kPirFilterSection), false) &&
        reg.ReadInt(postprocessing::kPirFilterMethodValue, v) && (v == 0 || v == 1))
        p.pirFilterMethod = v;
    return p;
}

YStdAnalyzer::YStdAnalyzer(shell::IResultSink& sink, std::uint32_t routingFlags,
                           AnalyzerProcessing processing)
    : sink_(sink), flags_(routingFlags), processing_(std::move(processing)) {}

void YStdAnalyzer::Finish(const YDoubleVec& axis, YDoubleVec& mag, YDoubleVec& phase,
                          std::initializer_list<YDoubleVec*> further) const {
    const MeasConfig& s = Settings();
    // Compensation needs magnitude and phase of the axis's length; a phase of another size skips
    // the compensation entirely.
    if (s.UseMicCompensation() && processing_.microphone && mag.Size() == axis.Size() &&
        phase.Size() == axis.Size())
        YMicComp::Apply(*processing_.microphone, {axis.begin(), axis.end()}, {mag.begin(), mag.end()},
                        {phase.begin(), phase.end()});
    // The compensation above applies even when frequency smoothing is off.
    if (!s.Has(kAnaSmoothFrequency)) return;
    const YSmooth smooth;
    const int n = processing_.smoothFraction, method = processing_.smoothMethod;
    smooth.Smooth(axis, mag, n, method, true);
    smooth.Smooth(axis, phase, n, method, false);
    // Further curves not of the axis's length, such as ones left empty when the module gave none,
    // stay unsmoothed.
    for (YDoubleVec* v : further)
        if (v->Size() == axis.Size()) smooth.Smooth(axis, *v, n, method, true);
}

void YStdAnalyzer::Clean(YDoubleVec& pir) const {
    if (Settings().Has(kAnaAdaptiveFilter))
        postprocessing::YPIRCleaner().Clean(pir, processing_.pirFilterMethod, Settings().SampleRate());
}

bool YStdAnalyzer::Deliver(ResultKind kind, std::shared_ptr<const shell::IResultData> data) {
    shell::ResultDelivery d;
    d.kind = kind;
    d.title = title_;
    d.data = std::move(data);
    d.routingFlags = flags_;
    const bool taken = sink_.Deliver(d);
    if (taken) ++delivered_;
    return taken;
}

bool YStdAnalyzer::AnalyzeMeasurement() {
    // Reset so that Delivered counts only this analysis.
    delivered_ = 0;
    const int type = engine_->Type();
    if (type == kTypePolar || type == kTypePolarEt1 || type == kTypePolarEt2) return AnalyzePolar();
    // The impedance family is a range of type constants, from kTypeImpedance to
    // kTypeDeltaCompliance; every other type is a plain response.
    if (type >= kTypeImpedance && type <= kTypeDeltaCompliance) return AnalyzeImpedance();
    return AnalyzeResponse();
}

bool YStdAnalyzer::Response(const ResponseList& r, YDoubleVec& axis, YDoubleVec& mag, YDoubleVec& phase) {
    if (IsTransfer(r)) {
        const YDoubleVec* f = Entry(r, ResponseEntry::kFrequency);
        const YDoubleVec* m = Entry(r, ResponseEntry::kMagnitude);
        const YDoubleVec* p = Entry(r, ResponseEntry::kPhase);
        if (!f || !m || !p || m->Size() != f->Size() || p->Size() != f->Size()) {
            Report(kAnalysisFailed);
            return false;
        }
        axis = *f;
        phase = *p;
        if (!mag.Resize(m->Size())) return false;
        // Transfer magnitudes are linear and become dB point by point; frequency and phase are
        // copied unchanged.
        for (int i = 0; i < m->Size(); ++i) mag[i] = MagnitudeDb((*m)[i]);
        return true;
    }
    postprocessing::PirSettings s = Pir();
    // Copied because the list is const and the cleaning filters the samples in place.
    YDoubleVec pir = r[0].data;
    Clean(pir);
    // The null outputs leave out the minimum-phase and group-delay curves.
    if (!Analyse(pir, s, axis, mag, phase, nullptr, nullptr, nullptr, false)) {
        Report(kAnalysisFailed);
        return false;
    }
    return true;
}

bool YStdAnalyzer::AnalyzePolar() {
    auto result = std::make_shared<curves::PolarResult>();
    curves::PolarSet& set = result->set;
    const PolarPlan& plan = engine_->Polar();
    // Passes beyond the plan's count of angles are ignored.
    const int passes = std::min(passes_, plan.count);
    for (int i = 0; i < passes; ++i) {
        ResponseList r;
        if (!AnalysePass(i, r)) {
            Report(kAnalysisFailed);  // the half-built plot is dropped
            return false;
        }
        YDoubleVec axis, mag, phase;
        if (!Response(r, axis, mag, phase)) return false;
        Finish(axis, mag, phase);
        // The first pass fixes the frequency axis and the header, and every later pass must match
        // that axis length.
        if (i == 0) {
            set.frequency = axis;
            set.header.acquired = date_;
            set.header.settings = Block();
            set.header.SetTitle(title_);
        } else if (axis.Size() != set.frequency.Size()) {
            Report(kWindowInitFailed);
            return false;
        }
        const double angle = plan.Angle(i);
        set.angles.Resize(i + 1);
        set.angles[i] = angle;
        // The pass at 0° (within 1e-9) becomes the reference; if several match, the last one wins.
        if (std::abs(angle) < 1e-9) set.referenceAngle = i;
        set.magnitude.push_back(std::move(mag));
        set.phase.push_back(std::move(phase));
    }
    // The sink may refuse the plot without the analysis failing.
    Deliver(ResultKind::Polar, result);
    return true;
}

bool YStdAnalyzer::AnalyzeImpedance() {
    const MeasConfig& s = Settings();
    // One calculator serves every pass.
    postprocessing::YImpedanceCalc calc(ImpedanceSetupOf(s), CalibrationSettingOf(s),
                                        processing_.calibrationDir);
    auto result = std::make_shared<curves::ImpedanceResult>();
    curves::ImpedanceSet& set = result->set;
    const int passes = passes_;
    for (int i = 0; i < passes; ++i) {
        ResponseList r;
        if (!AnalysePass(i, r)) {
            Report(kAnalysisFailed);
            return false;
        }
        YDoubleVec axis, mag, phase, refMag, refPhase;
        if (IsTransfer(r)) {
            // The transfer case takes the first and second magnitude and phase entries as the
            // measured and reference channels.
            const YDoubleVec *f = Entry(r, ResponseEntry::kFrequency),
                             *m = Entry(r, ResponseEntry::kMagnitude), *p = Entry(r, ResponseEntry::kPhase),
                             *m2 = Entry(r, ResponseEntry::kMagnitude, 1),
                             *p2 = Entry(r, ResponseEntry::kPhase, 1);
            if (!f || !m || !p || !m2 || !p2) {
                Report(kAnalysisFailed);
                return false;
            }
            axis = *f, mag = *m, phase = *p, refMag = *m2, refPhase = *p2;
        } else {
            if (r.size() < 2) {
                Report(kAnalysisFailed);
                return false;
            }
            // Separate copies, because Analyse may change the settings it is given and each
            // channel must start from the same ones.
            postprocessing::PirSettings ps = Pir(), ps2 = Pir();
            YDoubleVec axis2;
            if (!Analyse(r[0].data, ps, axis, mag, phase, nullptr, nullptr, nullptr, false) ||
                !Analyse(r[1].data, ps2, axis2, refMag, refPhase, nullptr, nullptr, nullptr, false)) {
                Report(kPirAnalysisFailed);
                return false;
            }
        }
        std::vector<double> fv(axis.begin(), axis.end()), mv(mag.begin(), mag.end()),
            pv(phase.begin(), phase.end()), rm(refMag.begin(), refMag.end()),
            rp(refPhase.begin(), refPhase.end());
        // The results come back in mv and pv, which are then copied into zm and zp.
        if (!calc.ComputeImpedance(fv, mv, pv, rm, rp, !processing_.calibrationDir.empty(), false)) {
            Report(kAnalysisFailed);
            return false;
        }
        YDoubleVec zm(int(mv.size())), zp(int(pv.size()));
        for (std::size_t k = 0; k < mv.size(); ++k) zm[int(k)] = mv[k], zp[int(k)] = pv[k];
        // Impedance curves have their own smoothing flag and no microphone compensation.
        if (s.Has(kAnaSmoothImpedance)) {
            const YSmooth smooth;
            smooth.Smooth(axis, zm, processing_.smoothFraction, processing_.smoothMethod, true);
            smooth.Smooth(axis, zp, processing_.smoothFraction, processing_.smoothMethod, false);
        }
        // Pass 0 gives the main curve, and each later pass overwrites the loaded curve, so with
        // three passes the third wins.
        if (i == 0) {
            set.frequency = axis;
            set.magnitude = zm;
            set.phase = zp;
        } else {
            set.loadedMagnitude = zm;
            set.loadedPhase = zp;
            set.hasLoaded = true;
        }
    }
    // Without a second pass the loaded curves are one-element placeholders and hasLoaded stays
    // false.
    if (!set.hasLoaded) {
        set.loadedMagnitude = YDoubleVec(1);
        set.loadedPhase = YDoubleVec(1);
    }
    set.header.acquired = date_;
    set.header.settings = Block();
    set.header.SetTitle(title_);
    const int type = engine_->Type();
    // Only the two delta types ask for the Thiele-Small run.
    result->runThieleSmall = type == kTypeDeltaMass || type == kTypeDeltaCompliance;
    // Unlike the polar and response paths, a refused impedance result is reported as a failure.
    if (!Deliver(ResultKind::Impedance, result)) {
        Report(kCouldntCreateWindow);
        return false;
    }
    return true;
}

bool YStdAnalyzer::AnalyzeResponse() {
    ResponseList r;
    if (!AnalysePass(0, r)) {
        Report(kAnalysisFailed);
        return false;
    }
    const auto date = date_;
    // Only pass 0 is analysed for a response.
    if (IsTransfer(r)) {
        // A module's frequency response never makes an impulse window.
        auto fr = std::make_shared<curves::FrequencyResult>();
        // Response reports its own failures.
        if (!Response(r, fr->frequency, fr->magnitude, fr->phase)) return false;
        const int n = fr->frequency.Size();
        const auto take = [&](int tag, YDoubleVec& into) {
            const YDoubleVec* v = Entry(r, tag);
            // A distortion curve whose length differs from the response's is left out.
            if (v && v->Size() == n) into = *v;
        };
        take(ResponseEntry::kThd, fr->thd);
        take(ResponseEntry::kThdN, fr->thdN);
        take(ResponseEntry::kH2, fr->h2);
        take(ResponseEntry::kH3, fr->h3);
        take(ResponseEntry::kH4, fr->h4);
        take(ResponseEntry::kH5, fr->h5);
        Finish(fr->frequency, fr->magnitude, fr->phase,
               {&fr->thd, &fr->thdN, &fr->h2, &fr->h3, &fr->h4, &fr->h5});
        fr->acquired = date;
        fr->settings = Block();
        Deliver(ResultKind::FrequencyResponse, fr);
        return true;
    }

    YDoubleVec& pir = r[0].data;
    Clean(pir);
    std::shared_ptr<curves::FrequencyResult> fr;
    postprocessing::PirSettings ps = Pir();
    // A failed frequency analysis is reported but does not stop the impulse delivery.
    if (flags_ & shell::kOpenFrequencyWindow) {
        fr = std::make_shared<curves::FrequencyResult>();
        if (!Analyse(pir, ps, fr->frequency, fr->magnitude, fr->phase, &fr->minPhase, &fr->groupDelay,
                     &fr->minGroupDelay, false)) {
            Report(kPirAnalysisFailed);
            fr.reset();
        }
    }
    // The settings delivered carry what the analysis found (the start of Auto mode).
    MeasConfig found = Settings();
    ps.StoreInto(found.Data());
    // One block built from the found settings serves both the impulse and the frequency result;
    // the transfer branch above uses Block() unchanged.
    const curves::SettingsBlock block(MeasSettingsBlock::From(found).bytes);
    if (flags_ & shell::kOpenImpulseWindow) {
        auto ir = std::make_shared<curves::ImpulseResult>();
        // The impulse delivered is the one after Clean.
        ir->record.samples = pir;
        ir->record.header.acquired = date;
        ir->record.header.settings = block;
        ir->record.header.SetTitle(title_);
        Deliver(ResultKind::Impulse, ir);
    }
    if (fr) {
        Finish(fr->frequency, fr->magnitude, fr->phase);
        fr->acquired = date;
        fr->settings = block;
        Deliver(ResultKind::FrequencyResponse, fr);
    }
    return true;
}

}  // namespace sonbex::measurement
