#pragma once
// What a window that shows a curve document offers to the import routing and
// the export commands: the document, and a call after its data changed (to
// redraw and mark it). Any window kind that holds a CurveDocument implements
// it, so the routing does not depend on one window class.
// Threads: the GUI thread only.

#include "Sonbex/Curves/CurveDocument.h"

namespace sonbex::curves {

class ICurveDocumentOwner {
public:
    virtual ~ICurveDocumentOwner() = default;
    virtual CurveDocument& OwnedDocument() = 0;
    virtual void DocumentChanged() = 0;
};

}  // namespace sonbex::curves
