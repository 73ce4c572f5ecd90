/*
 * Provides the output handling that verbs share, and the table of every verb the program offers.
 * VerbOutput registers -o/--output and --json on a verb. Its Write sends the finished text to
 * standard output, or to the chosen path by way of a temporary sibling file that is then renamed
 * into place. Any failure on either route throws VerbFailure. AllVerbs returns a static table that
 * pairs each verb name with its help line and with the function that sets up its options and
 * callback.
 */
#include "Cli/CliVerb.h"

#include "Cli/Verbs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace sonbex::cli {

// Binds both options to the members, so it must run on the verb before parsing for Json() and
// Write to see the user's choices.
void VerbOutput::AddOptions(CLI::App& verb) {
    verb.add_option("-o,--output", path_, "Write the result to FILE instead of stdout");
    verb.add_flag("--json", json_, "Machine-readable result (JSON)");
}

void VerbOutput::Write(const std::string& text) const {
    // An empty path or "-" means standard output. Checking the stream after the flush catches a
    // write that failed, such as one to a closed pipe.
    if (path_.empty() || path_ == "-") {
        std::cout << text << std::flush;
        if (!std::cout) throw VerbFailure("cannot write to standard output");
        return;
    }
    namespace fs = std::filesystem;
    const fs::path target(path_);
    fs::path temp = target;
    // The text goes to "<path>.tmp" first, for example out.txt becomes out.txt.tmp, so a failed
    // write leaves any existing target as it was.
    temp += ".tmp";
    {
        // Binary mode keeps the text byte for byte, and trunc discards a leftover temp file. The
        // enclosing scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            // The error_code overload keeps a failed cleanup from throwing in place of the more
            // useful write error.
            fs::remove(temp, ec);
            throw VerbFailure("cannot write " + path_);
        }
    }
    std::error_code ec;
    // The rename puts the new file in place of the target. If it fails, the temp file is removed
    // and the system's reason is added to the message.
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw VerbFailure("cannot write " + path_ + ": " + ec.message());
    }
}

std::span<const VerbEntry> AllVerbs() {
    // The function-local static array is built once, so the returned span stays valid for the rest
    // of the program. Verbs appear in the order of this array.
    static const VerbEntry verbs[] = {
        {"paths", "Show where settings, data and recordings are kept", SetupPathsVerb},
        {"devices", "List the sound devices and the formats they accept", SetupDevicesVerb},
        {"play", "Play a wave file through a sound device", SetupPlayVerb},
        {"record", "Record a wave file from a sound device", SetupRecordVerb},
        {"loopback", "Check a sound card: round-trip latency and level of a looped-back click train",
         SetupLoopbackVerb},
        {"stimulus", "List, generate and analyse measurement stimuli", SetupStimulusVerb},
        {"ts", "Thiele-Small parameters from impedance curves (free air, added mass, closed box)",
         SetupTsVerb},
        {"drivers", "The speaker database: list, show, import, export", SetupDriversVerb},
        {"curve", "Show and convert native curve files", SetupCurveVerb},
        {"import", "Read a curve file of another program or an older version and save it as a native file",
         SetupImportVerb},
        {"export", "Write a curve as text (FRD, all columns, sweep table, ZMA, impulse, polar) or as a wave",
         SetupExportVerb},
        {"mixer", "Show a sound device's mixer and calibrated output level; 'mixer set' sets the levels",
         SetupMixerVerb},
        {"help", "Show a page of the program's help as text", SetupHelpVerb},
        {"settings", "Show, change, load and save the measurement settings", SetupSettingsVerb},
        {"calc",
         "Curve calculators: add, subtract, multiply, divide, average, merge, invert, resample, tail "
         "correction; impulse and time-window tools",
         SetupCalcVerb},
        {"csd", "Cumulative spectral decay (waterfall) of an impulse response file", SetupCsdVerb},
        {"measure", "Measure a frequency response, impedance, T/S pair or polar plot into a curve file",
         SetupMeasureVerb},
        {"fft", "Compute the frequency response of an impulse response (.sxp) into a curve file",
         SetupFftVerb},
        {"calibrate", "Calibrate the impedance jig, the card's linearity and level, or a microphone",
         SetupCalibrateVerb},
        {"render", "Draw a curve file as its graph window does, into a PNG, SVG or PDF picture",
         SetupRenderVerb},
    };
    return verbs;
}

}  // namespace sonbex::cli
