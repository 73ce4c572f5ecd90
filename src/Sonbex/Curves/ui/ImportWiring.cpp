/*
 * Turns a file path into document windows. ImportIntoFrame parses the file with YImportCurve while
 * an hourglass shows, and PromptImportHost answers the parser's MLSSA question through the app's
 * prompt. A result flagged as a driver or box design goes to ImportOlderDriver and needs the
 * caller's driver database. Any other result goes to RouteImport with a WindowImportSink, whose
 * Add methods each put one result into a curve window's document and mark it modified.
 * RegisterImporter installs ImportIntoFrame as the app's importer.
 */
#include "Sonbex/Curves/ui/ImportWiring.h"

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/ICurveDocumentOwner.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/Curves/ui/OlderDriverImport.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/ui/SonbexApp.h"
#include "YWin/YHourglass.h"

#include <cstdio>

namespace sonbex::curves {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

class PromptImportHost : public IImportHost {
public:
    explicit PromptImportHost(platform::IPrompt& prompt) : prompt_(prompt) {}
    // Puts fileName in place of the first "%s" of kMlssaQuestion, skipping the two characters
    // found at `at`; a question without "%s" is shown unchanged. Only a Yes answer returns true.
    bool IsMlssaSplCurve(const std::string& fileName) override {
        const std::string_view question = kMlssaQuestion;
        const std::size_t at = question.find("%s");
        const std::string text =
            at == std::string_view::npos
                ? std::string(question)
                : std::string(question.substr(0, at)) + fileName + std::string(question.substr(at + 2));
        return prompt_.Show(text, PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
    }

private:
    platform::IPrompt& prompt_;
};

// The settings a foreign result is stored with: no stimulus, no measurement type.
SettingsBlock Unmeasured(SettingsBlock s) {
    s.SetStimulusId(kNoStimulus);
    s.SetAnalysisKind(0xFFFF);
    return s;
}

class WindowImportSink : public IImportSink {
public:
    explicit WindowImportSink(shell::SonbexApp& app) : app_(app) {}

    // The topmost frequency window is reused only when the append option is set and that window
    // owns a curve document. Otherwise a new window is made, and NewWindow has already told the
    // user if that failed.
    bool AddFrequencyResponse(std::string_view title, const AcquireDate* date, const CurveInput& input,
                              const SettingsBlock* settings, bool keepPhase) override {
        const int kind = WindowKindOf(CurveFileType::Sxf);
        ICurveDocumentOwner* owner = nullptr;
        bool append = false;
        if (app_.Config().Has(shell::kAppendFrequencyCurve))
            if ((owner = dynamic_cast<ICurveDocumentOwner*>(app_.TopDocument(kind)))) append = true;
        if (!owner && !(owner = NewWindow(kind))) return false;
        FreqCurveList& list = owner->OwnedDocument().frequency;
        // Used only when the caller passes no settings: a copy of the list's current settings with
        // the stimulus and the analysis kind cleared.
        const SettingsBlock foreign = Unmeasured(list.currentSettings);
        if (!list.AddCurve(title, date, input, settings ? settings : &foreign, append || list.Empty(),
                           keepPhase, &app_.Prompt())) {
            app_.Prompt().Show(kAnErrorOccured, PromptIcon::Error);
            return false;
        }
        owner->OwnedDocument().SetModified(true);
        owner->DocumentChanged();
        return true;
    }

    bool AddImpedance(ImpedanceSet set) override {
        ICurveDocumentOwner* owner = NewWindow(WindowKindOf(CurveFileType::Sxz));
        if (!owner) return false;
        // A set with no acquire date and default settings is marked unmeasured, just as a
        // frequency curve without settings is.
        if (set.header.acquired.IsZero() && set.header.settings == SettingsBlock())
            set.header.settings = Unmeasured(set.header.settings);
        owner->OwnedDocument().impedance = std::move(set);
        owner->OwnedDocument().SetModified(true);
        owner->DocumentChanged();
        return true;
    }

    bool AddImpulse(ImpulseRecord record) override {
        ICurveDocumentOwner* owner = NewWindow(WindowKindOf(CurveFileType::Sxp));
        if (!owner) return false;
        owner->OwnedDocument().impulse = std::move(record);
        owner->OwnedDocument().SetModified(true);
        owner->DocumentChanged();
        return true;
    }

    bool AddPolar(PolarSet set, bool halfSpace) override {
        ICurveDocumentOwner* owner = NewWindow(WindowKindOf(CurveFileType::Spp));
        if (!owner) return false;
        std::uint32_t flags = set.header.settings.AnalyzerFlags();
        // Only bit value 8 of the analyzer flags follows halfSpace, and the other bits are kept.
        // For example, flags 0x5 become 0xD with halfSpace, and 0xD become 0x5 without it.
        set.header.settings.SetAnalyzerFlags(halfSpace ? (flags | 8u) : (flags & ~8u));
        owner->OwnedDocument().polar = std::move(set);
        owner->OwnedDocument().SetModified(true);
        owner->DocumentChanged();
        return true;
    }

private:
    // Closes a window that was created but is not a curve document owner, then tells the user.
    // Callers therefore only need to return false on null.
    ICurveDocumentOwner* NewWindow(int kind) {
        ywin::YStdWnd* w = app_.CreateDocumentWindow(kind);
        auto* owner = dynamic_cast<ICurveDocumentOwner*>(w);
        if (!owner) {
            if (w) w->close();
            app_.Prompt().Show(kCouldntCreateWindow, PromptIcon::Error);
        }
        return owner;
    }

    shell::SonbexApp& app_;
};

}  // namespace

bool ImportIntoFrame(shell::SonbexApp& app, const std::string& path, boxdesign::YSpeakerData* drivers) {
    YImportCurve result;
    {
        // Scoped to the parse block, so the wait cursor ends before any driver prompt or window
        // creation.
        ywin::YHourglass hourglass;
        PromptImportHost host(app.Prompt());
        if (!result.Import(path, &host)) {
            app.Prompt().Show(NoImportFilterMessage(result.binary), PromptIcon::Error);
            return false;
        }
    }
    // A box-design result also takes this branch. ImportOlderDriver returns false for it, so it
    // ends with the no-filter message, as does any driver file when drivers is null.
    if (result.kinds & (import_kind::kDriver | import_kind::kBoxDesign)) {
        if (drivers && ImportOlderDriver(result, path, *drivers, app.Prompt())) return true;
        app.Prompt().Show(NoImportFilterMessage(true), PromptIcon::Error);
        return false;
    }
    WindowImportSink sink(app);
    return RouteImport(result, path, sink);
}

void RegisterImporter(shell::SonbexApp& app, boxdesign::YSpeakerData* drivers) {
    // The lambda holds app by reference and drivers by pointer, so both must outlive the app's
    // importer.
    app.SetImporter([&app, drivers](const std::string& path) { return ImportIntoFrame(app, path, drivers); });
}

}  // namespace sonbex::curves
