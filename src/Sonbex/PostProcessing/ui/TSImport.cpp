/*
 * Builds the pairing dialog over a list of impedance sets and registers the frame command that
 * opens it. The handler gets the sets from its hooks and refuses fewer than two. It then runs the
 * dialog, whose OK pairs the two chosen curves into the dialog's own set. Once the dialog is
 * accepted, the handler passes that set to the open hook. FrameTSImportHooks ties the hooks to the
 * frame's windows.
 */
#include "Sonbex/PostProcessing/ui/TSImport.h"

#include "Sonbex/BoxDesign/StoredText.h"
#include "Sonbex/Curves/ICurveDocumentOwner.h"
#include "Sonbex/PostProcessing/ImpedancePair.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/IShellDocument.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YLib/YText.h"
#include "YWin/YDialogItems.h"
#include "YWin/YHourglass.h"
#include "YWin/YStdWnd.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>

namespace sonbex::postprocessing {

using platform::PromptIcon;

namespace {

QListWidget* CurveList(QWidget* parent, int id, const std::vector<ListedImpedance>& curves) {
    auto* list = ywin::WithItemId(new QListWidget(parent), id);
    // Rows are numbered from 1 in list order, so a row index is also the index into curves. Titles
    // are held in Windows-1252 and converted for display.
    for (std::size_t i = 0; i < curves.size(); ++i)
        list->addItem(QString::fromStdString(
            Utf8FromWindows1252(ListedImpedanceLine(static_cast<int>(i) + 1, curves[i].title))));
    return list;
}

}  // namespace

std::string ListedImpedanceLine(int number, const std::string& title) {
    char prefix[24];
    // For example, 3 gives " 3:" followed by two spaces and a tab. 24 bytes hold the prefix for
    // any int.
    std::snprintf(prefix, sizeof prefix, "%2d:  \t", number);
    return prefix + title;
}

TSImport::TSImport(std::vector<ListedImpedance> curves, platform::IPrompt& prompt, QWidget* parent)
    : YDial(parent), curves_(std::move(curves)), prompt_(prompt) {
    setWindowTitle(tr("T/S Parameter Calculation"));
    SetHelpTopic(kTSImportHelpTopic);
    freeAir_ = CurveList(this, kIdTsImportFreeAir, curves_);
    loaded_ = CurveList(this, kIdTsImportLoaded, curves_);
    // The defaults pick two different rows, so OK can be pressed at once whenever two or more sets
    // are listed.
    if (!curves_.empty()) freeAir_->setCurrentRow(0);
    if (curves_.size() > 1) loaded_->setCurrentRow(1);
    auto* title = ywin::WithItemId(new QLineEdit(QStringLiteral("Untitled"), this), kIdTsImportTitle);
    title->setMaxLength(255);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(); });
    const auto accept = [this] {
        if (Accept()) End(QDialog::Accepted);
    };
    connect(buttons, &QDialogButtonBox::accepted, this, accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { End(QDialog::Rejected); });
    connect(freeAir_, &QListWidget::itemDoubleClicked, this, accept);
    connect(loaded_, &QListWidget::itemDoubleClicked, this, accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Impedance Curve (Free Air)"), this), 0, 0);
    grid->addWidget(new QLabel(tr("Impedance Curve (Loaded)"), this), 0, 1);
    grid->addWidget(freeAir_, 1, 0);
    grid->addWidget(loaded_, 1, 1);
    grid->addWidget(new QLabel(tr("Title"), this), 2, 0);
    grid->addWidget(title, 3, 0, 1, 2);
    grid->addWidget(buttons, 4, 0, 1, 2);
}

bool TSImport::Accept() {
    const int a = freeAir_->currentRow(), b = loaded_->currentRow();
    const int n = static_cast<int>(curves_.size());
    // currentRow() is -1 when nothing is selected. No selection, the same row in both lists, a row
    // past the list and a null set are all refused with the same message.
    if (a < 0 || b < 0 || a == b || a >= n || b >= n || !curves_[a].set || !curves_[b].set) {
        prompt_.Show(kTSImportSelectTwo, PromptIcon::Error);
        return false;
    }
    // The title is converted back to Windows-1252 and fitted to the set's title field.
    const std::string title = curves::FitTextField(
        boxdesign::Windows1252FromUtf8(ywin::ItemText(this, kIdTsImportTitle).toStdString()),
        curves::kTitleFieldSize);
    bool paired = false;
    {
        ywin::YHourglass wait;
        paired = PairImpedanceCurves(*curves_[a].set, *curves_[b].set, title, paired_, &resampled_);
    }
    // A window without a usable curve (empty, or an axis that does not rise).
    if (!paired) {
        prompt_.Show(kTSImportPairFailed, PromptIcon::Error);
        return false;
    }
    return true;
}

TSImportHooks FrameTSImportHooks(shell::SonbexApp& app) {
    TSImportHooks hooks;
    hooks.impedanceGraphs = [&app] {
        std::vector<ListedImpedance> graphs;
        for (ywin::YStdWnd* w : app.Children()) {
            auto* owner = dynamic_cast<curves::ICurveDocumentOwner*>(w);
            // Only windows whose owned document is of the Sxz type are listed. The stored pointer
            // refers into that window's document, so it is valid only while that window stays
            // open.
            if (!owner || owner->OwnedDocument().Type() != curves::CurveFileType::Sxz) continue;
            const curves::ImpedanceSet& set = owner->OwnedDocument().impedance;
            graphs.push_back({set.header.title.empty() ? std::string("Noname") : set.header.title, &set});
        }
        return graphs;
    };
    hooks.open = [&app](const curves::ImpedanceSet& set) {
        ywin::YStdWnd* w = app.CreateDocumentWindow(shell::kind::kImpedanceGraph);
        auto* owner = dynamic_cast<curves::ICurveDocumentOwner*>(w);
        // A window of another kind is closed again, so no empty window stays behind.
        if (!owner) {
            if (w) w->close();
            return false;
        }
        // The set is copied in and marked modified before the window is told of the change. Only
        // then is the Thiele-Small command forwarded, so it works on the pair.
        owner->OwnedDocument().impedance = set;
        owner->OwnedDocument().SetModified(true);
        owner->DocumentChanged();
        if (auto* doc = dynamic_cast<shell::IShellDocument*>(w))
            doc->OnFrameCommand(shell::cmd::kThieleSmallFromCurves, shell::ForwardedMessage::Command);
        return true;
    };
    hooks.modalDialogs = app.ModalDialogs();
    return hooks;
}

void InstallTSImport(shell::SonbexApp& app) { InstallTSImport(app, FrameTSImportHooks(app)); }

void InstallTSImport(shell::SonbexApp& app, TSImportHooks hooks) {
    // The hooks are copied into the handler, but app is captured by reference and must outlive it.
    app.SetCommandHandler(shell::cmd::kThieleSmallFromCurves, [&app, hooks] {
        platform::IPrompt& prompt = app.Prompt();
        const auto curves = hooks.impedanceGraphs ? hooks.impedanceGraphs() : std::vector<ListedImpedance>{};
        if (curves.size() < 2) {
            prompt.Show(kTSImportNeedsTwo, PromptIcon::Information);
            return;
        }
        auto* d = new TSImport(curves, prompt, &app);
        d->setAttribute(Qt::WA_DeleteOnClose);
        // The pair is read from the dialog in its accepted slot. A missing open hook is reported
        // the same way as a window that could not be created.
        QObject::connect(d, &QDialog::accepted, d, [d, hooks, &prompt] {
            if (!hooks.open || !hooks.open(d->Paired()))
                prompt.Show(shell::kCouldntCreateWindow, PromptIcon::Error);
        });
        d->Create(hooks.modalDialogs);
    });
}

}  // namespace sonbex::postprocessing
