/*
 * Draws a graph into a PNG, SVG or PDF file with no window on screen. WriteGraphPicture checks the
 * size and makes sure a Qt GUI application exists. PNG and PDF are rendered into an in-memory
 * buffer and passed to WriteBytes, which writes the file atomically, so a failed render leaves the
 * file untouched. SVG is written by RenderToSvg straight to the path. PictureFormatOf picks the
 * format from the extension, ignoring case.
 */
#include "Sonbex/Views/Picture/ui/GraphPicture.h"

#include "Platform/AtomicFile.h"
#include "YWin/QPainterCanvas.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace sonbex::views {

namespace {

// A Qt application for fonts and painting, when the caller has none.
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    // The offscreen platform needs no display, and an existing setting is respected. It must be
    // set before the application object is built.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The arguments are static because a Qt application must keep argc and argv valid for as long
    // as it lives. The static application is made only on the first call and lasts until the
    // program exits.
    static int argc = 1;
    static char name[] = "sonbex3-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

bool WriteBytes(const std::filesystem::path& file, const QByteArray& bytes, std::string& error) {
    if (platform::WriteFileAtomically(file, std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return true;
    error = "cannot write " + file.string();
    return false;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    // Casting to unsigned char keeps tolower defined for non-ASCII bytes, so ".PNG" and ".png"
    // both match.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png") return PictureFormat::Png;
    if (ext == ".svg") return PictureFormat::Svg;
    if (ext == ".pdf") return PictureFormat::Pdf;
    return std::nullopt;
}

bool WriteGraphPicture(ywin::IGraphWnd& graph, const std::filesystem::path& file, PictureFormat format,
                       int width, int height, std::string& error) {
    // Both bounds are inclusive: 16 and 20000 are accepted, 15 and 20001 are not.
    if (width < 16 || height < 16 || width > 20000 || height > 20000) {
        error = "the picture size must be between 16 and 20000 units each way";
        return false;
    }
    EnsureGuiApplication();
    switch (format) {
        case PictureFormat::Png: {
            const QImage img = ywin::RenderToImage(graph, width, height, ywin::kDrawPicture);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            // Encoding into memory first means a failed PNG encode never touches the file.
            if (!img.save(&buffer, "PNG")) {
                error = "cannot make the PNG picture";
                return false;
            }
            return WriteBytes(file, bytes, error);
        }
        case PictureFormat::Svg:
            if (ywin::RenderToSvg(graph, QString::fromStdString(file.string()), width, height,
                                  QString::fromStdString(graph.Title())))
                return true;
            error = "cannot write " + file.string();
            return false;
        case PictureFormat::Pdf: {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            {
                QPdfWriter pdf(&buffer);
                // At 72 dots per inch with a page sized in points, one device unit is one point.
                // An 800 x 500 request gives an 800 x 500 pt page.
                pdf.setResolution(72);  // one device unit per point of the page
                pdf.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point));
                pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
                pdf.setTitle(QString::fromStdString(graph.Title()));
                QPainter painter;
                if (!painter.begin(&pdf)) {
                    error = "cannot make the PDF picture";
                    return false;
                }
                ywin::RenderToPainter(graph, painter, {0, 0, width, height}, ywin::kDrawPrinting);
                painter.end();
            }
            return WriteBytes(file, bytes, error);
        }
    }
    // Reached only for a value outside the three formats.
    return false;
}

}  // namespace sonbex::views
