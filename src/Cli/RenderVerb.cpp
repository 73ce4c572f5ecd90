// render: draws a native curve file through the same routine as its graph
// window into a PNG, SVG or PDF picture, for batch jobs and tests.

#include "Cli/CliVerb.h"
#include "Cli/Verbs.h"

#include "Platform/RecordingPrompt.h"
#include "Sonbex/Curves/CurveDocument.h"
#include "Sonbex/Views/GraphKinds.h"
#ifdef SONBEX_HAVE_PICTURES
#include "Sonbex/Views/Picture/ui/GraphPicture.h"
#endif

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace sonbex::cli {

namespace {

// Implements the render verb: it draws a native curve file into a PNG, SVG or PDF picture. It
// parses --size, picks the graph kind from the input extension, loads the document with its
// prompts recorded, builds the graph for --view, and writes the picture in the format the output
// extension names. Size and kind are checked in every build. Without SONBEX_HAVE_PICTURES, the
// verb then fails with no file touched.
struct RenderOptions {
    std::string file;
    std::string output;
    std::string size = "800x500";
    // An empty view is passed to the kind's make function as is.
    std::string view;
};

// Splits at the first 'x' or 'X', and each side must be consumed completely by stoi. For example,
// "800x500" passes, "800x500px" fails on the leftover text, and "10x10" fails the range check. Any
// conversion error, out-of-range included, becomes a --size validation error.
void ParseSize(const std::string& text, int& w, int& h) {
    const auto x = text.find_first_of("xX");
    try {
        if (x == std::string::npos) throw std::invalid_argument(text);
        std::size_t used = 0;
        w = std::stoi(text.substr(0, x), &used);
        if (used != x) throw std::invalid_argument(text);
        const std::string rest = text.substr(x + 1);
        h = std::stoi(rest, &used);
        if (used != rest.size()) throw std::invalid_argument(text);
    } catch (const std::exception&) {
        throw CLI::ValidationError("--size", "expected WIDTHxHEIGHT, as 800x500: " + text);
    }
    if (w < 16 || h < 16 || w > 20000 || h > 20000)
        throw CLI::ValidationError("--size", "each side must be 16 to 20000: " + text);
}

void Render(const RenderOptions& o) {
    int w = 0, h = 0;
    ParseSize(o.size, w, h);
    const auto type = curves::CurveFileTypeOf(o.file);
    // Null when the extension is unknown or no graph kind draws that type. The error then lists
    // every known extension.
    const views::GraphKind* kind = type ? views::FindGraphKind(*type) : nullptr;
    if (!kind) {
        std::string known;
        for (const views::GraphKind& k : views::GraphKinds())
            known += (known.empty() ? "" : ", ") + std::string(k.extension);
        throw VerbFailure(o.file + ": no graph draws this kind of file (" + known + ")");
    }
#ifdef SONBEX_HAVE_PICTURES
    const auto format = views::PictureFormatOf(o.output);
    if (!format)
        throw CLI::ValidationError("-o", "the picture must be a .png, .svg or .pdf file: " + o.output);
    curves::CurveDocument doc(*type);
    platform::RecordingPrompt prompt;
    // On failure the last recorded prompt is used as the reason. If no prompt was recorded, a
    // generic message is used.
    if (!doc.Load(o.file, false, prompt)) {
        const auto asked = prompt.Prompts();
        throw VerbFailure(o.file + ": " +
                          (asked.empty() ? std::string("cannot read the file") : asked.back().text));
    }
    std::string error;
    // Null with error set when the view name does not fit this kind, and that is reported against
    // --view.
    std::unique_ptr<ywin::IGraphWnd> graph = kind->make(doc, o.view, error);
    if (!graph) throw CLI::ValidationError("--view", error);
    if (!views::WriteGraphPicture(*graph, o.output, *format, w, h, error)) throw VerbFailure(error);
#else
    throw VerbFailure("this build has no picture output (built without Qt)");
#endif
}

}  // namespace

// The options live in a shared_ptr captured by the callback, so they outlive this function.
void SetupRenderVerb(CLI::App& verb) {
    auto o = std::make_shared<RenderOptions>();
    verb.add_option("FILE", o->file, "A native curve file (.SXF, .SXZ, .SXP, .CSD)")->required();
    verb.add_option("-o,--output", o->output, "The picture: a .png, .svg or .pdf file")->required();
    verb.add_option("--size", o->size, "The picture size in device units, WIDTHxHEIGHT (default 800x500)");
    verb.add_option(
        "--view", o->view,
        "The view: response|magnitude|groupdelay|distortion (.SXF), impedance|log|nyquist (.SXZ), "
        "pir|step|schroeder|etc|logsquared (.SXP), waterfall|sonogram (.CSD)");
    verb.callback([o] { Render(*o); });
}

}  // namespace sonbex::cli
