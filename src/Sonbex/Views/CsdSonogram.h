#pragma once
// The sonogram view of a CSD: a time-frequency map, time across and the
// logarithmic frequency axis upwards, each pixel coloured by the band of the
// level interpolated there (bilinearly between the slices and their points),
// with the level lines of the contour engine drawn over it and the colour
// bar of the bands beside it.
//
// Columns sit at their times: slice k at k / slices of the plot width, the
// last one held to the right edge. Rows: row 0 (the highest frequency) at the
// top, the lowest at the bottom.
//
// Band index of a level v: floor((v - bottom) n / range), limited to 0 .. n-1,
// for the regions and the bar alike (n = 34, or 8 in low resolution).
// One thread at a time per object.

#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Views/CsdContour.h"
#include "Sonbex/Views/CsdScale.h"
#include "Sonbex/Views/CsdWaterfall.h"
#include "YWin/YGraphics.h"

#include <array>
#include <vector>

namespace sonbex::views {

inline constexpr int kSonogramColors = 34;
inline constexpr int kSonogramLowResColors = 8;

// The colour tables, lowest level first.
const std::array<ywin::YColor, kSonogramColors>& SonogramScreenColors();
const std::array<ywin::YColor, kSonogramColors>& SonogramPrintColors();
// Each channel times 0.92, rounded half up (the grey table by its low byte).
std::array<ywin::YColor, kSonogramColors> DimmedColors(const std::array<ywin::YColor, kSonogramColors>& table,
                                                       bool grey);
// The table entries low resolution uses: 3, 7, 11, 15, 19, 23, 27 and 33.
inline constexpr std::array<int, kSonogramLowResColors> kLowResEntries = {3, 7, 11, 15, 19, 23, 27, 33};

struct SonogramGeometry {
    int charHeight = 0, charWidth = 0;
    int L = 0, T = 0, R = 0, B = 0;  // the plot
    ywin::YRect bar;                 // the colour bar
    CsdLogScale frequency;           // over B - T, upwards
};
SonogramGeometry SonogramLayout(const ywin::YRect& rect, int h, int w, double fmin, double fmax);

// The field's value at the centre of plot pixel (px, py): the level matrix
// (CsdLevelMatrix) interpolated bilinearly.
double SonogramFieldAt(const std::vector<double>& matrix, int nx, int ny, const SonogramGeometry& g, int px,
                       int py);

class YSonogram {
public:
    YSonogram();

    void SetScale(const CsdScale& scale, double csdLength) {
        scale_ = scale;
        length_ = csdLength;
    }
    void SetGraphColors(const CsdGraphColors& graph) { graph_ = graph; }
    void MarkDirty() { dirty_ = true; }
    // Level lines over the colours (on by default).
    void SetContourLines(bool on) {
        if (on != lines_) dirty_ = true;
        lines_ = on;
    }

    void Draw(ywin::YGraphics& g, const ywin::YRect& rect, bool printing,
              const std::vector<curves::CsdSlice>& slices, bool lowResolution);

    const SonogramGeometry& Geometry() const { return geometry_; }
    // Whether the last Draw replayed its cached picture.
    bool Replayed() const { return replayed_; }
    // The colours of the n bands, lowest first, as the last Draw used them.
    const std::vector<ywin::YColor>& BandColors() const { return bands_; }

private:
    CsdScale scale_;
    double length_ = 0.01;
    CsdGraphColors graph_;
    std::array<ywin::YColor, kSonogramColors> dimScreen_{}, dimPrint_{};
    bool dirty_ = true, lines_ = true, replayed_ = false;
    bool lastPrinting_ = false, lastLowRes_ = false;
    ywin::YRect lastPlot_;
    SonogramGeometry geometry_;
    ywin::YBitmap raster_;
    YDrawContour contour_;
    std::vector<ywin::YColor> bands_;
};

}  // namespace sonbex::views
