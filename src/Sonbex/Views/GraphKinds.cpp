#include "Sonbex/Views/GraphKinds.h"

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/FreqGraphModel.h"
#include "Sonbex/Views/ImpedanceGraphModel.h"
#include "Sonbex/Views/MeasGraphModel.h"

namespace sonbex::views {

namespace {

std::unique_ptr<ywin::IGraphWnd> MakeFreq(curves::CurveDocument& doc, const std::string& view,
                                          std::string& error) {
    auto m = std::make_unique<FreqGraphModel>(doc);
    m->ApplyOptions();
    if (view.empty() || view == "response") return m;
    if (view == "groupdelay") {
        m->options.phase = 0;
        m->options.groupDelay = 1;
    } else if (view == "distortion") {
        m->options.phase = 0;
        m->options.thd = m->options.thdN = m->options.h2 = m->options.h3 = true;
    } else if (view == "magnitude") {
        m->options.phase = 0;
        m->options.thd = false;
    } else {
        error = "unknown view '" + view + "' (response, magnitude, groupdelay, distortion)";
        return nullptr;
    }
    return m;
}

std::unique_ptr<ywin::IGraphWnd> MakeImpedance(curves::CurveDocument& doc, const std::string& view,
                                               std::string& error) {
    auto m = std::make_unique<ImpedanceGraphModel>(doc);
    if (view.empty() || view == "impedance") return m;
    if (view == "log")
        m->options.logMagnitude = true;
    else if (view == "nyquist")
        m->options.nyquist = true;
    else {
        error = "unknown view '" + view + "' (impedance, log, nyquist)";
        return nullptr;
    }
    return m;
}

std::unique_ptr<ywin::IGraphWnd> MakeImpulse(curves::CurveDocument& doc, const std::string& view,
                                             std::string& error) {
    static constexpr struct {
        const char* name;
        ImpulseView view;
    } kViews[] = {{"pir", ImpulseView::Impulse},
                  {"step", ImpulseView::Step},
                  {"schroeder", ImpulseView::Schroeder},
                  {"etc", ImpulseView::Etc},
                  {"logsquared", ImpulseView::LogSquared}};
    auto m = std::make_unique<MeasGraphModel>(doc);
    if (view.empty()) return m;
    for (const auto& v : kViews)
        if (view == v.name) {
            m->SetView(v.view);
            return m;
        }
    error = "unknown view '" + view + "' (pir, step, schroeder, etc, logsquared)";
    return nullptr;
}

constexpr GraphKind kKinds[] = {
    {curves::CurveFileType::Sxf, ".sxf", "response|magnitude|groupdelay|distortion", MakeFreq},
    {curves::CurveFileType::Sxz, ".sxz", "impedance|log|nyquist", MakeImpedance},
    {curves::CurveFileType::Sxp, ".sxp", "pir|step|schroeder|etc|logsquared", MakeImpulse},
};

}  // namespace

std::span<const GraphKind> GraphKinds() { return kKinds; }

const GraphKind* FindGraphKind(curves::CurveFileType type) {
    for (const GraphKind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

}  // namespace sonbex::views
