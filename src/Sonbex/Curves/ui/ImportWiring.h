#pragma once
// File > Import of the desktop program: the importer behind the frame's
// import command (also reached from the command line, the recent files and
// drag-and-drop for files no native kind claims), with the MLSSA question
// through the prompt service and the results routed to curve document
// windows: a frequency response to a new frequency window, or with the
// append option to the active (else the topmost) one; an impedance curve,
// an impulse response and a polar set each to a new window of its kind.
// Threads: the GUI thread only.

#include "Sonbex/Curves/ImportRouting.h"

namespace sonbex::shell {
class SonbexApp;
}
namespace sonbex::boxdesign {
class YSpeakerData;
}

namespace sonbex::curves {

// Imports one file into the frame's windows; false (the user told why) when
// it could not be read or no window could take it. An older driver file goes
// into `drivers` (none: refused as a file no filter matches).
bool ImportIntoFrame(shell::SonbexApp& app, const std::string& path,
                     boxdesign::YSpeakerData* drivers = nullptr);

// Hands the frame its importer; `drivers` (owned elsewhere, living as long as
// the frame) takes older driver files.
void RegisterImporter(shell::SonbexApp& app, boxdesign::YSpeakerData* drivers = nullptr);

}  // namespace sonbex::curves
