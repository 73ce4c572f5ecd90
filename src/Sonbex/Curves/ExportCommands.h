#pragma once
// The Export, Save Limits and Save Sweep Table commands of a curve document:
// which set and variant (through the export-settings choices), which file
// (through the chooser, pre-set to the set's path) and the messages of a
// failure (through the prompt). Every file is written atomically.
//
// Threads: the thread that owns the document.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/Export.h"

#include <cstddef>
#include <optional>

namespace sonbex::platform {
class IFileChooser;
class IPrompt;
}  // namespace sonbex::platform

namespace sonbex::curves {

// The choices of the export-settings dialogs: each returns the code the user
// picked (export_code, or the PhaseVariant number), none on Cancel.
class IExportChoices {
public:
    virtual ~IExportChoices() = default;
    // A set of a frequency document with more than one ("Select a curve ...").
    virtual std::optional<std::size_t> ChooseSet(const FreqCurveList& sets) = 0;
    virtual std::optional<int> ChoosePhase() = 0;      // " Measured Phase" 0 ...
    virtual std::optional<int> ChooseImpedance() = 0;  // " Unloaded Impedance" 0 ...
    virtual std::optional<int> ChooseImpulse() = 0;    // " Text (Volt)" 0 ...
};

// Fixed answers, for the headless program and tests.
struct FixedExportChoices : IExportChoices {
    std::optional<std::size_t> set = 0;
    std::optional<int> phase = 0, impedance = 0, impulse = 0;
    std::optional<std::size_t> ChooseSet(const FreqCurveList&) override { return set; }
    std::optional<int> ChoosePhase() override { return phase; }
    std::optional<int> ChooseImpedance() override { return impedance; }
    std::optional<int> ChooseImpulse() override { return impulse; }
};

struct ExportServices {
    platform::IPrompt& prompt;
    platform::IFileChooser& chooser;
    IExportChoices& choices;
};

// Whether the command applies to the document's type (the CSD and the
// multi-graph have no export; limits and sweep tables are of frequency and
// impedance documents).
bool CanExport(const CurveDocument& doc);
bool CanSaveLimits(const CurveDocument& doc);
bool CanSaveSweepTable(const CurveDocument& doc);

// Each returns true when a file was written; Cancel anywhere ends without a
// message. The document's data never change.
bool ExportDocument(const CurveDocument& doc, const ExportServices& s);
bool SaveLimits(const CurveDocument& doc, const ExportServices& s);
bool SaveSweepTable(const CurveDocument& doc, const ExportServices& s);

}  // namespace sonbex::curves
