#pragma once
// "T/S Parameter Calculation": the pairing dialog behind the Calculator
// menu's "Thiele-Small Parameters". It lists the open impedance graphs twice
// ("Impedance Curve (Free Air)", "Impedance Curve (Loaded)"), pairs the
// free-air curves of the two chosen windows on one axis (ImpedancePair.h) and
// leaves the pair as a new impedance set under the title entered; the
// command's handler opens it in a new impedance window and issues the
// window's own "Thiele-Small Parameters" on it.
// Threads: the GUI thread only.

#include "Platform/IPrompt.h"
#include "Sonbex/Curves/DataSets.h"
#include "YWin/YDial.h"

#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace sonbex::shell {
class SonbexApp;
}

namespace sonbex::postprocessing {

inline constexpr const char* kTSImportNeedsTwo = "This operation require at least 2 impedance curves ! ";
inline constexpr const char* kTSImportSelectTwo = "You must select 2 different curves ! ";
inline constexpr const char* kTSImportPairFailed = "Operation failed ! ";

inline constexpr int kTSImportHelpTopic = 1770;
inline constexpr int kIdTsImportFreeAir = 1771, kIdTsImportLoaded = 1772, kIdTsImportTitle = 1773;

// An open impedance graph as the lists show it.
struct ListedImpedance {
    std::string title;
    const curves::ImpedanceSet* set = nullptr;
};
// "%2d:  \t%s": the 1-based number and the title.
std::string ListedImpedanceLine(int number, const std::string& title);

class TSImport : public ywin::YDial {
    Q_OBJECT
public:
    TSImport(std::vector<ListedImpedance> curves, platform::IPrompt& prompt, QWidget* parent = nullptr);
    // OK and a double click: checks the choice and pairs the curves; false
    // (dialog open, the user told why) when refused.
    bool Accept();
    // The pair OK made.
    const curves::ImpedanceSet& Paired() const { return paired_; }
    bool Resampled() const { return resampled_; }

private:
    std::vector<ListedImpedance> curves_;
    platform::IPrompt& prompt_;
    QListWidget* freeAir_ = nullptr;
    QListWidget* loaded_ = nullptr;
    curves::ImpedanceSet paired_;
    bool resampled_ = false;
};

struct TSImportHooks {
    // The open impedance graphs in window order.
    std::function<std::vector<ListedImpedance>()> impedanceGraphs;
    // Opens a new impedance window with `set` and issues its "Thiele-Small
    // Parameters"; false when no window could be created.
    std::function<bool(const curves::ImpedanceSet& set)> open;
    bool modalDialogs = true;  // tests open the dialog modeless
};

// Hooks over the frame's impedance graphs (any window kind that holds an
// impedance document and takes forwarded commands).
TSImportHooks FrameTSImportHooks(shell::SonbexApp& app);
// Registers the handler of "Thiele-Small Parameters" (command 10004).
void InstallTSImport(shell::SonbexApp& app, TSImportHooks hooks);
void InstallTSImport(shell::SonbexApp& app);

}  // namespace sonbex::postprocessing
