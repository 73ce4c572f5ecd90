/*
 * Maps each native curve file type to a factory that builds a window-less graph model for a named
 * view. Callers find a row with FindGraphKind, or list every row with GraphKinds, and then call
 * its make function with the document and the view name. Every model holds the document by
 * reference, so the document must outlive it. An empty view name gives the model's default view;
 * an unknown name returns null and puts the accepted names in `error`. CsdPicture lets a CSD set
 * be drawn through IGraphWnd by passing it straight to DrawCsd.
 */
#include "Sonbex/Views/GraphKinds.h"

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/CsdGraph.h"
#include "Sonbex/Views/FreqGraphModel.h"
#include "Sonbex/Views/ImpedanceGraphModel.h"
#include "Sonbex/Views/MeasGraphModel.h"

namespace sonbex::views {

namespace {

std::unique_ptr<ywin::IGraphWnd> MakeFreq(curves::CurveDocument& doc, const std::string& view,
                                          std::string& error) {
    auto m = std::make_unique<FreqGraphModel>(doc);
    // ApplyOptions runs with the default options. The branches below change only which families
    // are shown, not the phase unwrapping or the distortion unit, so it is not run again.
    m->ApplyOptions();
    if (view.empty() || view == "response") return m;
    if (view == "groupdelay") {
        // Phase is hidden and the measured group delay is shown. THD keeps its default of true, so
        // it still shows.
        m->options.phase = 0;
        m->options.groupDelay = 1;
    } else if (view == "distortion") {
        m->options.phase = 0;
        m->options.thd = m->options.thdN = m->options.h2 = m->options.h3 = m->options.h4 = m->options.h5 =
            true;
    } else if (view == "magnitude") {
        // Phase and THD are turned off, and the other distortion flags default to false, so only
        // the magnitude family is left.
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
    // Each name here must match a name in this kind's `views` string in kKinds.
    static constexpr struct {
        const char* name;
        ImpulseView view;
    } kViews[] = {{"pir", ImpulseView::Impulse},
                  {"step", ImpulseView::Step},
                  {"schroeder", ImpulseView::Schroeder},
                  {"etc", ImpulseView::Etc},
                  {"logsquared", ImpulseView::LogSquared}};
    auto m = std::make_unique<MeasGraphModel>(doc);
    // With no view name, SetView is not called, so the model keeps its own default view.
    if (view.empty()) return m;
    for (const auto& v : kViews)
        if (view == v.name) {
            m->SetView(v.view);
            return m;
        }
    error = "unknown view '" + view + "' (pir, step, schroeder, etc, logsquared)";
    return nullptr;
}

// The CSD document drawn as its window draws it, waterfall or sonogram.
class CsdPicture : public ywin::IGraphWnd {
public:
    // Keeps only a reference to the set, so doc.csd must outlive the picture. The draw flags are
    // ignored, and the rectangle is fixed at 800 by 600.
    CsdPicture(const curves::CsdSet& set, CsdView view) : set_(set), view_(view) {}
    void Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned) override {
        DrawCsd(g.Canvas(), set_, view_, area);
    }
    ywin::YRect GetRect() const override { return {0, 0, 800, 600}; }
    std::string KindName() const override { return "CSD Graph"; }
    std::string Title() const override { return set_.header.title; }

private:
    const curves::CsdSet& set_;
    CsdView view_;
};

std::unique_ptr<ywin::IGraphWnd> MakeCsd(curves::CurveDocument& doc, const std::string& view,
                                         std::string& error) {
    if (view.empty() || view == "waterfall") return std::make_unique<CsdPicture>(doc.csd, CsdView::Waterfall);
    if (view == "sonogram") return std::make_unique<CsdPicture>(doc.csd, CsdView::Sonogram);
    error = "unknown view '" + view + "' (waterfall, sonogram)";
    return nullptr;
}

// Each `views` string must list exactly the names its make function accepts, because that string
// is what is shown as the accepted values for --view.
constexpr GraphKind kKinds[] = {
    {curves::CurveFileType::Sxf, ".sxf", "response|magnitude|groupdelay|distortion", MakeFreq},
    {curves::CurveFileType::Sxz, ".sxz", "impedance|log|nyquist", MakeImpedance},
    {curves::CurveFileType::Sxp, ".sxp", "pir|step|schroeder|etc|logsquared", MakeImpulse},
    {curves::CurveFileType::Csd, ".csd", "waterfall|sonogram", MakeCsd},
};

}  // namespace

std::span<const GraphKind> GraphKinds() { return kKinds; }

// Linear search that returns the first row with a matching type, or null for a type that has no
// row.
const GraphKind* FindGraphKind(curves::CurveFileType type) {
    for (const GraphKind& k : kKinds)
        if (k.type == type) return &k;
    return nullptr;
}

}  // namespace sonbex::views
