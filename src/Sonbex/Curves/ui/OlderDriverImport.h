#pragma once
// Older single-driver files ("@SP100") met by File > Import: the driver
// block is converted into a driver record and stored in the speaker
// database (replacing a record of the same name, sorted), and the user is
// told whether it went in. Older box-design files ("@SD100") are refused
// with the import failure message.
// Threads: the GUI thread only.

#include <string>

namespace sonbex::platform {
class IPrompt;
}
namespace sonbex::boxdesign {
class YSpeakerData;
}

namespace sonbex::curves {

class YImportCurve;

// True when the file was an older driver file and was handled (whatever the
// store's outcome); false when it could not be converted.
bool ImportOlderDriver(const YImportCurve& result, const std::string& path, boxdesign::YSpeakerData& database,
                       platform::IPrompt& prompt);

}  // namespace sonbex::curves
