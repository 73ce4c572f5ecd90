/*
 * A form of five numeric fields (three distances, a window in milliseconds and a start frequency)
 * whose Calculate button passes all of them to CalculateTimeWindow and writes the returned values
 * back into the same fields. Values reads the fields and Calculate rewrites them, so each press
 * replaces what the user typed with the computed set. The window travels in seconds between the
 * two and is shown in milliseconds.
 */
#include "Sonbex/PostProcessing/ui/TimeWindowCalcDialog.h"

#include "YWin/YDialogItems.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace sonbex::postprocessing {

TimeCindowCalc::TimeCindowCalc(QWidget* parent) : YDial(parent) {
    setWindowTitle(tr("Time Window Calculator"));
    SetHelpTopic(kTimeWindowHelpTopic);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("d1 - Microphone distance (m)"), ywin::WithItemId(new QLineEdit(this), kIdTwD1));
    layout->addRow(tr("d2 - First reflection distance (m)"), ywin::WithItemId(new QLineEdit(this), kIdTwD2));
    layout->addRow(tr("d3 - Total reflection distance (m)"), ywin::WithItemId(new QLineEdit(this), kIdTwD3));
    layout->addRow(tr("Time window (ms)"), ywin::WithItemId(new QLineEdit(this), kIdTwWindow));
    layout->addRow(tr("Start frequency (Hz)"), ywin::WithItemId(new QLineEdit(this), kIdTwStart));
    auto* buttons = new QHBoxLayout;
    auto* calculate = ywin::WithItemId(new QPushButton(tr("Ca&lculate"), this), kIdTwCalculate);
    calculate->setDefault(true);
    auto* cancel = new QPushButton(tr("&Cancel"), this);
    auto* help = new QPushButton(tr("&Help"), this);
    for (QPushButton* b : {calculate, cancel, help}) buttons->addWidget(b);
    layout->addRow(buttons);
    connect(calculate, &QPushButton::clicked, this, [this] { Calculate(); });
    connect(cancel, &QPushButton::clicked, this, [this] { End(QDialog::Rejected); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    // The first two distances are seeded before the opening Calculate so it has nonzero inputs;
    // the other fields are still empty and read as 0 through Values.
    ywin::SetItemDouble(this, kIdTwD1, 1.0, 3);
    ywin::SetItemDouble(this, kIdTwD2, 1.0, 3);
    Calculate();
}

TimeWindowValues TimeCindowCalc::Values() const {
    // A field that does not parse counts as 0 rather than failing, so Calculate always gets a full
    // set of numbers.
    const auto v = [this](int id) { return ywin::ItemDouble(this, id).value_or(0.0); };
    return {v(kIdTwD1), v(kIdTwD2), v(kIdTwD3), v(kIdTwWindow) / 1000.0, v(kIdTwStart)};
}

void TimeCindowCalc::Calculate() {
    const TimeWindowValues r = CalculateTimeWindow(Values());
    ywin::SetItemDouble(this, kIdTwD1, r.d1, 3);
    ywin::SetItemDouble(this, kIdTwD2, r.d2, 3);
    ywin::SetItemDouble(this, kIdTwD3, r.d3, 3);
    // Converted back to milliseconds and shown with 4 decimals; the distances keep 3 and the
    // frequency 2.
    ywin::SetItemDouble(this, kIdTwWindow, r.timeWindow * 1000.0, 4);
    ywin::SetItemDouble(this, kIdTwStart, r.startFrequency, 2);
}

}  // namespace sonbex::postprocessing
