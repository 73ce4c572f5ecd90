/*
 * Proposes tail-correction frequencies from a curve's axis and lets the user edit them in spin
 * boxes. One more box holds the minimum impedance when the curve is an impedance. OK copies the
 * fields into the settings.
 */
#include "Sonbex/PostProcessing/ui/TailCorrectionDialog.h"

#include "YWin/YDialogItems.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

#include <algorithm>
#include <cmath>

namespace sonbex::postprocessing {

TailSettings ProposedTailSettings(const YDoubleVec& f) {
    TailSettings s;
    if (f.Size() < 2) return s;
    // The cube root of 2 is one third of an octave. For example, an axis of 20 to 20000 Hz gives a
    // start of 10, crossovers near 25.2 and 15874, and a stop of 40000. A last point above 40000
    // is kept as the stop, so the stop never falls below it.
    const double third = std::cbrt(2.0);
    const double first = f.Data()[0], last = f.Data()[f.Size() - 1];
    s.newStart = first / 2;
    s.lowCrossover = first * third;
    s.highCrossover = last / third;
    s.newStop = std::max(last, std::min(last * 2, 40000.0));
    return s;
}

TailCorrectionDialog::TailCorrectionDialog(const TailSettings& initial, bool impedance, QWidget* parent)
    : YDial(parent), impedance_(impedance), settings_(initial) {
    setWindowTitle(tr("Tail Correction"));
    auto* layout = new QFormLayout(this);
    // Each box holds 0 to 1e6 with two decimals, and a value outside that range is clamped when
    // set.
    const auto spin = [this](int id, double value, double step) {
        auto* b = ywin::WithItemId(new QDoubleSpinBox(this), id);
        b->setDecimals(2);
        b->setRange(0.0, 1e6);
        b->setSingleStep(step);
        b->setValue(value);
        return b;
    };
    layout->addRow(tr("New start (Hz)"), spin(kIdTailNewStart, initial.newStart, 1.0));
    layout->addRow(tr("Cross over (Hz)"), spin(kIdTailLowCrossover, initial.lowCrossover, 1.0));
    layout->addRow(tr("New stop (Hz)"), spin(kIdTailNewStop, initial.newStop, 100.0));
    layout->addRow(tr("Cross over (Hz)"), spin(kIdTailHighCrossover, initial.highCrossover, 100.0));
    if (impedance)
        layout->addRow(tr("Minimum impedance (Ohms)"), spin(kIdTailMinimum, initial.minimumImpedance, 0.1));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (Accept()) End(QDialog::Accepted);
    });
    connect(box, &QDialogButtonBox::rejected, this, [this] { End(QDialog::Rejected); });
    layout->addRow(box);
}

bool TailCorrectionDialog::Accept() {
    const auto value = [this](int id) { return ywin::FindItemAs<QDoubleSpinBox>(this, id)->value(); };
    settings_.newStart = value(kIdTailNewStart);
    settings_.lowCrossover = value(kIdTailLowCrossover);
    settings_.newStop = value(kIdTailNewStop);
    settings_.highCrossover = value(kIdTailHighCrossover);
    // Without the impedance row the minimum is 0. The boxes start at 0, so the check cannot refuse
    // any value they hold.
    settings_.minimumImpedance = impedance_ ? value(kIdTailMinimum) : 0.0;
    return settings_.minimumImpedance >= 0.0;
}

}  // namespace sonbex::postprocessing
