/*
 * Maps numeric help topics to HTML page names, finds the folder that holds the pages, and extracts
 * text from a page: its title for display and a plain-text rendering for a terminal. HelpPages is
 * the fixed list that HelpPageForName searches, and HelpPageForTopic only returns members of it.
 * ReadHelpTitle and HelpPageText both search a lowercased copy of the file for tags while slicing
 * text out of the original, and both use DecodeEntities for entities and blanks. RecordingHelp
 * only records the requested page names under a mutex.
 */
#include "Sonbex/Shell/HelpService.h"

#include "Platform/Paths.h"
#include "Sonbex/Shell/CommandTable.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

namespace sonbex::shell {
namespace fs = std::filesystem;

// HelpPageForName compares against these names exactly, so each entry must already be lowercase
// and end in .html.
std::vector<std::string_view> HelpPages() {
    return {help::kContents,         help::kMainWindow,    help::kOpeningFiles,
            help::kGlobalSettings,   help::kAppearance,    help::kTipOfTheDay,
            help::kWindows,          help::kResultRouting, help::kMeasurementSettings,
            help::kPresets,          help::kLevels,        help::kDriverDatabase,
            help::kCurveCalculators, help::kCsdWaterfall,  help::kThieleSmall,
            help::kCalibrations,     help::kImportExport,  help::kGraphWindows};
}

std::string_view HelpPageForTopic(int topic) {
    // Explicit topics are matched first. Only a topic not listed here falls through to the ranges
    // below, and the order of those range checks decides any overlap.
    switch (topic) {
        case 103:  // the global settings dialog
        case cmd::kGlobalSettings:
            return help::kGlobalSettings;
        case 191:  // the appearance dialog
            return help::kAppearance;
        case 102:  // the tips dialog
        case cmd::kTipOfTheDay:
            return help::kTipOfTheDay;
        case cmd::kOpen:
            return help::kOpeningFiles;
        case cmd::kImport:
        case cmd::kExport:
            return help::kImportExport;
        case cmd::kLevels:
        case 1610:  // the "Level's" window
        case 1470:  // "Mixer Settings"
            return help::kLevels;
        case cmd::kMicCalibrator:
        case 1490:  // "Calibrate Impedance", and the other calibrations
            return help::kCalibrations;
        case 1260:  // the speaker driver database
            return help::kDriverDatabase;
        case 1770:  // the pairing of two impedance curves
        case cmd::kThieleSmallFromCurves:
            return help::kThieleSmall;
        case 1710:  // the two-curve calculators, the average
        case 1720:
        case 1730:
        case 1740:
        case 1750:
        case 1780:  // the time window calculator
        case 2070:  // the adaptive PIR filter
        case 2120:  // extend/shrink PIR
            return help::kCurveCalculators;
    }
    // The range bounds are inclusive command ids, so a command between kAddCurves and
    // kTimeWindowCalculator gets the calculators page even without its own case.
    if (topic >= cmd::kAddCurves && topic <= cmd::kTimeWindowCalculator) return help::kCurveCalculators;
    if (topic >= cmd::kShowLimitsResult && topic <= cmd::kCyclicMeasurement) return help::kResultRouting;
    if (topic >= cmd::kTileSideBySide && topic <= cmd::kCloseAll) return help::kWindows;
    // Any other topic from 100 to 999 gets the main-window page; everything else, including
    // negative topics, gets the contents.
    if (topic >= 100 && topic < 1000) return help::kMainWindow;
    return help::kContents;
}

fs::path FindHelpFolder(const std::vector<fs::path>& candidates) {
    for (const fs::path& dir : candidates) {
        std::error_code ec;
        // The error_code overload keeps a missing or unreadable folder from throwing, and such a
        // folder is simply skipped.
        if (fs::is_regular_file(dir / help::kContents, ec)) return dir;
    }
    return {};
}

std::vector<fs::path> StandardHelpFolders() {
    std::vector<fs::path> out;
    for (const fs::path& shared : platform::Paths::ShippedDataDirs()) {
        // Each shipped data directory yields two candidates with the installed folder first, so
        // FindHelpFolder prefers the installed pages.
        out.push_back(shared / "help");
        // share/sonbex3 of the source tree sits beside docs/.
        out.push_back((shared / ".." / ".." / "docs" / "help").lexically_normal());
    }
    return out;
}

namespace {

// The cast through unsigned char is needed because std::tolower is undefined for negative char
// values.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Replaces the six listed entities and folds whitespace: tabs, CR and LF become blanks, a blank at
// the start or after another blank is dropped, and trailing blanks are removed. Example: "
// a&amp;\n\nb " becomes "a& b".
std::string DecodeEntities(std::string_view in) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
    std::string out;
    for (std::size_t i = 0; i < in.size();) {
        bool replaced = false;
        // An '&' that starts none of the listed names is copied as an ordinary character, so
        // "&copy;" stays as it is.
        if (in[i] == '&')
            for (const auto& [name, c] : kEntities)
                if (in.substr(i, name.size()) == name) {
                    out += c;
                    i += name.size();
                    replaced = true;
                    break;
                }
        if (!replaced) {
            // Line breaks and runs of blanks inside the element read as one blank.
            const char c = in[i] == '\n' || in[i] == '\r' || in[i] == '\t' ? ' ' : in[i];
            // Blanks produced by &nbsp; are added without this check, so consecutive &nbsp;
            // entities keep all their blanks.
            if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
            ++i;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

std::string ReadHelpTitle(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // Only a fixed 64 KiB prefix is read. A title beyond it, or one cut off by it, gives an empty
    // result.
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // gcount gives the number of bytes actually read, so a shorter file shrinks the buffer to its
    // own length.
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string lower = Lower(head);
    // Positions found in the lowercased copy are valid in head because Lower changes no lengths.
    const std::size_t open = lower.find("<title");
    if (open == std::string::npos) return {};
    // Skips the attributes of the opening tag; the title text starts after its '>'.
    const std::size_t start = lower.find('>', open);
    if (start == std::string::npos) return {};
    const std::size_t end = lower.find("</title", start);
    if (end == std::string::npos) return {};
    return DecodeEntities(std::string_view(head).substr(start + 1, end - start - 1));
}

std::string ShortHelpTitle(std::string_view title) {
    constexpr std::string_view kSuffix = " - Sonbex Analyzer 3";
    // The suffix is removed only when something precedes it, so a title that is exactly the suffix
    // comes back unchanged.
    if (title.size() > kSuffix.size() && title.substr(title.size() - kSuffix.size()) == kSuffix)
        title.remove_suffix(kSuffix.size());
    return std::string(title);
}

std::string_view HelpPageForName(std::string_view name) {
    std::string wanted = Lower(std::string(name));
    // The ending is appended unless it is already present: "Global-Settings" becomes
    // "global-settings.html", and "x.HTML" becomes "x.html" without a second ending.
    if (wanted.size() < 5 || wanted.substr(wanted.size() - 5) != ".html") wanted += ".html";
    for (std::string_view page : HelpPages())
        if (page == wanted) return page;
    return {};
}

std::string HelpPageText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // lower mirrors html byte for byte, so an index found in one applies to the other.
    const std::string lower = Lower(html);
    // What the text is made of: runs of text (blanks collapsed) and breaks.
    std::string out;
    // Ends the output with at least `lines` newlines after dropping trailing blanks. It adds
    // nothing to empty output, so the text never opens with blank lines, and it never removes
    // newlines already there.
    auto breakLines = [&out](int lines) {
        while (!out.empty() && out.back() == ' ') out.pop_back();
        int have = 0;
        for (auto it = out.rbegin(); it != out.rend() && *it == '\n'; ++it) ++have;
        if (out.empty()) return;
        for (; have < lines; ++have) out += '\n';
    };
    std::size_t i = lower.find("<body");
    // Without a <body tag the scan starts at the beginning of the file.
    i = i == std::string::npos ? 0 : lower.find('>', i) + 1;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = std::min(html.find('<', i), html.size());
            std::string text = DecodeEntities(std::string_view(html).substr(i, next - i));
            // DecodeEntities strips the outer blanks of a run. The source's leading blank and its
            // trailing blank at html[next - 1] are therefore checked here, which keeps one blank
            // between words split by tags: "a <b>b</b>" gives "a b".
            const bool leadingBlank = std::isspace(static_cast<unsigned char>(html[i])) != 0;
            if (!text.empty()) {
                if (leadingBlank && !out.empty() && out.back() != '\n' && out.back() != ' ' &&
                    out.back() != '\t')
                    out += ' ';
                out += text;
                if (std::isspace(static_cast<unsigned char>(html[next - 1]))) out += ' ';
            } else if (leadingBlank && !out.empty() && out.back() != '\n' && out.back() != ' ') {
                out += ' ';
            }
            i = next;
            continue;
        }
        const std::size_t end = lower.find('>', i);
        // An unclosed '<' ends the scan, but the text before it is kept.
        if (end == std::string::npos) break;
        std::string tag = lower.substr(i + 1, end - i - 1);
        i = end + 1;
        const bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.erase(0, 1);
        // The tag name is cut at the first blank, tab, newline or '/', so "br/" becomes "br" and
        // "p class=x" becomes "p".
        tag = tag.substr(0, tag.find_first_of(" \t\n/"));
        if (!closing && (tag == "nav" || tag == "style" || tag == "script")) {  // left out whole
            // Skips to the end of the matching closing tag; if there is none, the rest of the file
            // is dropped.
            const std::size_t close = lower.find("</" + tag, i);
            i = close == std::string::npos ? html.size() : lower.find('>', close) + 1;
            continue;
        }
        // Closing is not tested here, so both "<p>" and "</p>" break lines, and a block ends up
        // with a blank line before and after it.
        if (tag == "h1" || tag == "h2" || tag == "h3" || tag == "p" || tag == "ul" || tag == "ol" ||
            tag == "dl" || tag == "table")
            breakLines(2);
        else if (tag == "br" || tag == "tr" || tag == "dt")
            breakLines(1);
        else if (!closing && tag == "li") {
            breakLines(1);
            out += "- ";
        } else if (!closing && tag == "dd") {
            breakLines(1);
            out += "    ";
        } else if (!closing && (tag == "td" || tag == "th")) {
            // Every cell after the first in a row is preceded by a tab. The first cell follows the
            // row's newline and gets none.
            if (!out.empty() && out.back() != '\n') {
                while (!out.empty() && out.back() == ' ') out.pop_back();
                out += '\t';
            }
        }
    }
    // The result ends with one newline unless it is empty.
    breakLines(1);
    return out;
}

bool RecordingHelp::ShowPage(std::string_view page) {
    // The lock lets pages be recorded and read from different threads.
    std::lock_guard lock(mutex_);
    pages_.emplace_back(page);
    return true;
}

std::vector<std::string> RecordingHelp::Pages() const {
    std::lock_guard lock(mutex_);
    // Returns a copy taken while the lock is held.
    return pages_;
}

}  // namespace sonbex::shell
