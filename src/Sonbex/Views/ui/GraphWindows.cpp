#include "Sonbex/Views/ui/GraphWindows.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/CurveResults.h"
#include "Sonbex/Curves/ui/FreqCurveListDialog.h"
#include "Sonbex/PostProcessing/ui/CalcTSDialog.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Views/GraphCommands.h"
#include "Sonbex/Views/ImpulseFromCurve.h"
#include "YWin/SmoothDial.h"
#include "YWin/YHourglass.h"
#include "YWin/YNormalize.h"

#include <QComboBox>
#include <QMenu>
#include <QTimer>

namespace sonbex::views {

namespace {

QString Q(const char* s) { return QString::fromUtf8(s); }

void AddWindowArrangement(QMenu& menu) {
    // 801 .. 805 go to the frame.
    menu.addSeparator();
}

}  // namespace

// ---------------------------------------------------------------- FreqGraph

FreqGraph::FreqGraph(Services services, QWidget* parent)
    : GraphWindow(curves::CurveFileType::Sxf, std::move(services), parent), model_(doc_) {
    setObjectName(QStringLiteral("freqGraph"));
    if (services_.store) model_.options.Load(*services_.store);
    if (services_.speedOfSound) model_.speedOfSound = services_.speedOfSound();
    Refresh();
}

FreqGraph::~FreqGraph() = default;

void FreqGraph::SaveOptions() {
    if (services_.store) model_.options.Save(*services_.store);
}

int FreqGraph::KindId() const { return shell::kind::kFrequencyGraph; }

bool FreqGraph::LoadFile(const std::string& path, bool append) {
    if (!GraphWindow::LoadFile(path, append)) return false;
    model_.ApplyOptions();
    update();
    return true;
}

std::unique_ptr<QMenu> FreqGraph::BuildContextMenu() {
    using namespace gcmd;
    auto menu = GraphWindow::BuildContextMenu();
    const FreqGraphModel& m = model_;
    const bool any = !doc_.frequency.Empty();
    AddItem(*menu, kSmooth, Q("&Smooth Curve(s)"), false, false, any);
    AddItem(*menu, kNormalize, Q("&Normalize"), false, false, any);
    AddItem(*menu, kConvertToImpulse, Q("Convert to Impulse Response"), false, false,
            doc_.frequency.Size() == 1 && services_.showImpulse);
    menu->addSeparator();
    AddItem(*menu, kShowMagnitude, Q("Show &Magnitude"), m.IsChecked(kShowMagnitude), true);
    QMenu* range = menu->addMenu(Q("Magnitude range"));
    AddItem(*range, kAutoRange, Q("&Auto range"), m.IsChecked(kAutoRange), true);
    static const char* kRanges[] = {"160 dB", "140 dB", "120 dB", "100 dB", "80 dB", "60 dB", "50 dB",
                                    "40 dB",  "25 dB",  "20 dB",  "10 dB",  "5 dB",  "2 dB",  "1 dB"};
    for (int i = 0; i < 14; ++i)
        AddItem(*range, kRange160 + i, Q(kRanges[i]), m.IsChecked(kRange160 + i), true);
    menu->addSeparator();
    AddItem(*menu, kMeasuredPhase, Q("Measured Phase"), m.IsChecked(kMeasuredPhase), true);
    AddItem(*menu, kMinimumPhase, Q("Minimum Phase"), m.IsChecked(kMinimumPhase), true);
    AddItem(*menu, kExcessPhase, Q("Excess Phase"), m.IsChecked(kExcessPhase), true);
    AddItem(*menu, kPhaseUnwrapped, Q("Show Phase Unwrapped"), m.IsChecked(kPhaseUnwrapped), true);
    menu->addSeparator();
    AddItem(*menu, kMeasuredGroupDelay, Q("Measured Group-Delay"), m.IsChecked(kMeasuredGroupDelay), true);
    AddItem(*menu, kMinimumGroupDelay, Q("Minimum Group-Delay"), m.IsChecked(kMinimumGroupDelay), true);
    AddItem(*menu, kExcessGroupDelay, Q("Excess Group-Delay"), m.IsChecked(kExcessGroupDelay), true);
    AddItem(*menu, kGroupDelayAsDistance, Q("Show as distance in mm"), m.IsChecked(kGroupDelayAsDistance),
            true);
    menu->addSeparator();
    AddItem(*menu, kShowThd, Q("Show &THD"), m.IsChecked(kShowThd), true);
    AddItem(*menu, kShowThdN, Q("Show THD+&Noise"), m.IsChecked(kShowThdN), true);
    AddItem(*menu, kShowH2, Q("Show 2:nd Harmonic"), m.IsChecked(kShowH2), true);
    AddItem(*menu, kShowH3, Q("Show 3:rd Harmonic"), m.IsChecked(kShowH3), true);
    AddItem(*menu, kPercentDistortion, Q("Percentage scale"), m.IsChecked(kPercentDistortion), true);
    menu->addSeparator();
    AddItem(*menu, kIsZoomed, Q("Is zoomed..."), m.IsZoomed(), true, m.IsZoomed());
    AddItem(*menu, kShowGrid, Q("Show grid"), m.IsChecked(kShowGrid), true);
    AddWindowArrangement(*menu);
    return menu;
}

bool FreqGraph::RunCommand(int id) {
    if (id == gcmd::kSmooth) {
        StartSmooth();
        return true;
    }
    if (id == gcmd::kNormalize) {
        StartNormalize();
        return true;
    }
    if (id == gcmd::kConvertToImpulse) {
        ConvertToImpulse();
        return true;
    }
    if (model_.Command(id)) {
        Refresh();
        return true;
    }
    return GraphWindow::RunCommand(id);
}

bool FreqGraph::ZoomTo(const ywin::YRect& rect) { return model_.Zoom(Area(), rect); }

std::vector<std::string> FreqGraph::ReadoutAt(QPoint p) const { return model_.Readout(Area(), p.x()); }

void FreqGraph::UndoLast() { model_.Undo(); }

void FreqGraph::ApplyToChosen(std::function<void(const std::vector<std::size_t>&)> step, bool) {
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < doc_.frequency.Size(); ++i) all.push_back(i);
    if (all.size() <= 1 || !services_.modalDialogs) {
        step(all);
        return;
    }
    curves::FreqCurveListDialog picker(doc_.frequency, curves::FreqCurveListDialog::Purpose::Select, this);
    picker.Create(true);
    if (!picker.Picked().empty()) step(picker.Picked());
}

void FreqGraph::ConvertToImpulse() {
    if (doc_.frequency.Size() != 1 || !services_.showImpulse) return;
    ImpulseConversion result;
    {
        ywin::YHourglass wait;
        if (!views::ConvertToImpulse(doc_.frequency[0], model_.options.unwrapped, result)) return;
    }
    if (!result.note.empty() && services_.prompt)
        services_.prompt->Show(result.note, platform::PromptIcon::Information);
    if (!services_.showImpulse(result.record) && services_.prompt)
        services_.prompt->Show("Couldn't create a window ! ", platform::PromptIcon::Error);
}

void FreqGraph::StartSmooth() {
    if (doc_.frequency.Empty() || !services_.store || !services_.prompt) return;
    ApplyToChosen(
        [this](const std::vector<std::size_t>& which) {
            const int ppo = doc_.frequency[which.front()].PointsPerOctave();
            auto* d = new ywin::SmoothDial(*services_.store, *services_.prompt, ppo, this);
            dialog_.reset(d);
            connect(d, &QDialog::finished, this, [this, d, which](int result) {
                if (result != QDialog::Accepted) return;
                ywin::YHourglass wait;
                model_.Smooth(which, d->fraction, d->method);
                Refresh();
            });
            d->Create(services_.modalDialogs);
        },
        true);
}

void FreqGraph::StartNormalize() {
    if (doc_.frequency.Empty() || !services_.store || !services_.prompt) return;
    ApplyToChosen(
        [this](const std::vector<std::size_t>& which) {
            auto* d = new ywin::YNormalize(*services_.store, *services_.prompt, this);
            dialog_.reset(d);
            connect(d, &QDialog::finished, this, [this, d, which](int result) {
                if (result != QDialog::Accepted) return;
                const YNormalizeSettings& s = d->Settings();
                if (s.method == YNormalizeSettings::kAddOffset)
                    model_.AddLevel(which, s.offset);
                else
                    model_.Normalize(which, s.frequency);
                Refresh();
            });
            d->Create(services_.modalDialogs);
        },
        false);
}

// ---------------------------------------------------------------- ImpedanceGraph

ImpedanceGraph::ImpedanceGraph(Services services, QWidget* parent)
    : GraphWindow(curves::CurveFileType::Sxz, std::move(services), parent), model_(doc_) {
    setObjectName(QStringLiteral("impedanceGraph"));
    if (services_.store) model_.options.Load(*services_.store);
    Refresh();
}

ImpedanceGraph::~ImpedanceGraph() = default;

void ImpedanceGraph::SaveOptions() {
    if (services_.store) model_.options.Save(*services_.store);
}

int ImpedanceGraph::KindId() const { return shell::kind::kImpedanceGraph; }

std::unique_ptr<QMenu> ImpedanceGraph::BuildContextMenu() {
    using namespace gcmd;
    auto menu = GraphWindow::BuildContextMenu();
    const ImpedanceGraphModel& m = model_;
    AddItem(*menu, kThieleSmall, Q("&Thiele-Small Parameters"), false, false,
            doc_.impedance.frequency.Size() > 0);
    AddItem(*menu, kNyquistPlot, Q("Show &Nyquist Plot"), m.IsChecked(kNyquistPlot), true);
    QMenu* curves = menu->addMenu(Q("Show &Curves"));
    AddItem(*curves, kShowFreeMagnitude, Q("&Unaffected Magnitude"), m.IsChecked(kShowFreeMagnitude), true);
    AddItem(*curves, kShowFreePhase, Q("Unaffected &Phase"), m.IsChecked(kShowFreePhase), true);
    AddItem(*curves, kShowLoadedMagnitude, Q("L&oaded Magnitude"), m.IsChecked(kShowLoadedMagnitude), true);
    AddItem(*curves, kShowLoadedPhase, Q("Loa&ded Phase"), m.IsChecked(kShowLoadedPhase), true);
    AddItem(*menu, kLogMagnitude, Q("Show &Logarithmic Magnitude"), m.IsChecked(kLogMagnitude), true);
    menu->addSeparator();
    AddItem(*menu, kIsZoomed, Q("Is zoomed..."), m.IsZoomed(), true, m.IsZoomed());
    AddItem(*menu, kShowGrid, Q("Show grid"), m.IsChecked(kShowGrid), true);
    AddWindowArrangement(*menu);
    return menu;
}

bool ImpedanceGraph::RunCommand(int id) {
    if (id == gcmd::kThieleSmall) {
        StartThieleSmall();
        return true;
    }
    if (model_.Command(id)) {
        Refresh();
        return true;
    }
    return GraphWindow::RunCommand(id);
}

bool ImpedanceGraph::ZoomTo(const ywin::YRect& rect) { return model_.Zoom(Area(), rect); }

std::vector<std::string> ImpedanceGraph::ReadoutAt(QPoint p) const {
    return model_.Readout(Area(), p.x(), p.y());
}

void ImpedanceGraph::StartThieleSmall() {
    if (doc_.impedance.frequency.Size() == 0 || !services_.prompt) return;
    postprocessing::CalcTSServices s;
    s.prompt = services_.prompt;
    s.database = services_.speakerDatabase;
    s.store = services_.store;
    s.changed = [this] {
        doc_.SetModified(true);
        Refresh();
    };
    if (auto d = postprocessing::OpenCalcTSOnSet(doc_.impedance, std::move(s), services_.modalDialogs, this))
        dialog_ = std::move(d);
}

bool ImpedanceGraph::TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) {
    if (!GraphWindow::TakeResult(delivery, action)) return false;
    const auto* r = dynamic_cast<const curves::ImpedanceResult*>(delivery.data.get());
    // Once the delivery has returned: the run that handed the set over ends first.
    if (r && r->runThieleSmall) QTimer::singleShot(0, this, [this] { RunCommand(gcmd::kThieleSmall); });
    return true;
}

// ---------------------------------------------------------------- YMeasGraph

YMeasGraph::YMeasGraph(Services services, QWidget* parent)
    : GraphWindow(curves::CurveFileType::Sxp, std::move(services), parent), model_(doc_) {
    setObjectName(QStringLiteral("impulseGraph"));
    if (services_.store) model_.options.Load(*services_.store);
    model_.hooks = services_.impulseHooks;
    views_ = new QComboBox(this);
    views_->setObjectName(QStringLiteral("viewSelector"));
    for (int v = 0; v < kImpulseViewCount; ++v) views_->addItem(Q(ImpulseViewName(ImpulseView(v))));
    views_->move(4, 0);
    views_->adjustSize();
    connect(views_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i < 0 || i >= kImpulseViewCount || ImpulseView(i) == model_.View()) return;
        model_.SetView(ImpulseView(i));
        update();
    });
    Refresh();
}

YMeasGraph::~YMeasGraph() = default;

void YMeasGraph::SaveOptions() {
    if (services_.store) model_.options.Save(*services_.store);
}

int YMeasGraph::KindId() const { return shell::kind::kImpulseGraph; }

void YMeasGraph::ShowRecord(const curves::ImpulseRecord& record) {
    doc_.impulse = record;
    doc_.SetModified(true);
    model_.SetView(ImpulseView::Impulse);
    views_->setCurrentIndex(0);
    Refresh();
}

bool YMeasGraph::LoadFile(const std::string& path, bool append) {
    if (!GraphWindow::LoadFile(path, append)) return false;
    model_.Recompute();
    update();
    return true;
}

std::unique_ptr<QMenu> YMeasGraph::BuildContextMenu() {
    using namespace gcmd;
    auto menu = GraphWindow::BuildContextMenu();
    const MeasGraphModel& m = model_;
    const auto item = [&](int id, const char* text) {
        AddItem(*menu, id, Q(text), false, false, m.IsEnabled(id));
    };
    item(kAdaptiveFilter, "Adaptive Filter on PIR");
    item(kComputeFft, "Compute FFT");
    item(kComputeCsd, "Compute CSD (Waterfall)");
    item(kComputeCoherence, "Compute Coherence");
    item(kComputeCepstrum, "Compute Cepstrum");
    menu->addSeparator();
    item(kExtendPir, "Extend/Shrink PIR");
    item(kInvertPir, "Invert PIR");
    item(kReversePir, "Reverse PIR");
    item(kSquarePir, "Square PIR");
    item(kRectifyPir, "Rectify PIR");
    menu->addSeparator();
    AddItem(*menu, kShowTimeMarkers, Q("Show &Time Markers"), m.IsChecked(kShowTimeMarkers), true);
    AddItem(*menu, kIsZoomed, Q("Is zoomed..."), m.IsZoomed(), true, m.IsZoomed());
    AddItem(*menu, kShowGrid, Q("Show grid"), m.IsChecked(kShowGrid), true);
    AddWindowArrangement(*menu);
    return menu;
}

bool YMeasGraph::RunCommand(int id) {
    std::optional<ywin::YHourglass> wait;
    if (id >= gcmd::kExtendPir && id <= gcmd::kRectifyPir) wait.emplace();
    if (model_.Command(id)) {
        views_->setCurrentIndex(int(model_.View()));
        Refresh();
        return true;
    }
    return GraphWindow::RunCommand(id);
}

bool YMeasGraph::ZoomTo(const ywin::YRect& rect) { return model_.Zoom(Area(), rect); }

std::vector<std::string> YMeasGraph::ReadoutAt(QPoint p) const { return model_.Readout(Area(), p.x()); }

bool YMeasGraph::BeginDrag(QPoint p) {
    if (!model_.options.showMarkers) return false;
    marker_ = model_.HitMarker(Area(), p.x());
    return marker_ != Marker::None;
}

void YMeasGraph::DragTo(QPoint p) {
    if (marker_ != Marker::None) model_.DragMarker(Area(), marker_, p.x());
}

}  // namespace sonbex::views
