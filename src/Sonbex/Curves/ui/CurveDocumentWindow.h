#pragma once
// The window that keeps a native curve file open as a document until the
// graph windows of its kind take over: it shows what the file holds, saves
// it again (Save, Save As), undoes changes of frequency curve sets, asks
// before unsaved changes are lost, and opens "Graph Information" (Alt+F1).
// RegisterCurveDocuments hands the frame one factory per file kind, so File
// > Open, the recent files, drag-and-drop and the command line reach the
// loaders.
// Threads: the GUI thread only.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/ICurveDocumentOwner.h"
#include "Sonbex/Shell/IShellDocument.h"
#include "YWin/IGraphWnd.h"
#include "YWin/YStdWnd.h"

#include <functional>
#include <memory>

namespace sonbex::platform {
class IFileChooser;
class IPrompt;
class SettingsStore;
}  // namespace sonbex::platform

namespace sonbex::shell {
class SonbexApp;
}

namespace sonbex::postprocessing {
struct PirSettings;
}

namespace sonbex::curves {

struct GraphInfoOptions;
class IExportChoices;
struct ExportContext;

// The window kind (2044 ... 2050) that shows a file type.
int WindowKindOf(CurveFileType type);
// "Frequency Curve", "Impedance Curve" ...: the caption of a window without a title.
std::string DefaultCaption(CurveFileType type);

class CurveDocumentWindow : public ywin::YStdWnd,
                            public shell::IShellDocument,
                            public ywin::IGraphWnd,
                            public ICurveDocumentOwner {
    Q_OBJECT
public:
    struct Services {
        platform::IPrompt* prompt = nullptr;
        platform::IFileChooser* chooser = nullptr;
        std::function<bool()> use24Hours;             // the "24 hour time format" option
        bool modalDialogs = true;                     // tests open the dialogs modeless
        shell::IResultSink* results = nullptr;        // where "Compute FFT" sends its curve
        std::function<std::uint32_t()> routingFlags;  // the global flags at that moment
        platform::SettingsStore* store = nullptr;     // remembers the export choices
        IExportChoices* exportChoices = nullptr;      // null: the export-settings dialogs
    };
    CurveDocumentWindow(CurveFileType type, Services services, QWidget* parent = nullptr);
    ~CurveDocumentWindow() override;

    CurveDocument& Document() { return doc_; }

    // ICurveDocumentOwner: the import routing fills the document.
    CurveDocument& OwnedDocument() override { return doc_; }
    void DocumentChanged() override { Refresh(); }

    // Export, Save Limits, Save Sweep Table: true when a file was written.
    bool ExportData();
    bool SaveLimitsFile();
    bool SaveSweepTableFile();

    // IShellDocument
    int KindId() const override { return WindowKindOf(doc_.Type()); }
    bool LoadFile(const std::string& path, bool append) override;
    void OnFrameCommand(int commandId, shell::ForwardedMessage message) override;
    // A measured or computed data set of this window's type.
    bool TakeResult(const shell::ResultDelivery& delivery, shell::RouteAction action) override;

    // Save: to the file it came from (asks for a name without one); Save As
    // always asks. False when nothing was written.
    bool SaveDocument(bool askForName);
    // Impulse responses: "Compute FFT..." (the dialog first) and the quick
    // FFT button (the impulse's own settings); the frequency curve goes to
    // the result sink. False when there is nothing to compute.
    bool ComputeFft(bool withDialog);
    QWidget* FftDialog() const { return fftDialog_.get(); }
    // Opens "Graph Information" on the first (or only) set.
    void ShowGraphInfo();
    QWidget* OpenDialog() const { return dialog_.get(); }

    bool QueryClose() override;

    // IGraphWnd
    bool CanUndo() const override;
    bool IsModified() const override { return doc_.IsModified(); }
    bool CanSave() const override { return true; }
    bool CanSaveLimits() const override;
    bool CanSaveSweepTable() const override;
    void Draw(ywin::YGraphics& graphics, const ywin::YRect& area, unsigned flags) override;
    ywin::YRect GetRect() const override;
    std::string KindName() const override { return DefaultCaption(doc_.Type()); }
    std::string Title() const override;
    std::optional<ywin::YDateTime> AcquireTime() const override;

private:
    void Refresh();
    DataSetHeader* FirstHeader();
    ExportContext Export() const;

    CurveDocument doc_;
    Services services_;
    bool RunFft(const postprocessing::PirSettings& settings);

    std::unique_ptr<QWidget> dialog_;
    std::unique_ptr<QWidget> fftDialog_;
};

// Registers a document factory for each of the six native curve file kinds,
// and the importer (File > Import).
void RegisterCurveDocuments(shell::SonbexApp& app);

}  // namespace sonbex::curves
