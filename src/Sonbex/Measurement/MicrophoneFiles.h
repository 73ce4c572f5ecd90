#pragma once
// The microphone calibration files the microphone page offers: the files of
// the accepted kinds (.MCP, .DAT, .MDF, .MIC, .CAL, any case) in one folder
// (<per-user data folder>/Microphones), each with the sensitivity its file
// states. Choosing one makes it the compensation in force.
// Threads: the GUI thread (the compensation itself may be read from any).

#include "Sonbex/Measurement/IMicrophoneList.h"
#include "Sonbex/Measurement/YMicComp.h"

#include <filesystem>

namespace sonbex::measurement {

class MicrophoneFiles : public IMicrophoneList {
public:
    MicrophoneFiles(std::filesystem::path folder, YMicComp& compensation);
    // Sorted by name; files that cannot be read are left out.
    std::vector<MicrophoneEntry> List() override;
    // `name` as List gives it (a file of the folder) or a path.
    bool LoadCompensation(const std::string& name) override;
    std::shared_ptr<const MicResponse> Compensation() const override { return compensation_.Snapshot(); }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    YMicComp& compensation_;
};

}  // namespace sonbex::measurement
