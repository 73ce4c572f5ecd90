/*
 * Routes an imported YImportCurve into a sink, and provides a sink that holds one CurveDocument
 * per kind. RouteImport derives a title from the file name and clears the extension area in a copy
 * of the settings. It then offers each part flagged in result.kinds in a fixed order, stopping at
 * the first refusal. CurveDocumentSink creates each document on first use and marks it modified.
 * ImportIntoDocuments runs the import and then the routing, and turns either failure into a
 * message.
 */
#include "Sonbex/Curves/ImportRouting.h"

#include <algorithm>

namespace sonbex::curves {

// For "woofer.v2.txt" the result is "woofer.v2"; a name without a dot stays whole, and ".txt"
// gives an empty title.
std::string DefaultImportTitle(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

bool RouteImport(const YImportCurve& result, const std::filesystem::path& path, IImportSink& sink) {
    const std::string title = DefaultImportTitle(path);
    // The copy is needed because result is const; bytes from kExtensionArea up to
    // kSettingsRecordSize are zeroed before any sink sees them.
    SettingsBlock nativeSettings = result.settings;
    auto& bytes = nativeSettings.bytes();
    std::fill(bytes.begin() + settings_offset::kExtensionArea, bytes.begin() + kSettingsRecordSize,
              std::uint8_t{0});
    const bool native = result.native;

    if (result.kinds & import_kind::kFrequency) {
        // A native file passes its own title, date and cleaned settings with keepPhase set. A
        // foreign file passes the file-name title with null date and settings.
        if (!sink.AddFrequencyResponse(native ? std::string_view(result.title) : std::string_view(title),
                                       native ? &result.acquired : nullptr, result.FrequencyInput(),
                                       native ? &nativeSettings : nullptr, native))
            return false;
    }
    if (result.kinds & import_kind::kImpedance) {
        // Only the impedance part receives the cleaned native settings; the impulse and polar
        // parts keep what the As* builders give them.
        ImpedanceSet set = result.ImpedanceAsSet(title);
        if (native) set.header.settings = nativeSettings;
        if (!sink.AddImpedance(std::move(set))) return false;
    }
    if (result.kinds & import_kind::kImpulse) {
        ImpulseRecord record = result.ImpulseAsRecord(title);
        if (!sink.AddImpulse(std::move(record))) return false;
    }
    if (result.kinds & import_kind::kPolar) {
        if (!sink.AddPolar(result.PolarAsSet(title), result.halfSpace)) return false;
    }
    // CurveDocumentSink does not override AddOlderDriver, so the default false makes RouteImport
    // fail for a driver or design file; parts handed over earlier stay in the sink.
    if (result.kinds & (import_kind::kDriver | import_kind::kBoxDesign)) {
        if (!sink.AddOlderDriver(result)) return false;
    }
    return true;
}

namespace {
// The document is created with the given type on the first call and reused afterwards.
CurveDocument& Ensure(std::unique_ptr<CurveDocument>& doc, CurveFileType type) {
    if (!doc) doc = std::make_unique<CurveDocument>(type);
    return *doc;
}
}  // namespace

bool CurveDocumentSink::AddFrequencyResponse(std::string_view title, const AcquireDate* date,
                                             const CurveInput& input, const SettingsBlock* settings,
                                             bool keepPhase) {
    CurveDocument& doc = Ensure(frequency, CurveFileType::Sxf);
    const bool append = append_ && !doc.frequency.Empty();
    // The flag passed is false only when the document already holds sets and appending is off; an
    // empty list or append mode passes true.
    if (!doc.frequency.AddCurve(title, date, input, settings, append || doc.frequency.Empty(), keepPhase))
        return false;
    // The document is marked modified only when AddCurve accepted the curve.
    doc.SetModified(true);
    return true;
}

bool CurveDocumentSink::AddImpedance(ImpedanceSet set) {
    CurveDocument& doc = Ensure(impedance, CurveFileType::Sxz);
    // An impedance set replaces any earlier one in the document; this method, AddImpulse and
    // AddPolar never refuse.
    doc.impedance = std::move(set);
    doc.SetModified(true);
    return true;
}

bool CurveDocumentSink::AddImpulse(ImpulseRecord record) {
    CurveDocument& doc = Ensure(impulse, CurveFileType::Sxp);
    doc.impulse = std::move(record);
    doc.SetModified(true);
    return true;
}

bool CurveDocumentSink::AddPolar(PolarSet set, bool halfSpace) {
    CurveDocument& doc = Ensure(polar, CurveFileType::Spp);
    std::uint32_t flags = set.header.settings.AnalyzerFlags();
    // The flag bit of value 8 is set for a half-space polar and cleared otherwise; every other bit
    // of the analyzer flags is kept.
    flags = halfSpace ? (flags | 8u) : (flags & ~8u);
    set.header.settings.SetAnalyzerFlags(flags);
    doc.polar = std::move(set);
    doc.SetModified(true);
    return true;
}

// Returns null for a type this sink never fills, or for a kind not yet imported.
CurveDocument* CurveDocumentSink::Document(CurveFileType type) {
    switch (type) {
        case CurveFileType::Sxf:
            return frequency.get();
        case CurveFileType::Sxz:
            return impedance.get();
        case CurveFileType::Sxp:
            return impulse.get();
        case CurveFileType::Spp:
            return polar.get();
        default:
            return nullptr;
    }
}

bool ImportIntoDocuments(const std::filesystem::path& path, CurveDocumentSink& sink, IImportHost* host,
                         std::string& error) {
    YImportCurve result;
    // The failure message depends on whether the importer saw a binary file; a later routing
    // failure always gives the generic error.
    if (!result.Import(path, host)) {
        error = NoImportFilterMessage(result.binary);
        return false;
    }
    if (!RouteImport(result, path, sink)) {
        error = kAnErrorOccured;
        return false;
    }
    return true;
}

}  // namespace sonbex::curves
