// Pictures drawn through the graphs' drawing routine (what `render` and
// picture export write): the curve's pixels lie where the layout model puts
// them, and the SVG is well-formed XML with the curve in it.

#include "../../../YWin/GuiTestApp.h"

#include "../ViewFixtures.h"
#include "Sonbex/Views/FreqGraphModel.h"
#include "Sonbex/Views/GraphKinds.h"
#include "Sonbex/Views/ImpedanceGraphModel.h"
#include "Sonbex/Views/MeasGraphModel.h"
#include "Sonbex/Views/Picture/ui/GraphPicture.h"

#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace sonbex::views {
namespace {

namespace fs = std::filesystem;
using curves::CurveFileType;
using curves::CurveKind;
using testing::LoadFixture;

// Every exported picture uses this size, and Png checks that the decoded image has exactly these
// dimensions.
constexpr int kW = 800, kH = 500;

// True when a pixel within `r` of (x, y) has the colour (0x00BBGGRR).
bool ColourNear(const QImage& img, int x, int y, ywin::YColor colour, int r = 2) {
    // Scans the (2r+1)-square around the point, 25 pixels for r = 2, and skips pixels off the
    // image. A pixel matches when each channel differs from the colour's by less than 40, which
    // tolerates antialiased edges.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= img.width() || py >= img.height()) continue;
            const QRgb p = img.pixel(px, py);
            if (std::abs(qRed(p) - ywin::RedOf(colour)) < 40 &&
                std::abs(qGreen(p) - ywin::GreenOf(colour)) < 40 &&
                std::abs(qBlue(p) - ywin::BlueOf(colour)) < 40)
                return true;
        }
    return false;
}

class PictureTest : public ::testing::Test {
protected:
    // GuiApp makes sure a Qt application exists before any drawing. The directory name carries the
    // process id, so parallel test processes write to separate places; TearDown deletes it.
    void SetUp() override {
        test::GuiApp();
        dir_ = fs::temp_directory_path() / ("sonbex-pictures-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Writes the PNG, streams any write error into the failure message, then reads the file back
    // to check its size.
    QImage Png(ywin::IGraphWnd& g, const char* name) {
        std::string error;
        const fs::path file = dir_ / name;
        EXPECT_TRUE(WriteGraphPicture(g, file, PictureFormat::Png, kW, kH, error)) << error;
        QImage img(QString::fromStdString(file.string()));
        EXPECT_EQ(img.width(), kW);
        EXPECT_EQ(img.height(), kH);
        return img;
    }
    fs::path dir_;
};

TEST_F(PictureTest, FrequencyCurvePixelsLieOnTheLayout) {
    auto doc = LoadFixture(CurveFileType::Sxf, "views_response.sxf");
    ASSERT_TRUE(doc);
    FreqGraphModel m(*doc);
    m.options.phase = 0;
    m.options.thd = false;
    const QImage img = Png(m, "freq.png");
    // The layout uses the same rectangle as the picture, so its coordinates line up with the
    // pixels. The axis mappings are relative to the plot, hence plot.left and plot.top are added.
    const FreqGraphLayout l = m.Layout({0, 0, kW, kH});
    const auto& set = doc->frequency[0];
    const curves::YCurve* mag = set.FindCurve(CurveKind::Magnitude, false);
    ASSERT_NE(mag, nullptr);
    int hits = 0, samples = 0;
    // Checks every 15th point, keeping 5 points clear of each end. Rows within 2 px of the plot's
    // top or bottom are skipped because the curve may be clipped there. At least 8 points must be
    // checked, and every one must hit.
    for (int i = 5; i < set.Frequency().Size() - 5; i += 15) {
        const int x = l.plot.left + l.freq.ToX(set.Frequency()[i]);
        const int y = l.plot.top + l.scales[0].axis.ToPixel(mag->values[i]);
        if (y < l.plot.top + 2 || y > l.plot.bottom - 2) continue;
        ++samples;
        hits += ColourNear(img, x, y, mag->colour);
    }
    ASSERT_GE(samples, 8);
    EXPECT_EQ(hits, samples);
    // Nothing of the curve's colour far away from it: a blank corner stays blank.
    EXPECT_FALSE(ColourNear(img, l.plot.left + 40, l.plot.bottom - 20, mag->colour, 3));
}

TEST_F(PictureTest, ImpedanceAndImpulsePixelsLieOnTheLayout) {
    auto zdoc = LoadFixture(CurveFileType::Sxz, "views_driver.sxz");
    ASSERT_TRUE(zdoc);
    ImpedanceGraphModel z(*zdoc);
    // Only the free-air magnitude stays drawn, so a colour match near a point can only come from
    // that curve.
    z.options.freePhase = z.options.loadedPhase = z.options.loadedMagnitude = false;
    const QImage zimg = Png(z, "imp.png");
    const ImpedanceLayout zl = z.Layout({0, 0, kW, kH});
    const auto& set = zdoc->impedance;
    for (int i = 3; i < set.frequency.Size() - 3; i += 12) {
        const int x = zl.plot.left + zl.freq.ToX(set.frequency[i]);
        // MagnitudeRow gives a fractional row, and lround picks the nearest pixel.
        const int y = zl.plot.top + int(std::lround(z.MagnitudeRow(zl, set.magnitude[i])));
        EXPECT_TRUE(ColourNear(zimg, x, y, z.options.magnitudeColour)) << set.frequency[i];
    }

    auto idoc = LoadFixture(CurveFileType::Sxp, "views_impulse.sxp");
    ASSERT_TRUE(idoc);
    MeasGraphModel ir(*idoc);
    ir.options.showMarkers = false;
    const QImage iimg = Png(ir, "ir.png");
    const MeasGraphLayout il = ir.Layout({0, 0, kW, kH});
    const YDoubleVec& s = idoc->impulse.samples;
    // The peak is the sample with the largest absolute value; the strict > keeps the first of
    // equal peaks.
    int peak = 0;
    for (int i = 0; i < s.Size(); ++i)
        if (std::fabs(s[i]) > std::fabs(s[peak])) peak = i;
    // The sample index over the sample rate gives seconds, for example index 480 at 48000 Hz is
    // 0.01 s.
    const int x = il.plot.left + il.time.ToX(peak / ir.SampleRate());
    const int y = il.plot.top + il.values.ToPixel(s[peak]);
    EXPECT_TRUE(ColourNear(iimg, x, y, ir.options.curveColour));
    // Before the tone starts the curve runs along zero.
    const int x0 = il.plot.left + il.time.ToX(0.0005);
    // The 0.5 ms point is checked against the zero row of the value axis.
    EXPECT_TRUE(ColourNear(iimg, x0, il.plot.top + il.values.ToPixel(0.0), ir.options.curveColour));
}

TEST_F(PictureTest, SvgAndPdfOfEveryKind) {
    const struct {
        CurveFileType type;
        const char* file;
    } cases[] = {{CurveFileType::Sxf, "views_response.sxf"},
                 {CurveFileType::Sxz, "views_driver.sxz"},
                 {CurveFileType::Sxp, "views_impulse.sxp"}};
    for (const auto& c : cases) {
        auto doc = LoadFixture(c.type, c.file);
        ASSERT_TRUE(doc) << c.file;
        std::string error;
        // An empty view name makes the kind's default view; a failure leaves its reason in error.
        auto graph = FindGraphKind(c.type)->make(*doc, "", error);
        ASSERT_TRUE(graph) << error;
        const fs::path svg = dir_ / (std::string(c.file) + ".svg");
        ASSERT_TRUE(WriteGraphPicture(*graph, svg, PictureFormat::Svg, kW, kH, error)) << error;
        QFile f(QString::fromStdString(svg.string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&f);
        int polylines = 0;
        bool sawSvg = false;
        // Reads to the end while counting svg roots and polyline or path elements, so a truncated
        // or malformed file surfaces through hasError.
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                if (xml.name() == QStringLiteral("svg")) sawSvg = true;
                if (xml.name() == QStringLiteral("polyline") || xml.name() == QStringLiteral("path"))
                    ++polylines;
            }
        }
        EXPECT_FALSE(xml.hasError()) << c.file << ": " << xml.errorString().toStdString();
        EXPECT_TRUE(sawSvg) << c.file;
        EXPECT_GT(polylines, 0) << c.file;
        const fs::path pdf = dir_ / (std::string(c.file) + ".pdf");
        ASSERT_TRUE(WriteGraphPicture(*graph, pdf, PictureFormat::Pdf, kW, kH, error)) << error;
        QFile p(QString::fromStdString(pdf.string()));
        ASSERT_TRUE(p.open(QIODevice::ReadOnly));
        // Checks only the five-byte "%PDF-" header, not the rest of the document.
        EXPECT_TRUE(p.read(5) == "%PDF-") << c.file;
    }
    // An unknown view is refused with the names that exist.
    auto doc = LoadFixture(CurveFileType::Sxp, "views_impulse.sxp");
    std::string error;
    // "waterfall" is not a view of this kind, so make returns null and its error lists the known
    // views, which include "schroeder".
    EXPECT_FALSE(FindGraphKind(CurveFileType::Sxp)->make(*doc, "waterfall", error));
    EXPECT_NE(error.find("schroeder"), std::string::npos);
}

}  // namespace
}  // namespace sonbex::views
