/*
 * Runs the cumulative spectral decay computation of one impulse response from a dialog. OnInit
 * fills the fields from the impulse's settings, clamped to the recording's length, and from the
 * CSD choices loaded from the store. accept checks the fields, writes the settled values back into
 * the impulse's settings, and starts a worker thread on a copy of the impulse. The worker reports
 * progress and its result back to the GUI thread through queued calls, ending in Done. Done joins
 * the worker and delivers the set. OnEnd saves the CSD choices.
 */
#include "Sonbex/PostProcessing/ui/CalcCSDDialog.h"

#include "YLib/YFft.h"
#include "YWin/YDialogItems.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sonbex::postprocessing {

namespace {

using platform::PromptIcon;

// Settings fields the dialog edits.
constexpr std::size_t kStart = 896, kStop = 904, kPointsPerOctave = 912, kAnalyzerFlags = 2008,
                      kTimeWindow = 2560, kStartOffset = 2576, kWindowType = 2586;
// Marks the half variant in a window combo item's data; the low bits hold the window type, which
// accept recovers with & 0x7FFF.
constexpr int kHalfWindowBit = 0x8000;

// Tags the combo with its item id so OnInit can find it again with FindItemAs; the dialog, as Qt
// parent, owns it.
QComboBox* Combo(QWidget* parent, int id) {
    auto* c = new QComboBox(parent);
    ywin::SetItemId(c, id);
    return c;
}

}  // namespace

// Only builds the layout; every field stays empty until OnInit fills it.
CalcCSDDialog::CalcCSDDialog(curves::ImpulseRecord& impulse, CalcCSDServices services, QWidget* parent)
    : YDial(parent), impulse_(impulse), services_(std::move(services)) {
    setWindowTitle(QStringLiteral("Compute CSD (Waterfall) ..."));
    auto* grid = new QGridLayout;
    int row = 0;
    // Captures row by reference, so each call adds the next row, with the label in column 0 and
    // the editor in column 1.
    auto field = [&](int id, const QString& label) {
        auto* e = new QLineEdit(this);
        ywin::SetItemId(e, id);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(e, row++, 1);
    };
    auto combo = [&](int id, const QString& label) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(Combo(this, id), row++, 1);
    };
    field(kIdCsdTimeWindow, QStringLiteral("Time window (ms)"));
    field(kIdCsdStartOffset, QStringLiteral("Start offset (ms)"));
    field(kIdCsdLength, QStringLiteral("CSD Length (ms)"));
    field(kIdCsdStartFreq, QStringLiteral("Start freq. (Hz)"));
    field(kIdCsdStopFreq, QStringLiteral("Stop freq. (Hz)"));
    field(kIdCsdPointsPerOctave, QStringLiteral("Points per oct."));
    combo(kIdCsdWindowType, QStringLiteral("Window type"));
    combo(kIdCsdType, QStringLiteral("CSD type"));
    combo(kIdCsdCurves, QStringLiteral("No. curves"));
    progress_ = new QProgressBar(this);
    ywin::SetItemId(progress_, kIdCsdProgress);
    // A 0..1 range at value 0 shows an empty bar until accept resets the range to the number of
    // curves.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ywin::SetItemId(ok, kIdCsdOk);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CalcCSDDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ywin::SetItemId(cancel, kIdCsdCancel);
    // Kept from being the auto default, so Enter goes to OK.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &CalcCSDDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
}

// Raising the cancel flag before the join lets a running computation stop early instead of holding
// the destructor for its whole run.
CalcCSDDialog::~CalcCSDDialog() {
    cancel_.store(true);
    Join();
}

// Busy() is worker_.joinable(), so after this join the dialog no longer counts as busy.
void CalcCSDDialog::Join() {
    if (worker_.joinable()) worker_.join();
}

// T is the recording's length in seconds; for example, 48000 samples at 48000 Hz give T = 1 s, and
// an fs of 0 gives T = 0.
void CalcCSDDialog::OnInit() {
    if (services_.store) csd_ = CsdSettings::Load(*services_.store);
    auto& s = impulse_.header.settings;
    const double fs = s.SampleRate();
    const double T = fs > 0 ? impulse_.samples.Size() / fs : 0.0;
    double offset = s.Double(kStartOffset);
    if (!std::isfinite(offset) || offset < 0) offset = 0;
    // The offset is held to 0.99·T, so T − offset keeps at least 1% of the recording for the
    // window.
    offset = std::min(offset, 0.99 * T);
    double tw = s.Double(kTimeWindow);
    // A missing or non-positive window takes all that follows the offset: with T = 1 and offset =
    // 0.25, tw = 0.75 s.
    if (!std::isfinite(tw) || tw <= 0) tw = T - offset;
    tw = std::min(tw, T - offset);
    s.SetDouble(kStartOffset, offset);
    s.SetDouble(kTimeWindow, tw);
    ywin::SetItemDouble(this, kIdCsdTimeWindow, tw * 1000.0, 4);
    ywin::SetItemDouble(this, kIdCsdStartOffset, offset * 1000.0, 4);
    ywin::SetItemDouble(this, kIdCsdLength, std::min(csd_.length, tw) * 1000.0, 4);
    ywin::SetItemDouble(this, kIdCsdStartFreq, s.Double(kStart), 2);
    ywin::SetItemDouble(this, kIdCsdStopFreq, std::min(s.Double(kStop), CsdStopLimit(fs)), 2);
    ywin::SetItemDouble(this, kIdCsdPointsPerOctave, s.I32(kPointsPerOctave), 0);

    YFft tools;
    auto* window = ywin::FindItemAs<QComboBox>(this, kIdCsdWindowType);
    // The stored unsigned value is read as signed and clamped, so 0xFFFF becomes −1 and then 0.
    const int type = std::clamp<int>(static_cast<std::int16_t>(s.U16(kWindowType)), 0, 6);
    const bool half = (s.U32(kAnalyzerFlags) & 1u) != 0;
    // Type 0 gets only a plain entry; each later type also gets a ½ entry whose data carries
    // kHalfWindowBit.
    for (int i = 0; i < kWindowTypeCount; ++i) {
        window->addItem(QStringLiteral(" ") + QString::fromStdString(tools.GetWindowName(i)), i);
        if (i >= 1)
            window->addItem(QStringLiteral(" \u00BD ") + QString::fromStdString(tools.GetWindowName(i)),
                            i | kHalfWindowBit);
    }
    // The half flag applies only to types from 1, since type 0 has no ½ entry. If findData does
    // not find the value, it returns −1, which max turns into index 0.
    const int wanted = half && type >= 1 ? (type | kHalfWindowBit) : type;
    window->setCurrentIndex(std::max(0, window->findData(wanted)));

    auto* csdType = ywin::FindItemAs<QComboBox>(this, kIdCsdType);
    csdType->addItem(QStringLiteral(" Shrinking TW"), 0);
    csdType->addItem(QStringLiteral(" Constant TW"), 1);
    csdType->setCurrentIndex(csd_.type == CsdType::Constant ? 1 : 0);
    // Keeps csd_.type in step with the combo, so OnEnd saves whatever was last picked.
    connect(csdType, &QComboBox::currentIndexChanged, this, [this, csdType] {
        csd_.type = csdType->currentData().toInt() == 1 ? CsdType::Constant : CsdType::Shrinking;
    });
    auto* curves = ywin::FindItemAs<QComboBox>(this, kIdCsdCurves);
    for (int n : kCsdCurveCounts) curves->addItem(QStringLiteral(" %1").arg(n), n);
    curves->setCurrentIndex(std::max(0, curves->findData(csd_.curves)));
    // A stored count that is not in kCsdCurveCounts falls back to the first entry, and csd_ is
    // overwritten so it matches what is shown.
    csd_.curves = curves->currentData().toInt();
    connect(curves, &QComboBox::currentIndexChanged, this,
            [this, curves] { csd_.curves = curves->currentData().toInt(); });
}

// Ignored while a worker runs. Fields that are empty or can't be read count as 0; times are typed
// in ms and used in s. For example, an offset of 5 ms with T = 1 gives 0.005 s, and a window of
// 2000 ms is cut to 0.995 s.
void CalcCSDDialog::accept() {
    if (Busy() || !services_.prompt) return;
    auto& s = impulse_.header.settings;
    const double fs = s.SampleRate();
    const double T = fs > 0 ? impulse_.samples.Size() / fs : 0.0;
    auto value = [this](int id) { return ywin::ItemDouble(this, id).value_or(0.0); };
    double offset = std::clamp(value(kIdCsdStartOffset) / 1000.0, 0.0, 0.99 * T);
    double tw = std::min(value(kIdCsdTimeWindow) / 1000.0, T - offset);
    const double typedLength = value(kIdCsdLength) / 1000.0;
    // A length of 0 or below means the whole window.
    const double length = typedLength > 0 ? std::min(tw, typedLength) : tw;
    const double start = value(kIdCsdStartFreq);
    const double stop = std::min(value(kIdCsdStopFreq), CsdStopLimit(fs));
    // Written as !(start > 0) so that NaN is also refused.
    if (!(start > 0)) {
        services_.prompt->Show(kCsdStartNotPositive, PromptIcon::Error);
        if (QWidget* w = ywin::FindItem(this, kIdCsdStartFreq)) w->setFocus();
        return;
    }
    if (!(start < stop)) {
        services_.prompt->Show(kCsdStartNotBelowStop, PromptIcon::Error);
        if (QWidget* w = ywin::FindItem(this, kIdCsdStartFreq)) w->setFocus();
        return;
    }
    // Happens when T is 0 or the window field is 0.
    if (!(tw > 0)) {
        services_.prompt->Show(kCsdFailed, PromptIcon::Error);
        return;
    }
    const int ppo = std::clamp(static_cast<int>(value(kIdCsdPointsPerOctave)), 1, 4096);
    // The corrected values are written back into the fields, so they show what will be computed.
    ywin::SetItemDouble(this, kIdCsdTimeWindow, tw * 1000.0, 4);
    ywin::SetItemDouble(this, kIdCsdStartOffset, offset * 1000.0, 4);
    ywin::SetItemDouble(this, kIdCsdLength, length * 1000.0, 4);
    const int choice = ywin::FindItemAs<QComboBox>(this, kIdCsdWindowType)->currentData().toInt();
    csd_.length = length;

    // The impulse keeps what the dialog settled on.
    s.SetDouble(kStartOffset, offset);
    s.SetDouble(kTimeWindow, tw);
    s.SetDouble(kStart, start);
    s.SetDouble(kStop, stop);
    s.SetU32(kPointsPerOctave, static_cast<std::uint32_t>(ppo));
    // Bit 0 of the analyzer flags holds the half flag, the same bit OnInit reads.
    s.SetU16(kWindowType, static_cast<std::uint16_t>(choice & 0x7FFF));
    s.SetU32(kAnalyzerFlags,
             (choice & kHalfWindowBit) ? (s.U32(kAnalyzerFlags) | 1u) : (s.U32(kAnalyzerFlags) & ~1u));

    CsdParams p;
    p.sampleRate = fs;
    p.startOffset = offset;
    p.timeWindow = tw;
    p.length = length;
    p.startFrequency = start;
    p.stopFrequency = stop;
    p.pointsPerOctave = ppo;
    p.windowType = choice & 0x7FFF;
    // Type 0 never runs as a half window, even if the bit is set.
    p.halfWindow = (choice & kHalfWindowBit) != 0 && p.windowType != 0;
    p.fftExponent = static_cast<std::int16_t>(s.U16(2584));
    p.type = csd_.type;
    p.curves = csd_.curves;

    progress_->setRange(0, p.curves);
    progress_->setValue(0);
    ywin::EnableItem(this, kIdCsdOk, false);
    cancel_.store(false);
    // The worker gets its own copy, because impulse_ is only a reference the GUI thread may go on
    // changing.
    const curves::ImpulseRecord copy = impulse_;
    const int threads = services_.threads;
    // Cancellation goes through cancel_, not the jthread's stop token. Progress and the result are
    // posted with Qt::QueuedConnection, so the widgets are touched only on the GUI thread.
    worker_ = std::jthread([this, copy, p, threads] {
        CalcCSD::Options o;
        o.threads = threads;
        o.cancel = &cancel_;
        o.progress = [this](int done, int) {
            QMetaObject::invokeMethod(
                this, [this, done] { progress_->setValue(done); }, Qt::QueuedConnection);
        };
        std::string error;
        auto set = MakeCsdDocument(copy, p, &error, o);
        QMetaObject::invokeMethod(
            this, [this, set = std::move(set), error]() mutable { Done(std::move(set), error); },
            Qt::QueuedConnection);
    });
}

// Runs on the GUI thread after the worker's last post. The join clears Busy() and lets OK be
// pressed again. On failure the dialog stays open and shows an error only if one was given; on
// success it closes with result 1, even if deliver refused the set.
void CalcCSDDialog::Done(std::optional<curves::CsdSet> set, std::string error) {
    Join();
    ywin::EnableItem(this, kIdCsdOk, true);
    if (!set) {
        progress_->setValue(0);
        if (!error.empty() && services_.prompt) services_.prompt->Show(error, PromptIcon::Error);
        emit Finished(false);
        return;
    }
    bool delivered = false;
    if (services_.deliver) {
        delivered = services_.deliver(std::move(*set));
        if (!delivered && services_.prompt) services_.prompt->Show(kCsdGraphFailed, PromptIcon::Error);
    }
    emit Finished(delivered);
    End(1);
}

// While busy this only asks the worker to stop; the dialog is not closed here.
void CalcCSDDialog::reject() {
    if (Busy()) {
        cancel_.store(true);
        return;  // Done() follows once the slices begun are finished
    }
    YDial::reject();
}

// Saves whatever the result, including the length accept stored in csd_.
void CalcCSDDialog::OnEnd(int) {
    if (services_.store) csd_.Save(*services_.store);
}

}  // namespace sonbex::postprocessing
