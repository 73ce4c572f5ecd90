/*
 * Converts an older driver file into a driver record, clears its source and time stamp, and stores
 * it with AddOrReplace. The user is then told, by the driver's name converted from Windows-1252 to
 * UTF-8, whether the store worked. True means the file was handled, and false lets the caller show
 * the no-filter message.
 */
#include "Sonbex/Curves/ui/OlderDriverImport.h"

#include "Platform/IPrompt.h"
#include "Sonbex/BoxDesign/YSpeakerData.h"
#include "Sonbex/Curves/YImportCurve.h"
#include "YLib/YText.h"

namespace sonbex::curves {

bool ImportOlderDriver(const YImportCurve& result, const std::string& path, boxdesign::YSpeakerData& database,
                       platform::IPrompt& prompt) {
    if (!(result.kinds & import_kind::kDriver)) return false;
    boxdesign::DriverRecord record;
    if (!boxdesign::YSpeakerData::ImportOldDriverFile(path, record)) return false;
    // The record comes from a file, not from a measurement here: no source, no time stamp.
    record.source.clear();
    record.stamp = boxdesign::DriverTimeStamp{};
    // A kNoDriver result means the store failed, and it changes only the message and icon.
    const bool stored = database.AddOrReplace(record, true, true) != boxdesign::kNoDriver;
    const std::string text = "The driver data for \"" + Utf8FromWindows1252(record.manufacturer) + " " +
                             Utf8FromWindows1252(record.model) + "\" \n" +
                             (stored ? "was successfully imported/updated in/to the driver database..."
                                     : "couldn't be imported in to the driver database...") +
                             " ";
    prompt.Show(text, stored ? platform::PromptIcon::Information : platform::PromptIcon::Error);
    return true;
}

}  // namespace sonbex::curves
