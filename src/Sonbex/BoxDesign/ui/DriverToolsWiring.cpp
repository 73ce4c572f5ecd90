/*
 * Wires the speaker-database manager into the app: at construction it gets the app's prompt, file
 * chooser and a help callback. It then registers a start-up step at FrameShown that opens the user
 * and shipped databases, an exit saver, and the Speaker Database command. The lambdas hold the
 * manager by raw pointer and the app by reference.
 */
#include "Sonbex/BoxDesign/ui/DriverToolsWiring.h"

#include "Sonbex/BoxDesign/SpeakerDatabaseFile.h"
#include "Sonbex/BoxDesign/ui/YSpkDbaseMgr.h"
#include "Sonbex/Shell/CommandTable.h"
#include "Sonbex/Shell/HelpService.h"
#include "Sonbex/Shell/ui/SonbexApp.h"

namespace sonbex::boxdesign {

namespace {

// Help topic number passed to HelpPageForTopic when the database dialog asks for help.
constexpr int kDatabaseHelpTopic = 1260;

}  // namespace

YSpkDbaseMgr* InstallDriverTools(shell::SonbexApp& app, const platform::Paths& paths) {
    auto* manager = new YSpkDbaseMgr(
        app.Prompt(), app.FileChooser(),
        [&app] { app.Help().ShowPage(shell::HelpPageForTopic(kDatabaseHelpTopic)); }, &app);
    // Worked out once here and captured by value, so the start-up step opens the same file even
    // though it runs later.
    const std::filesystem::path userFile = UserDatabasePath(paths);

    app.AddStartupStep(shell::SonbexApp::StartupStage::FrameShown, [manager, &app, userFile] {
        OpenSpeakerDatabase(manager->Data(), userFile, ShippedDatabasePath(), app.Prompt());
    });
    app.AddExitSaver(
        [manager, &app] { SaveSpeakerDatabaseAtExit(manager->Data(), app.Prompt(), app.FileChooser()); });
    app.SetCommandHandler(shell::cmd::kSpeakerDatabase,
                          [manager, &app] { manager->SelectDriver(kNoDriver, &app); });
    return manager;
}

}  // namespace sonbex::boxdesign
