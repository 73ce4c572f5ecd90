// File > Import and the export commands in the desktop program: the import
// command routes results to windows (append, the MLSSA question), the export
// settings dialogs remember their choice, and Export / Save Limits write
// the files the importer reads back.

#include "../../Shell/ui/FrameTest.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/ScriptedFileChooser.h"
#include "Platform/SettingsStore.h"
#include "Platform/YRegistry.h"
#include "Sonbex/BoxDesign/YSpeakerData.h"
#include "Sonbex/Curves/ExportCommands.h"
#include "Sonbex/Curves/YImportCurve.h"
#include "Sonbex/Curves/ui/CurveDocumentWindow.h"
#include "Sonbex/Curves/ui/ExportSettingsDialog.h"
#include "Sonbex/Curves/ui/ImportWiring.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/DocumentKinds.h"
#include "Sonbex/Shell/GlobalConfig.h"
#include "Sonbex/Shell/ui/SonbexApp.h"

#include "YLib/YFreqVec.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sonbex::curves {
namespace {

namespace fs = std::filesystem;
using platform::PromptAnswer;

// Drives File > Import and the export commands through the app and curve windows. Data() points
// into the Curves test data, Write() puts a file into the fixture's home folder, and MakeApp()
// adds curve documents to the app. Import results go to a window chosen by curve kind. Export
// takes its format and set from a FixedExportChoices object instead of asking. Every file written
// is checked by reading it back with the importer, the limits matcher or the table loader.
std::string Data(const std::string& name) { return std::string(SONBEX_TEST_DATA) + "/Curves/" + name; }

class ImportExportUiTest : public test::FrameTest {
protected:
    shell::SonbexApp& MakeApp() {
        shell::SonbexApp& app = FrameTest::MakeApp();
        RegisterCurveDocuments(app);
        return app;
    }
    fs::path Write(const std::string& name, const std::string& text) {
        // Binary mode writes each '\n' unchanged, so the readers see exactly the given bytes.
        std::ofstream(home_ / name, std::ios::binary) << text;
        return home_ / name;
    }
};

TEST_F(ImportExportUiTest, ImportIsEnabledAndRoutesResultsToWindows) {
    shell::SonbexApp& app = MakeApp();
    EXPECT_TRUE(app.IsEnabled(shell::cmd::kImport));
    // Each ZMA row is frequency, magnitude and phase, so magnitude[1] comes from the row '45 +29
    // 0' and is 29.
    const fs::path zma = Write("woofer.zma", "* woofer\n10 +7.1 +25\n45 +29 0\n200 +8 -30\n");
    chooser_.Script(zma);
    ASSERT_TRUE(app.ExecuteCommand(shell::cmd::kImport));
    auto* z = dynamic_cast<CurveDocumentWindow*>(app.TopDocument(shell::kind::kImpedanceGraph));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Document().impedance.header.title, "woofer");
    EXPECT_EQ(z->Document().impedance.magnitude[1], 29.0);
    // An imported window starts out modified.
    EXPECT_TRUE(z->IsModified());

    // With the append option the second response joins the first window.
    app.Config().Set(shell::kAppendFrequencyCurve, true);
    const fs::path frd = Write("tweeter.frd", "1000 85 0\n2000 86 -10\n4000 87 -20\n");
    ASSERT_TRUE(app.ImportFile(frd.string()));
    ASSERT_TRUE(app.ImportFile(frd.string()));
    auto* f = dynamic_cast<CurveDocumentWindow*>(app.TopDocument(shell::kind::kFrequencyGraph));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Document().frequency.Size(), 2u);
    EXPECT_EQ(f->Document().frequency[1].Title(), "tweeter (1)");

    // An MLSSA frequency file answered with No opens an impedance window.
    prompt_.Script(PromptAnswer::No);
    ASSERT_TRUE(app.ImportFile(Data("import/mlssa_freq.frq")));
    ASSERT_EQ(prompt_.Prompts().size(), 1u);
    EXPECT_EQ(prompt_.Prompts()[0].text, "Is the MLSSA file \"mlssa_freq.frq\" a SPL curve ? ");
    EXPECT_EQ(prompt_.Prompts()[0].caption, "Sonbex 3");
    // Two impedance windows exist now. The expected 50, not woofer's 7.1, shows this is the MLSSA
    // one.
    auto* m = dynamic_cast<CurveDocumentWindow*>(app.TopDocument(shell::kind::kImpedanceGraph));
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->Document().impedance.magnitude[0], 50.0, 1e-5) << "the trailer's scale times |H|";

    // A file no reader claims is reported as such.
    prompt_.Script(PromptAnswer::Ok);
    // The app rejects this two-row file with a single prompt saying no filter matched.
    EXPECT_FALSE(app.ImportFile(Write("two.frd", "1 2 3\n4 5 6\n").string()));
    EXPECT_EQ(prompt_.Prompts().back().text, "Found no matching import filter for this ascii file ! ");
}

TEST_F(ImportExportUiTest, AnOlderDriverFileGoesIntoTheDatabase) {
    shell::SonbexApp& app = MakeApp();
    boxdesign::YSpeakerData db;
    // The importer is wired to this database, so a driver file updates db instead of opening a
    // window.
    RegisterImporter(app, &db);
    boxdesign::DriverRecord r;
    r.manufacturer = "Acme";
    r.model = "W16";
    r.fs = 45, r.vas = 0.03, r.qes = 0.4, r.qms = 2.0, r.re = 5.0, r.sd = 0.0133;
    // The file bytes come from the record through the old driver file format.
    const fs::path spk = Write("w16.spk", boxdesign::YSpeakerData::OldDriverFileBytes(r));
    prompt_.Script(PromptAnswer::Ok);
    ASSERT_TRUE(app.ImportFile(spk.string()));
    ASSERT_EQ(prompt_.Prompts().size(), 1u);
    EXPECT_EQ(
        prompt_.Prompts()[0].text,
        "The driver data for \"Acme W16\" \nwas successfully imported/updated in/to the driver database... ");
    EXPECT_NE(db.FindByName("Acme", "W16"), boxdesign::kNoDriver);
    EXPECT_TRUE(app.Children().empty()) << "nothing opened";
}

TEST_F(ImportExportUiTest, ExportSettingsDialogsRememberTheirChoice) {
    shell::SonbexApp& app = MakeApp();
    // For each kind: with nothing stored the first entry is chosen. Accepting the last entry
    // returns its code and stores it under the kind's section and value name. A new dialog then
    // preselects that entry, and rejecting it leaves the store as it was.
    for (auto kind :
         {ExportSettingsDialog::Kind::Pir, ExportSettingsDialog::Kind::Spl, ExportSettingsDialog::Kind::Z}) {
        const auto& entries = ExportSettingsDialog::Entries(kind);
        {
            ExportSettingsDialog d(kind, &app.Store());
            ASSERT_TRUE(d.Create(false));
            EXPECT_EQ(d.Combo()->count(), static_cast<int>(entries.size()));
            EXPECT_EQ(d.Combo()->currentIndex(), 0) << "nothing stored: the first entry";
            d.Combo()->setCurrentIndex(static_cast<int>(entries.size()) - 1);
            d.End(QDialog::Accepted);
            EXPECT_EQ(d.Code(), entries.back().code);
        }
        std::int32_t stored = -1;
        ASSERT_TRUE(app.Store().GetInt(platform::SettingsSection(ExportSettingsDialog::Section(kind)),
                                       ExportSettingsDialog::ValueName(kind), stored));
        EXPECT_EQ(stored, entries.back().code);
        ExportSettingsDialog again(kind, &app.Store());
        ASSERT_TRUE(again.Create(false));
        EXPECT_EQ(again.Combo()->currentIndex(), static_cast<int>(entries.size()) - 1);
        again.End(QDialog::Rejected);
    }
    // A dialog without a store is still built; only its title and the Pir entry text are checked.
    ExportSettingsDialog pir(ExportSettingsDialog::Kind::Pir, nullptr);
    EXPECT_EQ(pir.windowTitle(), "Export Format");
    EXPECT_EQ(ExportSettingsDialog::Entries(ExportSettingsDialog::Kind::Pir)[2].text,
              std::string(" PCM Wave 16 bit"));
}

TEST_F(ImportExportUiTest, ExportAndSaveLimitsWriteWhatTheImporterReads) {
    // The FixedExportChoices fields give the answers an export would otherwise ask for: format,
    // set and phase.
    FixedExportChoices choices;
    CurveDocumentWindow::Services s;
    s.prompt = &prompt_;
    s.chooser = &chooser_;
    s.modalDialogs = false;
    s.exportChoices = &choices;

    CurveDocumentWindow impulse(CurveFileType::Sxp, s);
    ASSERT_TRUE(impulse.LoadFile(Data("impulse.sxp"), false));
    // With kWave16, the chooser request carries the WAV title and filter, and the wave read back
    // has as many samples as the impulse.
    choices.impulse = export_code::kWave16;
    chooser_.Script(home_ / "pir.wav");
    ASSERT_TRUE(impulse.ExportData());
    EXPECT_EQ(chooser_.Requests().back().title, "Export Impulse");
    EXPECT_EQ(chooser_.Requests().back().filter, "PCM Wave (*.WAV)|*.WAV|All Files (*.*)|*.*|");
    YImportCurve back;
    ASSERT_TRUE(back.Import(home_ / "pir.wav"));
    EXPECT_EQ(back.samples.Size(), impulse.Document().impulse.samples.Size());

    CurveDocumentWindow freq(CurveFileType::Sxf, s);
    ASSERT_TRUE(freq.LoadFile(Data("tiny_v3.sxf"), false));
    ASSERT_EQ(freq.Document().frequency.Size(), 2u);
    EXPECT_TRUE(freq.CanSaveLimits());
    prompt_.Script(PromptAnswer::Ok);
    // With two sets, Save Limits is refused with a prompt even though CanSaveLimits reports true.
    EXPECT_FALSE(freq.SaveLimitsFile());
    EXPECT_EQ(prompt_.Prompts().back().text, "This is not supported yet !");
    // set = 1 exports the second set, as the size check against frequency[1] shows.
    choices.set = 1;
    choices.phase = 0;
    chooser_.Script(home_ / "fr.txt");
    ASSERT_TRUE(freq.ExportData());
    YImportCurve fr;
    ASSERT_TRUE(fr.Import(home_ / "fr.txt"));
    EXPECT_EQ(fr.frequency.Size(), freq.Document().frequency[1].Frequency().Size());

    // A file with a single set can be saved as a limits file and as a sweep table, each holding
    // that set's frequency axis.
    CurveDocumentWindow one(CurveFileType::Sxf, s);
    ASSERT_TRUE(one.LoadFile(Data("mag_phase_only.sxf"), false));
    ASSERT_EQ(one.Document().frequency.Size(), 1u);
    chooser_.Script(home_ / "limits.sxl");
    ASSERT_TRUE(one.SaveLimitsFile());
    EXPECT_EQ(chooser_.Requests().back().title, "Save Limits File");
    std::ifstream limits(home_ / "limits.sxl", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(limits)), {});
    EXPECT_TRUE(LimitsFileMatchesAxis(text, one.Document().frequency[0].Frequency()));
    chooser_.Script(home_ / "axis.ssw");
    ASSERT_TRUE(one.SaveSweepTableFile());
    YFreqVec table;
    ASSERT_TRUE(table.LoadTable(home_ / "axis.ssw"));
    EXPECT_EQ(table.Size(), one.Document().frequency[0].Frequency().Size());

    // A CSD window with no loaded file cannot export, and says so with kNoExportForGraph.
    CurveDocumentWindow csd(CurveFileType::Csd, s);
    prompt_.Script(PromptAnswer::Ok);
    EXPECT_FALSE(csd.ExportData());
    EXPECT_EQ(prompt_.Prompts().back().text, kNoExportForGraph);

    // Cancel in the save dialog writes nothing and says nothing.
    chooser_.ScriptCancel();
    const std::size_t before = prompt_.Prompts().size();
    EXPECT_FALSE(impulse.ExportData());
    EXPECT_EQ(prompt_.Prompts().size(), before);
}

}  // namespace
}  // namespace sonbex::curves
