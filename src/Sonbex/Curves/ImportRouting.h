#pragma once
// Where an imported result goes: the routing hands each part of a
// YImportCurve result (frequency response, impedance curve, impulse
// response, polar set, older driver and design blocks) to a document sink.
// The desktop program's sink opens or appends to graph windows; the
// headless program's sink fills curve documents it then saves.
//
// Threads: the thread that owns the sink's documents.

#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Curves/YImportCurve.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::curves {

inline constexpr const char* kCouldntCreateWindow = "Could'nt create a window ! ";
inline constexpr const char* kAnErrorOccured = "An error occured ! ";

class IImportSink {
public:
    virtual ~IImportSink() = default;
    // A frequency response: title, date and settings as the curve set takes
    // them (date and settings null for a foreign file), keepPhase for a
    // native file. False when no document could take it.
    virtual bool AddFrequencyResponse(std::string_view title, const AcquireDate* date,
                                      const CurveInput& input, const SettingsBlock* settings,
                                      bool keepPhase) = 0;
    virtual bool AddImpedance(ImpedanceSet set) = 0;
    virtual bool AddImpulse(ImpulseRecord record) = 0;
    virtual bool AddPolar(PolarSet set, bool halfSpace) = 0;
    // An older driver file (kinds 16) or design file (kinds 32): the blocks
    // are in the result. The default stores nothing.
    virtual bool AddOlderDriver(const YImportCurve& /*result*/) { return false; }
};

// The file name without its folder and without the text from its last '.'.
std::string DefaultImportTitle(const std::filesystem::path& path);

// Hands every part of `result` to `sink` in the order frequency response,
// impedance, impulse, polar (a file with both a response and an impedance
// curve gives two documents). A native file's settings go with its extension
// area cleared. False when the sink refused a part (the later parts are then
// not handed over).
bool RouteImport(const YImportCurve& result, const std::filesystem::path& path, IImportSink& sink);

// A sink over curve documents, one per kind, created on first use. A
// frequency response is appended to the frequency document when `append`
// and it already holds sets, else it replaces them.
class CurveDocumentSink : public IImportSink {
public:
    explicit CurveDocumentSink(bool append = false) : append_(append) {}
    bool AddFrequencyResponse(std::string_view title, const AcquireDate* date, const CurveInput& input,
                              const SettingsBlock* settings, bool keepPhase) override;
    bool AddImpedance(ImpedanceSet set) override;
    bool AddImpulse(ImpulseRecord record) override;
    bool AddPolar(PolarSet set, bool halfSpace) override;

    // The documents filled so far (null when none of that type).
    CurveDocument* Document(CurveFileType type);
    std::unique_ptr<CurveDocument> frequency, impedance, impulse, polar;

private:
    bool append_;
};

// Imports `path` into curve documents. False with `error` (the program's
// message) when the import fails.
bool ImportIntoDocuments(const std::filesystem::path& path, CurveDocumentSink& sink, IImportHost* host,
                         std::string& error);

}  // namespace sonbex::curves
