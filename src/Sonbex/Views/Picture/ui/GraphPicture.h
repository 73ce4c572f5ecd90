#pragma once
// Pictures of a graph drawn through its drawing routine, without windows:
// PNG, SVG or PDF files for the headless program and the tests. The first
// call starts a GUI-less Qt application (offscreen platform) when none runs.
// The file is written whole or not at all.
// Threads: the thread that runs the Qt application (the main thread).
// This header includes no Qt header, so Qt-free callers may use it.

#include "YWin/IGraphWnd.h"

#include <filesystem>
#include <optional>
#include <string>

namespace sonbex::views {

enum class PictureFormat { Png, Svg, Pdf };

// By the extension (any case); none for another one.
std::optional<PictureFormat> PictureFormatOf(const std::filesystem::path& file);

// Draws `graph` into a picture of width x height device units. False with
// `error` set when the picture could not be made or written.
bool WriteGraphPicture(ywin::IGraphWnd& graph, const std::filesystem::path& file, PictureFormat format,
                       int width, int height, std::string& error);

}  // namespace sonbex::views
