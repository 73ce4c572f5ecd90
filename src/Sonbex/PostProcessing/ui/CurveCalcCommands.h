#pragma once
// The curve calculators and impulse tools in the desktop program.
//
// InstallCurveCalculators registers the handlers of the Calculator menu
// (701 to 707): the two-curve operations, the average and the merge list
// every curve set of the open frequency graphs and open their result in a
// new frequency graph; the time window calculator needs no document.
//
// RunCurveDocumentCommand carries out the commands of a graph window on its
// document (invert of a frequency set, rescale and tail correction of a
// frequency or impedance set, the adaptive PIR filter, extend/shrink): each
// changes the set only after OK, keeps an undo snapshot where the document
// has undo, and marks the document changed.
// Threads: the GUI thread only.

#include "Platform/IPrompt.h"
#include "Platform/SettingsStore.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/PostProcessing/CurveCalc.h"
#include "Sonbex/PostProcessing/PirTools.h"
#include "Sonbex/PostProcessing/TailCorrection.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace sonbex::ywin {
class YDial;
}

namespace sonbex::shell {
class SonbexApp;
}

namespace sonbex::postprocessing {

// The commands of the graph windows' context menus carried out here.
namespace cmd {
inline constexpr int kAdaptivePirFilter = 10037;
inline constexpr int kExtendPir = 10060;
inline constexpr int kInvertCurve = 10074;
inline constexpr int kTailCorrection = 10102;
inline constexpr int kRescale = 10103;
}  // namespace cmd

struct CurveCalcHooks {
    // The sets of the open frequency graphs, window by window in window order.
    std::function<std::vector<std::vector<const curves::YFreqGraphCurve*>>()> frequencyGraphs;
    // Delivers a result into a new frequency graph; false when no window
    // could be created (the handler then shows "Failed to create a window ! ").
    std::function<bool(const CalcResult& result, const std::string& title)> deliver;
    bool modalDialogs = true;  // tests open the dialogs modeless
};

// Hooks over the frame's curve document windows of the frequency graph kind.
CurveCalcHooks FrameCurveCalcHooks(shell::SonbexApp& app);
void InstallCurveCalculators(shell::SonbexApp& app, CurveCalcHooks hooks);
void InstallCurveCalculators(shell::SonbexApp& app);

struct CurveDocumentServices {
    platform::IPrompt* prompt = nullptr;       // required
    platform::SettingsStore* store = nullptr;  // remembered values; null: not kept
    ImpedanceUndo* impedanceUndo = nullptr;    // the undo of an impedance document
    ImpulseUndo* impulseUndo = nullptr;        // the undo of an impulse document
    // A result of a frequency set (invert) for a new frequency graph.
    std::function<bool(const CalcResult& result, const std::string& title)> deliver;
    QWidget* parent = nullptr;
    // Runs a command's dialog to its end; true for OK. Empty: modally. Tests
    // fill the fields and accept instead.
    std::function<bool(ywin::YDial& dialog)> runDialog;
};

// Runs a window command (cmd::k...) on set `index` of the document; false
// when it did not change anything (Cancel, a refusal, a command that does
// not apply to the document's type).
bool RunCurveDocumentCommand(int id, curves::CurveDocument& doc, std::size_t index,
                             const CurveDocumentServices& services);

// The impulse tools (cmd::kAdaptivePirFilter, cmd::kExtendPir) on a response
// held anywhere: its dialog, then the samples change in place; true when
// they changed. Neither undo nor the unsaved mark is kept here.
bool RunImpulseTool(int id, curves::ImpulseRecord& pir, const CurveDocumentServices& services);

}  // namespace sonbex::postprocessing
