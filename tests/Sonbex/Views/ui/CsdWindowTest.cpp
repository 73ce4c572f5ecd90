// The CSD graph window: caption, context menu, view settings kept, undo of
// normalisation, save and load of .CSD files, export refused.

#include "../../../YWin/GuiTestApp.h"

#include "Platform/RecordingPrompt.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/Views/ui/CsdWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QAction>
#include <QMenu>

#include <filesystem>
#include <vector>

namespace sonbex::views {
namespace {

namespace fs = std::filesystem;

// Exercises CsdWindow on its own, without the frame. Each test builds a Fixture, which starts the
// GUI app, clears the settings file in a temp directory named after the process, and passes the
// prompt and settings store to the window through Services. Set makes five slices whose level at
// slice k, point i is -3k - i dB at 250, 500, 1000 and 2000 Hz, so normalisation results can be
// worked out by hand. Find looks up a context-menu action by the command id in its data. The tests
// cover the caption, the menu state, view settings kept in the store, forwarding of arrangement
// commands, normalising with undo, saving and reloading, refused export, and a damaged file.
curves::CsdSet Set(const char* title) {
    curves::CsdSet set;
    set.header.SetTitle(title);
    for (int k = 0; k < 5; ++k) {
        curves::CsdSlice s;
        s.frequency.Resize(4);
        s.level.Resize(4);
        for (int i = 0; i < 4; ++i) {
            s.frequency[i] = 250.0 * (1 << i);
            s.level[i] = -3.0 * k - i;
        }
        set.slices.push_back(std::move(s));
    }
    set.parameter = 0.003;
    return set;
}

// Searches each submenu before checking the data of the action that holds it, and returns the
// first match, or nullptr if there is none.
QAction* Find(QMenu* menu, int id) {
    for (QAction* a : menu->actions()) {
        if (a->menu())
            if (QAction* inner = Find(a->menu(), id)) return inner;
        if (a->data().toInt() == id) return a;
    }
    return nullptr;
}

struct Fixture {
    platform::RecordingPrompt prompt;
    platform::SettingsStore store{prompt};
    // Every test in this process shares this directory, because its name depends only on the
    // process id.
    fs::path dir = fs::path(::testing::TempDir()) / ("csdwindow-" + std::to_string(::getpid()));
    Fixture() {
        test::GuiApp();
        fs::create_directories(dir);
        // The old settings file is removed before Open, so each test starts from the default view
        // settings rather than those the previous test kept.
        fs::remove(dir / "settings.json");
        store.Open(dir / "settings.json");
    }
    CsdWindow::Services Services() {
        CsdWindow::Services s;
        s.prompt = &prompt;
        s.store = &store;
        s.modalDialogs = false;
        return s;
    }
};

TEST(CsdWindowTest, CaptionMenuAndKeptViewSettings) {
    Fixture f;
    CsdWindow w(f.Services());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("CSD Graph: Noname"));
    {
        auto menu = w.BuildContextMenu();
        EXPECT_FALSE(Find(menu.get(), csd_cmd::kSmooth)->isEnabled());  // no slices
    }
    ASSERT_TRUE(w.SetCsd(Set("tweeter")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("CSD Graph: tweeter *"));
    auto menu = w.BuildContextMenu();
    EXPECT_TRUE(Find(menu.get(), csd_cmd::kSmooth)->isEnabled());
    // The default range of 25 dB sits at kFirstRange + 8, and 80 dB sits at kFirstRange + 4.
    EXPECT_TRUE(Find(menu.get(), csd_cmd::kFirstRange + 8)->isChecked());  // 25 dB
    EXPECT_EQ(Find(menu.get(), csd_cmd::kFirstRange + 8)->text(), QStringLiteral("25 dB"));
    EXPECT_FALSE(Find(menu.get(), csd_cmd::kLowResolution)->isEnabled());  // waterfall
    w.OnCommand(csd_cmd::kSonograph);
    w.OnCommand(csd_cmd::kLowResolution);
    w.OnCommand(csd_cmd::kFirstRange + 4);  // 80 dB
    // An 80 dB range in 8 divisions gives 10 dB per division.
    EXPECT_EQ(w.Model().Scale().divisions, 8);
    // The three commands have already reached the store, because Load reads them back while the
    // first window is still open.
    const CsdViewSettings kept = CsdViewSettings::Load(f.store);
    EXPECT_TRUE(kept.sonograph);
    EXPECT_TRUE(kept.lowResolution);
    EXPECT_DOUBLE_EQ(kept.magnitudeRange, 80);
    // A new window opens with them.
    CsdWindow second(f.Services());
    EXPECT_TRUE(second.Model().View().sonograph);
    EXPECT_TRUE(f.prompt.Unexpected().empty());
}

// The menu ends with the frame's window arrangement, as the graph windows'
// do; a choice goes to the frame.
TEST(CsdWindowTest, WindowArrangementGoesToTheFrame) {
    Fixture f;
    {
        CsdWindow w(f.Services());
        auto menu = w.BuildContextMenu();
        EXPECT_EQ(Find(menu.get(), 805), nullptr) << "without a frame nothing is offered";
    }
    std::vector<int> forwarded;
    CsdWindow::Services s = f.Services();
    s.frameCommand = [&](int id) { forwarded.push_back(id); };
    // The enabled state of each forwarded item comes from frameCommandEnabled, which here turns
    // off only 804.
    s.frameCommandEnabled = [](int id) { return id != 804; };
    CsdWindow w(s);
    auto menu = w.BuildContextMenu();
    for (int id = 801; id <= 805; ++id) {
        QAction* a = Find(menu.get(), id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->isEnabled(), id != 804) << id;
    }
    EXPECT_EQ(Find(menu.get(), 805)->text(), QStringLiteral("Close &All"));
    w.OnCommand(801);
    w.OnCommand(805);
    // Both commands pass through unchanged and in the order they were given.
    EXPECT_EQ(forwarded, (std::vector<int>{801, 805}));
}

TEST(CsdWindowTest, NormaliseUndoSaveAndLoad) {
    Fixture f;
    const fs::path file = f.dir / "woofer.csd";
    ASSERT_TRUE(curves::SaveWholeFile(file, curves::EncodeCsd(Set("woofer"))));
    CsdWindow w(f.Services());
    ASSERT_TRUE(w.LoadFile(file.string(), false));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("CSD Graph: woofer"));
    YNormalizeSettings how;
    how.method = YNormalizeSettings::kAtFrequency;
    how.frequency = 500;
    ASSERT_TRUE(w.Model().Normalize(how));
    // The reference is the highest level at 500 Hz over all slices: slice 0's -1 dB.
    EXPECT_DOUBLE_EQ(w.Model().Set().slices[0].level[1], 0.0);
    // Slice 0 at 500 Hz was -1 dB, so every level rises by 1. Slice 4 at 250 Hz goes from -12 to
    // -11.
    EXPECT_DOUBLE_EQ(w.Model().Set().slices[4].level[0], -11.0);
    EXPECT_TRUE(w.CanUndo());
    // A single undo step restores the levels and leaves nothing more to undo.
    w.OnFrameCommand(0, shell::ForwardedMessage::Undo);
    EXPECT_DOUBLE_EQ(w.Model().Set().slices[0].level[1], -1.0);
    EXPECT_FALSE(w.CanUndo());
    how.frequency = 1e6;  // above every slice: nothing to refer to
    EXPECT_FALSE(w.Model().Normalize(how));
    how.method = YNormalizeSettings::kAddOffset;
    // The offset adds 6 dB to every level: slice 2 at 2000 Hz goes from -3·2 - 3 = -9 to -3, and
    // that value is checked after a round trip through the file.
    how.offset = 6;
    ASSERT_TRUE(w.Model().Normalize(how));
    // The window was loaded from a file, so it saves back to that file without asking for a name.
    ASSERT_TRUE(w.SaveDocument(false));
    EXPECT_FALSE(w.IsModified());
    std::string bytes;
    ASSERT_TRUE(curves::ReadWholeFile(file, bytes));
    curves::CsdSet back;
    ASSERT_EQ(curves::DecodeCsd(bytes, back), curves::DecodeStatus::Ok);
    EXPECT_NEAR(back.slices[2].level[3], -3.0 * 2 - 3 + 6, 1e-5);
    ASSERT_TRUE(back.parameter);
    EXPECT_NEAR(*back.parameter, 0.003, 1e-12);

    // Export is refused with kCsdNoExport, and this is the first prompt the test records.
    w.OnFrameCommand(0, shell::ForwardedMessage::Export);
    ASSERT_EQ(f.prompt.Prompts().size(), 1u);
    EXPECT_EQ(f.prompt.Prompts()[0].text, kCsdNoExport);
}

TEST(CsdWindowTest, DamagedFileLeavesTheWindowAsItWas) {
    Fixture f;
    const fs::path file = f.dir / "bad.csd";
    std::string bytes = curves::EncodeCsd(Set("bad"));
    // Cutting the encoded bytes in half makes the file unreadable. LoadFile then returns false,
    // the "kept" set stays in place, and a prompt is shown.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(curves::SaveWholeFile(file, bytes));
    CsdWindow w(f.Services());
    ASSERT_TRUE(w.SetCsd(Set("kept")));
    EXPECT_FALSE(w.LoadFile(file.string(), false));
    EXPECT_EQ(w.Model().Set().header.title, "kept");
    EXPECT_FALSE(f.prompt.Prompts().empty());
}

}  // namespace
}  // namespace sonbex::views
