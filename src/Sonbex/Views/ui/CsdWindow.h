#pragma once
// The CSD graph window: one CSD set shown as a waterfall or a sonogram, with
// smoothing and normalisation (undo restores the levels), the magnitude range,
// low resolution and the two waterfall colours from its context menu, and
// the .CSD load and save flows. It draws through CsdGraphModel, as the
// picture export and the headless program do.
// Threads: the GUI thread only.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Shell/IShellDocument.h"
#include "Sonbex/Views/CsdGraph.h"
#include "YWin/IGraphWnd.h"
#include "YWin/YStdWnd.h"

#include <functional>
#include <memory>

class QMenu;

namespace sonbex::platform {
class IFileChooser;
class IPrompt;
class SettingsStore;
}  // namespace sonbex::platform

namespace sonbex::shell {
class SonbexApp;
}

namespace sonbex::views {

// Context-menu commands.
namespace csd_cmd {
inline constexpr int kGraphInfo = 10001;
inline constexpr int kSmooth = 10002;
inline constexpr int kAppearance = 10003;
inline constexpr int kNormalize = 10036;
inline constexpr int kAutoRange = 10040;
inline constexpr int kFirstRange = 10041;  // .. 10054: kCsdRanges
inline constexpr int kSonograph = 10065;
inline constexpr int kLowResolution = 10066;
}  // namespace csd_cmd

inline constexpr const char* kCsdNoExport =
    "Sorry, no export for this type of graph ! \n\nTry save as instead...";

class CsdWindow : public ywin::YStdWnd, public shell::IShellDocument, public ywin::IGraphWnd {
    Q_OBJECT
public:
    struct Services {
        platform::IPrompt* prompt = nullptr;
        platform::IFileChooser* chooser = nullptr;
        platform::SettingsStore* store = nullptr;  // the "CSD Graph" section; none: defaults, nothing kept
        bool modalDialogs = true;                  // tests open the dialogs modeless
        std::function<CsdGraphColors()> graphColors;
        // Edits the two waterfall colours; false when cancelled.
        std::function<bool(ywin::YColor& outline, ywin::YColor& fill)> editColors;
        std::function<bool()> use24Hours;
        // The frame's window arrangement (801 .. 805); none: not offered.
        std::function<void(int)> frameCommand;
        std::function<bool(int)> frameCommandEnabled;
    };
    explicit CsdWindow(Services services, QWidget* parent = nullptr);
    ~CsdWindow() override;

    // Shows a computed set (unsaved). False when the set is unusable.
    bool SetCsd(curves::CsdSet set);
    CsdGraphModel& Model() { return model_; }
    const std::filesystem::path& FilePath() const { return doc_.FilePath(); }

    // The context menu as it would open now (checks and greyed items set).
    std::unique_ptr<QMenu> BuildContextMenu();
    void OnCommand(int id);
    QWidget* OpenDialog() const { return dialog_.get(); }

    bool SaveDocument(bool askForName);

    // IShellDocument
    int KindId() const override;
    bool LoadFile(const std::string& path, bool append) override;
    void OnFrameCommand(int commandId, shell::ForwardedMessage message) override;

    bool QueryClose() override;

    // IGraphWnd
    bool CanUndo() const override { return model_.CanUndo(); }
    bool IsModified() const override { return model_.Unsaved(); }
    bool CanSave() const override { return model_.HasSlices(); }
    void Draw(ywin::YGraphics& graphics, const ywin::YRect& area, unsigned flags) override;
    ywin::YRect GetRect() const override;
    std::string KindName() const override { return "CSD Graph"; }
    std::string Title() const override;
    std::optional<ywin::YDateTime> AcquireTime() const override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Refresh();
    void SaveView();
    void Smooth();
    void Normalize();

    Services services_;
    CsdGraphModel model_;
    curves::CurveDocument doc_{curves::CurveFileType::Csd};
    std::unique_ptr<QWidget> dialog_;
};

// Registers the window for the CSD document kind with the frame (it then
// opens .CSD files and takes computed sets).
void RegisterCsdWindow(shell::SonbexApp& app);
// A new CSD window in the frame showing `set`; null when it could not be made
// ("Failed to create the CSD graph ! " when the window refused the set).
CsdWindow* OpenCsdWindow(shell::SonbexApp& app, curves::CsdSet set);

// The impulse window's "Compute CSD (Waterfall)": the dialog on a copy of
// `impulse`, modal or not as the frame's dialogs are, the result in a new
// CSD window; once the dialog has closed `keep` takes the settings it
// settled on (time window, offset, range) when they changed.
void RunCsdDialog(shell::SonbexApp& app, const curves::ImpulseRecord& impulse,
                  std::function<void(const curves::SettingsBlock&)> keep, QWidget* parent = nullptr);
// The impulse window's quick CSD button: the stored CSD choice and the
// impulse's own settings, no dialog. False (the user told why) on failure.
bool QuickCsd(shell::SonbexApp& app, const curves::ImpulseRecord& impulse);

}  // namespace sonbex::views
