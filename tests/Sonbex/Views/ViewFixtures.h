#pragma once
// The fixture files of the graph-view tests and a loader for them.

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/CurveDocument.h"

#include <memory>
#include <string>

namespace sonbex::views::testing {

inline std::string ViewFixture(const std::string& name) {
    return std::string(SONBEX_TEST_DATA) + "/Views/" + name;
}

inline std::unique_ptr<curves::CurveDocument> LoadFixture(curves::CurveFileType type,
                                                          const std::string& name) {
    auto doc = std::make_unique<curves::CurveDocument>(type);
    platform::RecordingPrompt prompt;
    if (!doc->Load(ViewFixture(name), false, prompt)) return nullptr;
    return doc;
}

}  // namespace sonbex::views::testing
