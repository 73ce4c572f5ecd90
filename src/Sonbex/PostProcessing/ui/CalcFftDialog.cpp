/*
 * Edits a copy of one impulse response's FFT settings. The constructor fills the widgets from
 * those settings, capping the stop frequency at HighestStopFrequency and clamping the indices.
 * ModeChanged enables the start offset and "Add delay" only in Manual mode. accept reads and
 * checks the fields, and only when they pass replaces settings_ and closes the dialog. On a failed
 * check or Cancel, Settings() still returns the settings the dialog was given.
 */
#include "Sonbex/PostProcessing/ui/CalcFftDialog.h"

#include "Sonbex/PostProcessing/CalcFFT.h"
#include "YLib/YFft.h"
#include "YLib/YText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace sonbex::postprocessing {

namespace {
QString Fixed(double v, int decimals) { return QString::number(v, 'f', decimals); }
double Number(const QLineEdit* e) { return e->text().trimmed().toDouble(); }
}  // namespace

CalcFftDialog::CalcFftDialog(const PirSettings& s, platform::IPrompt& prompt, QWidget* parent)
    : QDialog(parent), settings_(s), prompt_(prompt) {
    setWindowTitle(QStringLiteral("Compute FFT..."));
    auto* form = new QFormLayout(this);
    timeWindow = new QLineEdit(Fixed(s.timeWindow * 1000.0, 4), this);
    startFreq = new QLineEdit(Fixed(s.startHz, 2), this);
    stopFreq = new QLineEdit(Fixed(std::min(s.stopHz, HighestStopFrequency(s.sampleRate)), 2), this);
    pointsPerOctave = new QLineEdit(QString::number(s.pointsPerOctave), this);
    windowStart = new QComboBox(this);
    const char* modes[] = {" Normal", " Delay Free", " Auto", " Manual"};
    for (int i = 0; i < 4; ++i) windowStart->addItem(QString::fromLatin1(modes[i]), i);
    // The four modes are added in WindowStart order, so the clamped value is the index.
    windowStart->setCurrentIndex(std::clamp(static_cast<int>(s.start), 0, 3));
    addDelay = new QCheckBox(QStringLiteral("Add delay"), this);
    addDelay->setChecked(s.addDelay);
    startOffset = new QLineEdit(this);
    windowType = new QComboBox(this);
    YFft tools;
    for (int i = 0; i < 7; ++i) {
        const QString name = QString::fromStdString(Utf8FromWindows1252(tools.GetWindowName(i)));
        windowType->addItem(QStringLiteral(" ") + name, i);
        if (i >= 1) windowType->addItem(QStringLiteral(" \u00BD ") + name, i | 0x8000);
    }
    // For example, type 3 as a half window looks for 0x8003, and type 0 never gets the bit. If no
    // item matches, the combo falls back to index 0.
    const int wanted = std::clamp(s.windowType, 0, 6) | (s.halfWindow && s.windowType >= 1 ? 0x8000 : 0);
    windowType->setCurrentIndex(std::max(0, windowType->findData(wanted)));
    form->addRow(QStringLiteral("Time window (ms)"), timeWindow);
    form->addRow(QStringLiteral("Start freq. (Hz)"), startFreq);
    form->addRow(QStringLiteral("Stop freq. (Hz)"), stopFreq);
    form->addRow(QStringLiteral("Points per oct."), pointsPerOctave);
    form->addRow(QStringLiteral("Window Start"), windowStart);
    form->addRow(QStringLiteral("Start offset (ms)"), startOffset);
    form->addRow(QString(), addDelay);
    form->addRow(QStringLiteral("Window type"), windowType);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CalcFftDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Outside Manual the offset field shows 0 and is disabled, as ModeChanged does when the mode
    // changes later.
    const bool manual = s.start == WindowStart::Manual;
    startOffset->setText(Fixed(manual ? s.startOffset * 1000.0 : 0.0, 4));
    startOffset->setEnabled(manual);
    addDelay->setEnabled(manual);
    connect(windowStart, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
}

void CalcFftDialog::ModeChanged() {
    const bool manual = windowStart->currentData().toInt() == 3;
    startOffset->setEnabled(manual);
    addDelay->setEnabled(manual);
    if (!manual) startOffset->setText(Fixed(0.0, 4));
}

void CalcFftDialog::accept() {
    PirSettings s = settings_;
    // The offset is converted from ms to s, and a negative one becomes 0.
    s.startOffset = std::max(0.0, Number(startOffset) / 1000.0);
    s.timeWindow = Number(timeWindow) / 1000.0;
    s.startHz = Number(startFreq);
    const double top = HighestStopFrequency(s.sampleRate);
    s.stopHz = std::min(Number(stopFreq), top);
    // The stop field is reset to the last accepted value and the dialog stays open; settings_ is
    // left untouched.
    if (!(s.startHz < s.stopHz)) {
        stopFreq->setText(Fixed(settings_.stopHz, 2));
        prompt_.Show(kStartBelowStop, platform::PromptIcon::Error);
        startFreq->setFocus();
        return;
    }
    // The value is truncated and then clamped: "12.7" gives 12, and 0 or an empty field gives 1.
    s.pointsPerOctave = std::clamp(static_cast<int>(std::trunc(Number(pointsPerOctave))), 1, 4096);
    s.start = static_cast<WindowStart>(windowStart->currentData().toInt());
    const int w = windowType->currentData().toInt();
    s.windowType = w & 0x7FFF;
    s.halfWindow = (w & 0x8000) != 0;
    s.addDelay = addDelay->isChecked();
    // Each accept turns the linear axis off and empties the sweep table.
    s.linearAxis = false;
    s.sweepTable.clear();
    settings_ = s;
    QDialog::accept();
}

}  // namespace sonbex::postprocessing
