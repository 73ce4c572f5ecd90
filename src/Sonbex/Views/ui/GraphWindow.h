#pragma once
// The document windows of the frequency (.SXF), impedance (.SXZ) and impulse
// (.SXP) files: a thin Qt view over a Qt-free graph model. GraphWindow holds
// what the three share: the document and its load and save flows, painting
// through the model's drawing routine, rubber-band zoom, cursor readouts in
// the status bar (without repainting the plot), the context menu of command
// ids, "Graph Information" (Alt+F1) and the save question with "N&o To All"
// when the window closes. FreqGraph, ImpedanceGraph and YMeasGraph add their
// models and menus. RegisterGraphWindows hands the frame their factories.
// Threads: the GUI thread only.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/ICurveDocumentOwner.h"
#include "Sonbex/PostProcessing/CurveCalc.h"
#include "Sonbex/Shell/AppearanceColors.h"
#include "Sonbex/Shell/IShellDocument.h"
#include "Sonbex/Views/MeasGraphModel.h"
#include "Sonbex/Views/SaveQuestion.h"
#include "YWin/IGraphWnd.h"
#include "YWin/YStdWnd.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QMenu;
class QRubberBand;

namespace sonbex::platform {
class IFileChooser;
class IPrompt;
class SettingsStore;
}  // namespace sonbex::platform

namespace sonbex::shell {
class SonbexApp;
}

namespace sonbex::postprocessing {
struct CurveDocumentServices;
}

namespace sonbex::ywin {
class IColorChooser;
class YDial;
}  // namespace sonbex::ywin

namespace sonbex::curves {
class IExportChoices;
}

namespace sonbex::boxdesign {
class YSpeakerData;
}

namespace sonbex::views {

class GraphWindow : public ywin::YStdWnd,
                    public shell::IShellDocument,
                    public ywin::IGraphWnd,
                    public curves::ICurveDocumentOwner {
    Q_OBJECT
public:
    struct Services {
        platform::IPrompt* prompt = nullptr;
        platform::IFileChooser* chooser = nullptr;
        platform::SettingsStore* store = nullptr;    // window options and the dialogs' last choices
        std::shared_ptr<SaveQuestion> saveQuestion;  // shared by the windows of one frame
        // Shows the readout texts in the status bar panes from the second on.
        std::function<void(const std::vector<std::string>&)> showReadout;
        std::function<bool()> use24Hours;
        std::function<double()> speedOfSound;  // m/s
        bool modalDialogs = true;              // tests open the dialogs modeless
        // The impulse post-processing the impulse window reaches.
        MeasGraphHooks impulseHooks;
        // Shows an impulse response in an impulse window (the top one when the
        // results replace it, else a new one); false when no window could be made.
        std::function<bool(const curves::ImpulseRecord&)> showImpulse;
        // Null: the export-settings dialogs (tests give fixed choices).
        curves::IExportChoices* exportChoices = nullptr;
        // The frame's window arrangement (801 .. 805): carried out after the
        // menu has closed, since "Close All" closes this window too.
        std::function<void(int)> frameCommand;
        std::function<bool(int)> frameCommandEnabled;
        // "&Appearance": the global window colours it edits, the colour
        // chooser, and the repaint of every window while it is open.
        shell::GlobalConfig* config = nullptr;
        ywin::IColorChooser* colors = nullptr;
        std::function<void()> repaintAll;
        // Runs a post-processing command's dialog to its end (true for OK);
        // empty: modally. Tests fill the fields and accept instead.
        std::function<bool(ywin::YDial&)> runDialog;
        // A computed curve (the inverted one) into a new frequency window.
        std::function<bool(const postprocessing::CalcResult&, const std::string& title)> deliver;
        // Where the Thiele-Small results can be inserted; null: nowhere.
        boxdesign::YSpeakerData* speakerDatabase = nullptr;
    };

    GraphWindow(curves::CurveFileType type, Services services, QWidget* parent = nullptr);
    ~GraphWindow() override;

    curves::CurveDocument& Document() { return doc_; }
    virtual ywin::IGraphWnd& Model() = 0;
    const ywin::IGraphWnd& Model() const { return const_cast<GraphWindow*>(this)->Model(); }

    // IShellDocument
    bool LoadFile(const std::string& path, bool append) override;
    void OnFrameCommand(int commandId, shell::ForwardedMessage message) override;
    // A measured or computed data set of this window's type.
    bool TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) override;

    // ICurveDocumentOwner: the import routing fills the document.
    curves::CurveDocument& OwnedDocument() override { return doc_; }
    void DocumentChanged() override { Refresh(); }

    bool SaveDocument(bool askForName);
    void ShowGraphInfo();
    QWidget* OpenDialog() const { return dialog_.get(); }

    // The context menu (its actions carry their command ids as data) and
    // carrying out one of its commands; false when the id does nothing here.
    virtual std::unique_ptr<QMenu> BuildContextMenu();
    virtual bool RunCommand(int id);
    // Zooms to a rectangle of the client area (as the rubber band does).
    virtual bool ZoomTo(const ywin::YRect& rect) = 0;
    // The readout at a client point (what mouse movement shows).
    virtual std::vector<std::string> ReadoutAt(QPoint p) const = 0;
    virtual std::string Caption() const = 0;
    // The undo of the window's own operations.
    virtual void UndoLast() {}

    bool QueryClose() override;

    // IGraphWnd: forwarded to the model.
    bool CanUndo() const override { return Model().CanUndo(); }
    bool IsModified() const override { return doc_.IsModified(); }
    bool CanSave() const override { return true; }
    bool CanSaveLimits() const override;
    bool CanSaveSweepTable() const override;
    void Draw(ywin::YGraphics& g, const ywin::YRect& area, unsigned flags) override;
    ywin::YRect GetRect() const override { return {0, 0, width(), height()}; }
    std::string KindName() const override { return Model().KindName(); }
    std::string Title() const override { return Model().Title(); }
    std::optional<ywin::YDateTime> AcquireTime() const override { return Model().AcquireTime(); }

    // Caption and repaint after a change.
    void Refresh();

protected:
    ywin::YRect Area() const { return {0, 0, width(), height()}; }
    // 801 .. 805 at the end of a context menu.
    void AddWindowArrangement(QMenu& menu);
    // The Appearance dialog over `pages`; `apply` takes the colours on every
    // change and when the dialog ends.
    bool CanOpenAppearance() const;
    void OpenAppearance(std::vector<shell::ColorPage> pages,
                        std::function<void(const std::vector<shell::ColorPage>&)> apply);
    // What the post-processing commands of the menus get from this window.
    postprocessing::CurveDocumentServices DocumentServices();
    // Helpers for building menus: an action with the command id as data,
    // carrying out its command when it is triggered.
    QAction* AddItem(QMenu& menu, int id, const QString& text, bool checked = false, bool checkable = false,
                     bool enabled = true);
    // A hook for subclasses that drag something other than the zoom band
    // (the impulse window's markers): true when the press was taken.
    virtual bool BeginDrag(QPoint) { return false; }
    virtual void DragTo(QPoint) {}
    virtual void EndDrag() {}
    virtual void OptionsChanged() {}
    // A load or a result replaced what the window held: its undo no longer applies.
    virtual void DataReplaced() {}
    // Writes the display options back to the store; when the window closes
    // (never from the destructor: the frame's store may be gone by then).
    virtual void SaveOptions() {}

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    curves::CurveDocument doc_;
    Services services_;
    std::unique_ptr<QWidget> dialog_;

private:
    curves::DataSetHeader* FirstHeader();
    bool AskBeforeClosing();

    std::vector<shell::ColorPage> appearancePages_;
    QRubberBand* band_ = nullptr;
    QPoint bandStart_;
    bool dragging_ = false;
    bool banding_ = false;
};

class FreqGraph;
class ImpedanceGraph;
class YMeasGraph;

// What RegisterGraphWindows connects: the impulse window's post-processing,
// the save question's presenter (default: a message box with the four
// buttons) and whether dialogs run modal (tests open them modeless).
struct GraphWindowSetup {
    // Empty hooks are connected to the program's post-processing.
    MeasGraphHooks impulseHooks;
    std::function<SaveAnswer(const std::string& text, const std::string& caption)> askSave;
    bool modalDialogs = true;
    // Null: the export-settings dialogs (tests give fixed choices).
    curves::IExportChoices* exportChoices = nullptr;
    // Null: the colour dialog (tests script the choices).
    ywin::IColorChooser* colors = nullptr;
    // The post-processing dialogs' run (see GraphWindow::Services::runDialog).
    std::function<bool(ywin::YDial&)> runDialog;
    // The speaker database the Thiele-Small dialog inserts into (owned elsewhere).
    boxdesign::YSpeakerData* speakerDatabase = nullptr;
};

// The frame's window arrangement (801 .. 805) that ends the context menus of
// the graph and CSD windows: ids with their texts and shortcuts, and what
// runs one in the frame once the menu has closed.
std::vector<std::pair<int, QString>> WindowArrangementItems();
std::function<void(int)> FrameCommandForwarder(shell::SonbexApp& app);

// Registers the factories of the frequency, impedance and impulse windows
// (replacing the plain curve document windows for those kinds).
void RegisterGraphWindows(shell::SonbexApp& app, GraphWindowSetup setup = {});
// The save question as a message box: "&Yes", "&No", "&Cancel", "N&o To All".
SaveAnswer AskSaveQuestionBox(QWidget* parent, const std::string& text, const std::string& caption);

}  // namespace sonbex::views
