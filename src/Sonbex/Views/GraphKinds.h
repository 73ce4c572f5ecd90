#pragma once
// One table from a native file kind to the graph model that draws it, so the
// headless `render` verb (and anything else that draws a file without its
// window) dispatches through one place. A kind is added by adding its row.
// Threads: the table is immutable; a model belongs to the thread that made it.

#include "Sonbex/Curves/CurveFiles.h"
#include "YWin/IGraphWnd.h"

#include <memory>
#include <span>
#include <string>

namespace sonbex::curves {
class CurveDocument;
}

namespace sonbex::views {

struct GraphKind {
    curves::CurveFileType type;
    const char* extension;  // ".sxf"
    const char* views;      // the names --view accepts, "|"-separated ("" when none)
    // A model drawing `doc` (which must outlive it) in the view named
    // `view` (empty: the window's default); null with `error` set when the
    // view is unknown.
    std::unique_ptr<ywin::IGraphWnd> (*make)(curves::CurveDocument& doc, const std::string& view,
                                             std::string& error);
};

std::span<const GraphKind> GraphKinds();
const GraphKind* FindGraphKind(curves::CurveFileType type);

}  // namespace sonbex::views
