#pragma once
// The waterfall view of a CSD: the slices one behind the other in an oblique
// projection, slice 0 at the back, each drawn as filled outlines on its own
// baseline so the nearer (later) slices hide the earlier ones.
//
// The geometry is computed apart from the drawing (WaterfallLayout,
// WaterfallOutlines), so it can be checked without pixels.
// One thread at a time per object.

#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Views/CsdScale.h"
#include "YWin/YGraphics.h"

#include <string>
#include <vector>

namespace sonbex::views {

// The colours of the graph style a CSD view draws with (0x00BBGGRR).
struct CsdGraphColors {
    ywin::YColor area = 0xFFFFFF;  // the plot's background
    ywin::YColor grid = 0x808080;
    ywin::YColor text = 0x000000;
    bool solidGrid = false;
    std::string face = "Arial";
};

inline constexpr ywin::YColor kDefaultWaterfallOutline = 0x00C00000;
inline constexpr ywin::YColor kDefaultWaterfallFill = 0x00FFDCDC;

struct WaterfallGeometry {
    int charHeight = 0, charWidth = 0;
    int L = 0, T = 0, R = 0, B = 0;  // the plot frame
    int dx = 0;                      // the depth offset
    int H = 0;                       // the height of the back plane
    bool drawable = false;           // H holds at least one unit a division
    CsdLogScale frequency;           // over R - L - dx
    int slices = 0;

    ywin::YPoint BackCorner() const { return {L + dx, T + H}; }
    ywin::YPoint FrontCorner() const { return {L, B}; }
    ywin::YRect BackPlane() const { return {L + dx, T, R, T + H}; }
    // The baseline of slice k: its left end, moved k / slices of the depth line
    // from the back corner towards the front corner.
    ywin::YPoint SliceOrigin(int k) const;
    double DepthLength() const;
};

// The frame for `rect` with characters h high and w wide on average.
WaterfallGeometry WaterfallLayout(const ywin::YRect& rect, int h, int w, const CsdScale& scale, int slices,
                                  double fmin, double fmax);

// The outlines of slice k: a run of points on or above its baseline becomes
// one polygon, opened and closed on the baseline under its first and last
// points; a point below the baseline ends the run.
std::vector<std::vector<ywin::YPoint>> WaterfallOutlines(const WaterfallGeometry& g, const CsdScale& scale,
                                                         const curves::CsdSlice& slice, int k);

class YWaterfall {
public:
    void SetScale(const CsdScale& scale, double csdLength) {
        scale_ = scale;
        length_ = csdLength;
    }
    void SetColors(ywin::YColor outline, ywin::YColor fill, const CsdGraphColors& graph) {
        outline_ = outline;
        fill_ = fill;
        graph_ = graph;
    }
    void Draw(ywin::YGraphics& g, const ywin::YRect& rect, bool printing,
              const std::vector<curves::CsdSlice>& slices);

    // The geometry of the last drawing.
    const WaterfallGeometry& Geometry() const { return geometry_; }

private:
    CsdScale scale_;
    double length_ = 0.003;
    ywin::YColor outline_ = kDefaultWaterfallOutline, fill_ = kDefaultWaterfallFill;
    CsdGraphColors graph_;
    WaterfallGeometry geometry_;
};

// The character height and average width of the CSD views' font for a
// rectangle: max(7, round(0.031 height)) pixels high.
ywin::YFont CsdFont(const ywin::YRect& rect, const std::string& face, bool bold = false);
void CsdCharSize(ywin::YGraphics& g, int& h, int& w);

}  // namespace sonbex::views
