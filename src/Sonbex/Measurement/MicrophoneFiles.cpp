/*
 * Lists the calibration files of one folder that have an accepted extension and that ReadMicFile
 * can parse, sorted by name, each with its sensitivity when the file gives one above zero.
 * LoadCompensation hands a chosen file to the shared compensation object: a bare name is joined to
 * the folder, an absolute path is used as given.
 */
#include "Sonbex/Measurement/MicrophoneFiles.h"

#include "Platform/Paths.h"
#include "Sonbex/Measurement/MicFiles.h"

#include <algorithm>

namespace sonbex::measurement {

namespace fs = std::filesystem;

MicrophoneFiles::MicrophoneFiles(fs::path folder, YMicComp& compensation)
    : folder_(std::move(folder)), compensation_(compensation) {}

std::vector<MicrophoneEntry> MicrophoneFiles::List() {
    std::vector<MicrophoneEntry> out;
    std::error_code ec;
    // Any directory error ends the scan, so an unreadable folder gives a short or empty list
    // rather than an exception.
    for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        bool known = false;
        for (const char* ext : {".mcp", ".dat", ".mdf", ".mic", ".cal"})
            known = known || platform::HasExtension(name, ext);
        std::error_code fileError;
        if (!known || !it->is_regular_file(fileError)) continue;
        MicResponse r;
        if (!ReadMicFile(it->path(), r)) continue;
        MicrophoneEntry e{name, std::nullopt};
        if (r.sensitivity > 0) e.sensitivity = r.sensitivity;
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return out;
}

bool MicrophoneFiles::LoadCompensation(const std::string& name) {
    if (name.empty()) return compensation_.Load("", 0);
    const fs::path p = platform::IsAbsolutePath(name) ? fs::path(name) : folder_ / name;
    return compensation_.Load(p.string(), 0);
}

}  // namespace sonbex::measurement
