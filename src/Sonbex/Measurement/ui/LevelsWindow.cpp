/*
 * Builds a modeless levels window over a YMixer, made of a peak meter, four volume and pan slider
 * pairs each bound to one mixer line, an output-level field, two gain fields, a two-way preset
 * switch, lock boxes and level-test buttons, plus a dialog that picks the input and output mixers.
 * User actions call into YMixer and then re-read it through RefreshSliders and RefreshOutput.
 * Mixer notifications reach a listener that OnInit installs; the listener posts each message to
 * the GUI thread, where OnMixerMessage dispatches it. OnInit must run before the window works, and
 * OnEnd undoes it and saves the settings. A level test is made, run and destroyed on a worker
 * thread through a holder shared with its end callback.
 */
#include "Sonbex/Measurement/ui/LevelsWindow.h"

#include "Platform/NumberText.h"
#include "Platform/WorkerThread.h"
#include "YWave/YLevelMath.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sonbex::measurement {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// Builds an opaque QColor from the meter colour's r, g and b channels.
QColor C(const YMeterColor& c) { return QColor(c.r, c.g, c.b); }
// Fixed window width while the panel is hidden, leaving only the meter and the shrink button
// visible.
constexpr int kShrunkWidth = 66;
constexpr int kHelpTopic = 1610;

// Runs `task` on the GUI thread while `guard` lives.
void OnGui(QObject* guard, std::function<void()> task) {
    // The queued lambda captures a QPointer rather than the raw pointer, so it can see at run time
    // whether `guard` was destroyed after the task was posted.
    QPointer<QObject> p = guard;
    QMetaObject::invokeMethod(
        guard,
        [p, task = std::move(task)] {
            if (p) task();
        },
        Qt::QueuedConnection);
}
}  // namespace

// ---- meter

LevelMeterWidget::LevelMeterWidget(QWidget* parent) : QWidget(parent) {
    setObjectName("id1096");
    setMinimumSize(56, 200);
}

// Only stores the values and schedules a repaint; the meter's animation itself moves forward in
// paintEvent.
void LevelMeterWidget::SetLevels(double a, double b, bool overload) {
    a_ = a;
    b_ = b;
    overload_ = overload;
    update();
}

void LevelMeterWidget::paintEvent(QPaintEvent*) {
    // Advance runs once per paint, so the displayed bars step toward the stored levels on every
    // repaint, including the repaints that Tick asks for while the meter is still falling.
    meter_.Advance(a_, b_);
    QPainter p(this);
    // The whole background changes colour on overload, so overload shows even where no segment is
    // painted.
    p.fillRect(rect(), C(YLevelMeter::Background(overload_)));
    for (const YMeterSegment& s : meter_.Segments(width(), height(), a_, b_))
        p.fillRect(QRect(s.rect.x, s.rect.y, s.rect.w, s.rect.h), C(s.color));
    QFont font("Arial");
    font.setPixelSize(9);
    p.setFont(font);
    for (const YMeterLabel& l : meter_.Labels(width(), height())) {
        p.setPen(C(l.color));
        // Each label is centred in a 24x12 box around its point; a label at (30, 100) fills x 18
        // to 42 and y 94 to 106.
        p.drawText(QRect(l.x - 12, l.y - 6, 24, 12), Qt::AlignCenter, Q(l.text));
    }
}

// ---- sliders

YVolPanSlider::YVolPanSlider(YMixer& mixer, YMixerRole role, QSlider* volume, QSlider* pan, QObject* parent)
    : QObject(parent), mixer_(mixer), role_(role), volume_(volume), pan_(pan) {
    // Volume runs from 0 to 1000, and ticks every 125 divide it into eight steps; pan runs from
    // -1000 to 1000, with the centre at 0.
    volume_->setRange(0, 1000);
    volume_->setTickInterval(125);
    volume_->setTickPosition(QSlider::TicksRight);
    pan_->setRange(-1000, 1000);
    for (QSlider* s : {volume_, pan_}) {
        // While Show sets values, showing_ makes this return early so the mixer is not written
        // back. During a drag, Apply runs on every step, but onChanged waits for the release.
        connect(s, &QSlider::valueChanged, this, [this, s] {
            if (showing_) return;
            Apply();
            if (!s->isSliderDown() && onChanged) onChanged();
        });
        // Ends a drag with a single onChanged. Keyboard and programmatic changes never hold the
        // slider down, so the valueChanged branch reports them instead.
        connect(s, &QSlider::sliderReleased, this, [this] {
            if (onChanged) onChanged();
        });
    }
}

void YVolPanSlider::Show(bool panLocked, bool enabled) {
    panLocked_ = panLocked;
    MixerLine line;
    std::uint32_t l = 0, r = 0;
    // `has` holds only when the line exists, has a volume and its volume can be read; otherwise
    // both sliders are parked at 0 and disabled.
    const bool has = mixer_.Line(role_, line) && line.HasVolume() && mixer_.GetVolume(role_, l, r);
    showing_ = true;
    volume_->setValue(has ? YSliderVolume(l, r, line.minimum, line.maximum) : 0);
    // A locked pan is shown at the centre, whatever the line's left and right balance is.
    pan_->setValue(has && !panLocked ? YSliderPan(l, r, line.minimum, line.maximum) : 0);
    showing_ = false;
    volume_->setEnabled(has && line.settable && enabled);
    // Pan also needs at least two channels, so on a mono line the pan slider stays disabled.
    pan_->setEnabled(has && line.settable && enabled && !panLocked && line.channels >= 2);
}

// Converts both slider positions into left and right values within the line's range. For a locked
// pan or a mono line, YSlidersToLine is told to treat the pan as locked.
void YVolPanSlider::Apply() {
    MixerLine line;
    if (!mixer_.Line(role_, line) || !line.HasVolume()) return;
    std::uint32_t l = 0, r = 0;
    YSlidersToLine(volume_->value(), pan_->value(), panLocked_ || line.channels < 2, line.minimum,
                   line.maximum, l, r);
    mixer_.SetVolume(role_, l, r);
}

// ---- the window

LevelsWindow::LevelsWindow(YMixer& mixer, LevelsWindowServices services, QWidget* parent)
    : YDial(parent), mixer_(mixer), services_(std::move(services)) {
    setWindowTitle("Level's");
    setObjectName("LevelsWindow");
    auto* top = new QHBoxLayout(this);
    meter_ = new LevelMeterWidget(this);
    top->addWidget(meter_);

    auto* panel = new QWidget(this);
    panel->setObjectName("panel");
    auto* grid = new QGridLayout(panel);
    // Each row gives a column's caption, the numbers used in its sliders' object names and the
    // mixer line it drives; the row index is the grid column.
    struct Pair {
        const char* caption;
        int volumeId, panId;
        YMixerRole role;
    } pairs[] = {{"Master Out", 1097, 1098, YMixerRole::MasterOut},
                 {"Wave", 1100, 1101, YMixerRole::Wave},
                 {"Master In", 1103, 1104, YMixerRole::MasterIn},
                 {"Input", 1106, 1043, YMixerRole::Input}};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new QLabel(pairs[i].caption, panel);
        auto* volume = new QSlider(Qt::Vertical, panel);
        volume->setObjectName(QString("id%1").arg(pairs[i].volumeId));
        auto* pan = new QSlider(Qt::Horizontal, panel);
        pan->setObjectName(QString("id%1").arg(pairs[i].panId));
        grid->addWidget(caption, 0, i);
        grid->addWidget(volume, 1, i, Qt::AlignHCenter);
        grid->addWidget(pan, 2, i);
        auto* s = new YVolPanSlider(mixer_, pairs[i].role, volume, pan, this);
        // Any slider change refreshes the output-level field and stores the mixer state into the
        // preset of the current mode.
        s->onChanged = [this] {
            RefreshOutput();
            mixer_.SavePreset(mixer_.Mode());
        };
        sliders_.push_back(s);
    }
    inputs_ = new QComboBox(panel);
    inputs_->setObjectName("id1108");
    grid->addWidget(inputs_, 3, 0, 1, 4);

    auto* form = new QFormLayout;
    output_ = new QLineEdit(panel);
    output_->setObjectName("id1343");
    gainA_ = new QLineEdit(panel);
    gainA_->setObjectName("id1345");
    gainB_ = new QLineEdit(panel);
    gainB_->setObjectName("id1346");
    form->addRow("Output level", output_);
    form->addRow("Ch. A", gainA_);
    form->addRow("Ch. B", gainB_);
    grid->addLayout(form, 4, 0, 1, 4);
    // Sends key presses in the three edit fields through eventFilter, which applies the text on
    // Return, Enter or Tab.
    for (QLineEdit* e : {output_, gainA_, gainB_}) e->installEventFilter(this);

    spl_ = new QRadioButton("S&PL", panel);
    spl_->setObjectName("id1109");
    z_ = new QRadioButton("&Z", panel);
    z_->setObjectName("id1110");
    auto* modes = new QButtonGroup(this);
    // Button ids 0 and 1 are compared directly with mixer_.Mode() in the idClicked handler and in
    // OnInit.
    modes->addButton(spl_, 0);
    modes->addButton(z_, 1);
    grid->addWidget(spl_, 5, 0);
    grid->addWidget(z_, 5, 1);
    panLock_ = new QCheckBox("Lock &pan sliders", panel);
    panLock_->setObjectName("id1158");
    inputLock_ = new QCheckBox("Input locked to calibration", panel);
    inputLock_->setObjectName("id1344");
    grid->addWidget(panLock_, 6, 0, 1, 4);
    grid->addWidget(inputLock_, 7, 0, 1, 4);

    play_ = new QPushButton("&Play", panel);
    play_->setObjectName("id1112");
    autoButton_ = new QPushButton("&Auto", panel);
    autoButton_->setObjectName("id1113");
    stop_ = new QPushButton("&Stop", panel);
    stop_->setObjectName("id2");
    stop_->setEnabled(false);
    auto* mixers = new QPushButton("&Mixer...", panel);
    mixers->setObjectName("mixers");
    auto* help = new QPushButton("Help", panel);
    help->setObjectName("id9");
    grid->addWidget(play_, 8, 0);
    grid->addWidget(autoButton_, 8, 1);
    grid->addWidget(stop_, 8, 2);
    grid->addWidget(mixers, 9, 0, 1, 2);
    grid->addWidget(help, 9, 2);
    top->addWidget(panel);
    shrink_ = new QPushButton("<<", this);
    shrink_->setObjectName("id1114");
    shrink_->setFixedWidth(24);
    top->addWidget(shrink_, 0, Qt::AlignTop);

    // `activated` fires only on a user choice, so the setCurrentIndex call in RefillInputs does
    // not come back here.
    connect(inputs_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        mixer_.SelectInputLine(index);
        if (services_.hardwareChosen) services_.hardwareChosen(mixer_.Hardware());
        RefreshSliders();
        RefreshOutput();
    });
    // The preset of the mode being left is saved before the other one loads, so each mode keeps
    // its own slider state; clicking the current mode does nothing.
    connect(modes, &QButtonGroup::idClicked, this, [this](int mode) {
        if (mode == mixer_.Mode()) return;
        mixer_.SavePreset(mixer_.Mode());
        mixer_.LoadPreset(mode);
        RefreshSliders();
        RefreshOutput();
    });
    connect(panLock_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.lockedPan = on;
        RefreshSliders();
        RefreshOutput();
    });
    // Uses `clicked` rather than `toggled`, so the setChecked call in ApplyLockUi never reaches
    // SetInputLock.
    connect(inputLock_, &QCheckBox::clicked, this, [this](bool on) {
        mixer_.SetInputLock(on);
        RefreshSliders();
    });
    connect(play_, &QPushButton::clicked, this, [this] { StartLevelTest(YLevelTest::kPlay); });
    connect(autoButton_, &QPushButton::clicked, this, [this] { StartLevelTest(YLevelTest::kAuto); });
    connect(stop_, &QPushButton::clicked, this, [this] { StopLevelTest(); });
    connect(shrink_, &QPushButton::clicked, this, [this] { SetShrinked(!settings_.shrinked); });
    connect(mixers, &QPushButton::clicked, this, [this] { SelectMixers(); });
    connect(help, &QPushButton::clicked, this, [this] {
        if (services_.help) services_.help(kHelpTopic);
    });
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

// The listener is cleared first so no new message is posted while the window is being torn down.
// StopLevelTest posts the test's End to the worker before that thread is stopped.
LevelsWindow::~LevelsWindow() {
    mixer_.SetListener({});
    if (testThread_) {
        StopLevelTest();
        testThread_->Stop();
    }
}

// If the window is already open, it is only un-shrunk and brought to the front.
void LevelsWindow::Open() {
    if (IsOpen()) {
        if (settings_.shrinked) SetShrinked(false);
        raise();
        activateWindow();
        return;
    }
    Create(false);
}

void LevelsWindow::OnInit() {
    settings_ = mixer_.Settings();
    if (services_.store) settings_.Load(*services_.store);
    // The window always opens unshrunk, matching the full panel that the constructor builds.
    settings_.shrinked = false;
    mixer_.SetSettings(settings_);
    panLock_->setChecked(settings_.lockedPan);
    QPointer<LevelsWindow> self = this;
    // The listener may be called from any thread. It captures only a QPointer and hands the
    // message to the GUI thread.
    mixer_.SetListener([self](std::uint32_t m) {
        if (self) OnGui(self, [self, m] { self->OnMixerMessage(m); });
    });
    const YMixerHardware hw = mixer_.Hardware();
    gainA_->setText(Q(YTrimmedNumber(hw.inputGainA, 2) + " dBg"));
    gainB_->setText(Q(YTrimmedNumber(hw.inputGainB, 2) + " dBg"));
    mixer_.SelectLines();
    RefillInputs();
    RefreshSliders();
    RefreshOutput();
    (mixer_.Mode() == 0 ? spl_ : z_)->setChecked(true);
    // A coordinate of -9999 or below means no stored position. The position is clamped so the
    // top-left corner stays at least 32 px inside the desktop; for example, x 2500 on a desktop
    // 1920 px wide gives min(2500, 1919 - 32) = 1887.
    if (settings_.screenX > -9999 && settings_.screenY > -9999) {
        QRect desk(0, 0, 1920, 1080);
        if (QScreen* s = QGuiApplication::primaryScreen()) desk = s->availableGeometry();
        move(std::min(settings_.screenX, desk.right() - 32), std::min(settings_.screenY, desk.bottom() - 32));
    }
    timer_->start(500);
    WatchChanges();
    ApplyLockUi();
    // The input list is disabled while the hardware flags say the input must not be selected.
    inputs_->setEnabled(!(hw.flags & kHwDontSelectInput));
}

void LevelsWindow::OnEnd(int) {
    StopLevelTest();
    mixer_.SavePreset(mixer_.Mode());
    // The notifiers are deleted before CloseMixers, so none is left watching a descriptor that the
    // mixer handed out.
    for (QSocketNotifier* n : notifiers_) delete n;
    notifiers_.clear();
    mixer_.CloseMixers();
    timer_->stop();
    settings_.screenX = x();
    settings_.screenY = y();
    // inputLocked is taken from the mixer's settings, because SetInputLock changes it there and
    // not in settings_.
    const YMixerSettings logic = mixer_.Settings();
    settings_.inputLocked = logic.inputLocked;
    mixer_.SetSettings(settings_);
    if (services_.store) settings_.Save(*services_.store);
    mixer_.SetListener({});
    // The mixers stay open for the measurement without the window.
    mixer_.SelectLines();
}

// Escape in the output field reverts it to the mixer's value. Return, Enter or Tab applies the
// field's text.
bool LevelsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && watched == output_) {
            RefreshOutput();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
            if (watched == output_)
                ApplyOutputText();
            else if (watched == gainA_ || watched == gainB_)
                ApplyGains();
            else
                return YDial::eventFilter(watched, event);
            // Return and Enter are consumed. Returning false for Tab lets focus move on after the
            // text has been applied.
            return key != Qt::Key_Tab;  // Tab goes on to the next field
        }
    }
    return YDial::eventFilter(watched, event);
}

void LevelsWindow::OnMixerMessage(std::uint32_t message) {
    switch (message) {
        case kMixerRefill:
            RefillInputs();
            RefreshSliders();
            break;
        case kMixerLevels: {
            double a = 0, b = 0;
            // The returned flag marks an overload, which switches the meter's background colour.
            const bool over = mixer_.GetPeaks(a, b);
            meter_->SetLevels(a, b, over);
            break;
        }
        case kMixerEndLevelTest:
            StopLevelTest();
            break;
        case kMixerOutputLevel:
            RefreshOutput();
            break;
        case kMixerControlChanged:
        case kMixerLockChanged:
            RefreshSliders();
            break;
        default:
            break;
    }
}

// Each line name gets a leading space. A placeholder entry fills an empty list, and a selected
// index below 0 shows the first entry.
void LevelsWindow::RefillInputs() {
    inputs_->clear();
    const std::vector<MixerLine> lines = mixer_.InputLines();
    for (const MixerLine& l : lines) inputs_->addItem(Q(" " + l.name));
    if (lines.empty()) inputs_->addItem(" <none available>");
    inputs_->setCurrentIndex(std::max(0, mixer_.SelectedInputLine()));
}

// The two input-side sliders are disabled while the input is locked to the calibration; the
// output-side sliders stay enabled.
void LevelsWindow::RefreshSliders() {
    const bool locked = mixer_.InputLocked();
    for (YVolPanSlider* s : sliders_) {
        const bool input = s->Role() == YMixerRole::MasterIn || s->Role() == YMixerRole::Input;
        s->Show(settings_.lockedPan, !(input && locked));
    }
    ApplyLockUi();
}

// The lock box can be used only when the Input line, or the Master In line if there is no Input
// line, is settable. The blocker stops setChecked from emitting any signal.
void LevelsWindow::ApplyLockUi() {
    MixerLine line;
    bool settable = false;
    if (mixer_.Line(YMixerRole::Input, line))
        settable = line.settable;
    else if (mixer_.Line(YMixerRole::MasterIn, line))
        settable = line.settable;
    const QSignalBlocker block(inputLock_);
    inputLock_->setChecked(mixer_.InputLocked());
    inputLock_->setEnabled(settable);
}

void LevelsWindow::RefreshOutput() {
    output_->setText(Q(YFormatOutputLevel(mixer_.GetOutputVoltage(), settings_.outputLevelUnit)));
    // Selects the whole text, so typing replaces the value at once.
    output_->selectAll();
}

// YParseOutputLevel may change the unit to the one written in the text. On a parse failure nothing
// is kept; on a rejected voltage the new unit is still kept in settings_. The stored voltage is
// read back from the mixer, so it is the value the mixer actually accepted.
void LevelsWindow::ApplyOutputText() {
    int unit = settings_.outputLevelUnit;
    double volts = 0;
    if (!YParseOutputLevel(output_->text().toStdString(), unit, volts)) {
        output_->setText(" Error!");
        return;
    }
    settings_.outputLevelUnit = unit;
    if (!mixer_.SetOutputVoltage(volts, false)) {
        output_->setText(" Error!");
        return;
    }
    settings_.outputLevelVolt = mixer_.GetOutputVoltage();
    // Only the unit and the voltage are changed; every other field keeps the value the mixer
    // holds.
    mixer_.SetSettings([&] {
        YMixerSettings s = mixer_.Settings();
        s.outputLevelUnit = unit;
        s.outputLevelVolt = settings_.outputLevelVolt;
        return s;
    }());
    RefreshOutput();
    RefreshSliders();
    mixer_.SavePreset(mixer_.Mode());
}

// A field whose text does not parse, or parses to a non-finite value, keeps its previous gain.
// Both fields are rewritten afterwards, so bad text reverts.
void LevelsWindow::ApplyGains() {
    YMixerHardware hw = mixer_.Hardware();
    const auto a = platform::ParseDouble(gainA_->text().toStdString());
    const auto b = platform::ParseDouble(gainB_->text().toStdString());
    if (a && std::isfinite(*a)) hw.inputGainA = *a;
    if (b && std::isfinite(*b)) hw.inputGainB = *b;
    mixer_.SetHardware(hw);
    gainA_->setText(Q(YTrimmedNumber(hw.inputGainA, 2) + " dBg"));
    gainB_->setText(Q(YTrimmedNumber(hw.inputGainB, 2) + " dBg"));
}

// Rebuilt after each mixer selection: each descriptor the mixer reports gets a read notifier that
// makes the mixer process its change events.
void LevelsWindow::WatchChanges() {
    for (QSocketNotifier* n : notifiers_) delete n;
    notifiers_.clear();
    for (int fd : mixer_.ChangeDescriptors()) {
        auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(n, &QSocketNotifier::activated, this, [this] { mixer_.OnChangeEvents(); });
        notifiers_.push_back(n);
    }
}

void LevelsWindow::Tick() {
    double a = 0, b = 0;
    mixer_.GetPeaks(a, b);
    // While a test runs, the timer does not repaint the meter. Otherwise it repaints only while
    // the meter still reports falling bars.
    if (!test_ && meter_->Meter().Falling(a, b)) meter_->update();
    // The hardware flags are checked again on every tick, so the input list follows changes made
    // elsewhere.
    inputs_->setEnabled(!(mixer_.Hardware().flags & kHwDontSelectInput));
}

void LevelsWindow::SetShrinked(bool shrinked) {
    if (shrinked == settings_.shrinked) return;
    settings_.shrinked = shrinked;
    if (shrinked) {
        // fullWidth_ keeps the width before shrinking; 0 means the window was never shrunk, so no
        // resize follows.
        fullWidth_ = width();
        findChild<QWidget*>("panel")->hide();
        setFixedWidth(kShrunkWidth);
        shrink_->setText(">>");
    } else {
        // setFixedWidth set both the minimum and maximum width, so both limits are reset before
        // the panel shows again.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        findChild<QWidget*>("panel")->show();
        if (fullWidth_ > 0) resize(fullWidth_, height());
        shrink_->setText("<<");
    }
}

// Does nothing without a wave backend and a prompt. Any running test is stopped first. The worker
// thread is created once and reused; if it fails to start, an error is shown and the thread is
// dropped.
void LevelsWindow::StartLevelTest(int mode) {
    if (!services_.waves || !services_.prompt) return;
    StopLevelTest();
    if (!testThread_) {
        testThread_ = std::make_unique<platform::WorkerThread>("level test");
        if (!testThread_->Start()) {
            services_.prompt->Show(kLevelTestCantStart, platform::PromptIcon::Error);
            testThread_.reset();
            return;
        }
    }
    YLevelTestSetup setup = services_.testSetup;
    const YMixerHardware hw = mixer_.Hardware();
    // Stored device numbers are one above the test's indexes; for example 3 becomes 2, and 0
    // becomes -1.
    setup.inputDevice = hw.inputDevice - 1;
    setup.outputDevice = hw.outputDevice - 1;
    setup.ceilingVolts = mixer_.GetOutputVoltage();
    // The holder is shared by test_, the worker's tasks and the end callback. The callback
    // compares it with test_ so that the end of an earlier test is ignored.
    auto holder = std::make_shared<std::unique_ptr<YLevelTest>>();
    test_ = holder;
    QPointer<LevelsWindow> self = this;
    auto ended = [self, holder](YLevelTest::Outcome) {
        OnGui(self, [self, holder] {
            if (!self || self->test_ != holder) return;
            self->StopLevelTest();
            self->RefreshSliders();
            self->RefreshOutput();
        });
    };
    // Plain references go into the worker task instead of `this`, so the mixer, backend and prompt
    // must outlive the test on that thread.
    YMixer& mixer = mixer_;
    IWaveBackend& waves = *services_.waves;
    platform::IPrompt& prompt = *services_.prompt;
    platform::MessageLoop& loop = testThread_->Loop();
    play_->setEnabled(false);
    autoButton_->setEnabled(false);
    stop_->setEnabled(true);
    loop.PostTask([holder, ended, &mixer, &waves, &prompt, &loop, setup, mode] {
        *holder = std::make_unique<YLevelTest>(mixer, loop, waves, setup, mode, prompt);
        (*holder)->SetOnEnd(ended);
        (*holder)->Start();
    });
}

// Does nothing without a test. test_ is cleared at once, so LevelTestRunning turns false and a
// late end callback for this test does nothing; End and destruction happen on the worker thread.
void LevelsWindow::StopLevelTest() {
    if (!test_ || !testThread_) return;
    std::shared_ptr<std::unique_ptr<YLevelTest>> holder = std::move(test_);
    test_.reset();
    testThread_->Loop().PostTask([holder] {
        if (*holder) (*holder)->End();
        holder->reset();
    });
    play_->setEnabled(true);
    autoButton_->setEnabled(true);
    stop_->setEnabled(false);
}

// Runs the dialog modally. Only on OK are the new mixers stored and the lines, descriptor watches,
// input list and controls rebuilt.
void LevelsWindow::SelectMixers() {
    std::vector<std::string> names;
    for (const YMixerInfo& m : mixer_.Mixers()) names.push_back(m.name);
    YMixerHardware hw = mixer_.Hardware();
    MixerSelect dialog(names, hw.inputMixer, hw.outputMixer, services_.help, this);
    if (!dialog.Create(true) || dialog.Result() != QDialog::Accepted) return;
    hw.inputMixer = dialog.Input();
    hw.outputMixer = dialog.Output();
    mixer_.SetHardware(hw);
    if (services_.hardwareChosen) services_.hardwareChosen(hw);
    mixer_.SelectLines();
    WatchChanges();
    RefillInputs();
    RefreshSliders();
    RefreshOutput();
}

// ---- "Mixer Settings"

MixerSelect::MixerSelect(std::vector<std::string> mixers, int input, int output,
                         std::function<void(int)> help, QWidget* parent)
    : YDial(parent), input_(input), output_(output) {
    setWindowTitle("Mixer Settings");
    setObjectName("MixerSelect");
    auto* form = new QFormLayout(this);
    in_ = new QComboBox(this);
    in_->setObjectName("id1038");
    out_ = new QComboBox(this);
    out_->setObjectName("id1039");
    // Entry 0 of each list is automatic, with data -1, and entry i+1 carries the index of mixer i.
    const int count = static_cast<int>(mixers.size());
    for (QComboBox* box : {in_, out_}) {
        box->addItem(" <Automatic...>", -1);
        for (int i = 0; i < count; ++i) box->addItem(Q(" " + mixers[static_cast<std::size_t>(i)]), i);
    }
    // A stored index past the list falls back to automatic. With three mixers, input 2 shows entry
    // 3, input 5 becomes -1 and shows entry 0, and input -7 also shows entry 0.
    if (input_ >= count) input_ = -1;
    if (output_ >= count) output_ = -1;
    in_->setCurrentIndex(std::max(-1, input_) + 1);
    out_->setCurrentIndex(std::max(-1, output_) + 1);
    form->addRow("Input", in_);
    form->addRow("Output", out_);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText("&OK");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("id1");
    buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("id2");
    buttons->button(QDialogButtonBox::Help)->setText("&Help");
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { End(QDialog::Accepted); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { End(QDialog::Rejected); });
    connect(buttons, &QDialogButtonBox::helpRequested, this, [help] {
        if (help) help(1470);
    });
    form->addRow(buttons);
}

// The item data is read only on OK; otherwise Input and Output keep the values the constructor
// settled on.
void MixerSelect::OnEnd(int result) {
    if (result != QDialog::Accepted) return;
    input_ = in_->currentData().toInt();
    output_ = out_->currentData().toInt();
}

}  // namespace sonbex::measurement
