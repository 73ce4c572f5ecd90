/*
 * The smoothing dialog has one radio button per entry of YSmooth::kWidthChoices, an edit for a
 * typed N beside the last one, a method combo box and a note on the curve's resolution. OnInit
 * shows the fraction and method fields, but a method kept in the settings section takes
 * precedence. accept turns the controls back into fraction and method and writes both to the
 * settings before the dialog closes.
 */
#include "YWin/SmoothDial.h"

#include "Platform/NumberText.h"
#include "Platform/YRegistry.h"
#include "YWin/YDialogItems.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace sonbex::ywin {

namespace {

// The typed entry is the last of the six width choices, so this is 5.
constexpr int kTypedChoice = int(YSmooth::kWidthChoices.size()) - 1;

QString Text(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The list position that shows N: a fixed width, else the typed entry.
int ChoiceOf(int fraction) {
    // Only the fixed entries are searched. ChoiceOf(12) gives 4, while a fraction such as 24
    // matches none and falls to the typed entry, 5.
    for (int i = 0; i < kTypedChoice; ++i)
        if (YSmooth::kWidthChoices[i].fraction == fraction) return i;
    return kTypedChoice;
}

}  // namespace

SmoothDial::SmoothDial(platform::SettingsStore& settings, platform::IPrompt& prompt, int pointsPerOctave,
                       QWidget* parent)
    : YDial(parent), settings_(settings), prompt_(prompt) {
    setWindowTitle(tr("Smoothing"));
    setObjectName(QStringLiteral("SmoothDial"));

    auto* widthBox = new QGroupBox(tr("Width"), this);
    auto* widthGrid = new QGridLayout(widthBox);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < int(widths_.size()); ++i) {
        widths_[i] = new QRadioButton(Text(kWidthChoices[i].caption), widthBox);
        SetItemId(widths_[i], kIdSmoothWidth + i);
        // The group id equals the list index, the same index WidthChoice returns and
        // FractionFromChoice expects.
        group->addButton(widths_[i], i);
        widthGrid->addWidget(widths_[i], i, 0);
    }
    typedWidth_ = new QLineEdit(widthBox);
    SetItemId(typedWidth_, kIdSmoothTypedWidth);
    widthGrid->addWidget(typedWidth_, kTypedChoice, 1);
    widthGrid->addWidget(new QLabel(tr("Octave"), widthBox), kTypedChoice, 2);
    // toggled fires only on a change, so OnInit sets the edit's first enabled state itself.
    connect(widths_[kTypedChoice], &QRadioButton::toggled, typedWidth_, &QLineEdit::setEnabled);

    auto* methodBox = new QGroupBox(tr("Method"), this);
    method_ = new QComboBox(methodBox);
    SetItemId(method_, kIdSmoothMethod);
    for (std::string_view caption : kMethodCaptions) method_->addItem(Text(caption));
    auto* methodForm = new QVBoxLayout(methodBox);
    methodForm->addWidget(method_);

    auto* resolution = new QLabel(tr("The curve has %1 points per octave.").arg(pointsPerOctave), this);
    SetItemId(resolution, kIdSmoothResolution);
    // With a resolution of 0 or below there is nothing to report, so the note is hidden.
    resolution->setVisible(pointsPerOctave > 0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetItemId(buttons->button(QDialogButtonBox::Ok), 1);
    SetItemId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &SmoothDial::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SmoothDial::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(widthBox);
    layout->addWidget(methodBox);
    layout->addWidget(resolution);
    layout->addWidget(buttons);
}

int SmoothDial::WidthChoice() const {
    for (int i = 0; i < int(widths_.size()); ++i)
        if (widths_[i]->isChecked()) return i;
    return -1;
}

void SmoothDial::SetWidthChoice(int choice) {
    if (choice >= 0 && choice < int(widths_.size())) widths_[choice]->setChecked(true);
}

void SmoothDial::OnInit() {
    // A fraction below 1 is shown as 1, so neither the choice nor the edit ever shows 0 or a
    // negative width.
    const int shown = fraction >= 1 ? fraction : 1;
    const int choice = ChoiceOf(shown);
    SetWidthChoice(choice);
    typedWidth_->setEnabled(choice == kTypedChoice);
    // The edit holds N even for a fixed width, so switching to the typed entry starts from the
    // current width.
    typedWidth_->setText(QString::number(shown));

    // If the section cannot be opened, the field's method stays. A stored or field value outside
    // 0..2 falls back to the field, then to Average (1).
    std::int32_t kept = method;
    platform::YRegistry registry(settings_);
    if (registry.Open(platform::SettingsSection(kSettingsSection), false))
        registry.ReadInt(kMethodValue, kept);
    if (kept < 0 || kept >= int(kMethodCaptions.size())) kept = method;
    if (kept < 0 || kept >= int(kMethodCaptions.size())) kept = kAverage;
    method_->setCurrentIndex(kept);
}

void SmoothDial::accept() {
    const int choice = WidthChoice();
    const std::string typed = typedWidth_->text().toStdString();
    // Only the typed entry's text is checked. On a parse failure the dialog stays open with the
    // edit focused and selected.
    if (choice == kTypedChoice) {
        auto n = platform::ParseDoubleWhole(typed, platform::DecimalMark::PointOrComma);
        if (!n || !std::isfinite(*n)) {
            prompt_.Show(kBadSmoothWidthMessage, platform::PromptIcon::Warning);
            typedWidth_->setFocus();
            typedWidth_->selectAll();
            return;
        }
    }
    // Typed text is truncated and a value of 0 or below becomes 1, so "2,5" gives 2. No checked
    // button (-1) also gives 1.
    fraction = FractionFromChoice(choice, typed);
    method = method_->currentIndex();

    platform::YRegistry registry(settings_);
    // The fields are updated even when the section cannot be opened for writing, and Close runs in
    // both cases.
    if (registry.Open(platform::SettingsSection(kSettingsSection), true)) {
        registry.WriteInt(kMethodValue, method);
        registry.WriteInt(kFractionValue, fraction);
    }
    registry.Close();
    YDial::accept();
}

}  // namespace sonbex::ywin
