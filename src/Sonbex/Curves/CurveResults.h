#pragma once
// The data sets a measurement or a calculation hands to the result sink,
// and how a curve document takes one: a frequency curve set is added to the
// document's list (appended, or replacing the last set); an impedance,
// impulse or polar set replaces what the document holds. The graph windows
// and the headless program take results through the same function.
//
// Plain values once built: safe to hand from a worker to the GUI thread.

#include "Sonbex/Curves/AcquireDate.h"
#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Curves/SettingsBlock.h"
#include "Sonbex/Shell/ResultSink.h"
#include "YLib/YDoubleVec.h"

namespace sonbex::platform {
class IPrompt;
}

namespace sonbex::curves {

class CurveDocument;

// A frequency response: magnitude in dB, phases in radians, group delays in
// seconds, distortion in percent; empty vectors are absent curves.
struct FrequencyResult : shell::IResultData {
    AcquireDate acquired;
    SettingsBlock settings;
    YDoubleVec frequency, magnitude, phase, minPhase, groupDelay, minGroupDelay;
    YDoubleVec thd, thdN, h2, h3, h4, h5;
};

struct ImpedanceResult : shell::IResultData {
    ImpedanceSet set;
    // The measurement asks for the Thiele-Small parameters of its two curves
    // (delta mass, delta compliance): the window that takes the set opens them.
    bool runThieleSmall = false;
};

struct ImpulseResult : shell::IResultData {
    ImpulseRecord record;
};

struct PolarResult : shell::IResultData {
    PolarSet set;
};

// The document type that shows results of `kind`.
bool DocumentTakes(const CurveDocument& doc, shell::ResultKind kind);

// Adds the delivered data set to `doc` by the route's action (NewWindow and
// Append add, Replace replaces). False when the data set does not belong to
// the document's type or could not be added; the document is then as before.
bool TakeResult(CurveDocument& doc, const shell::ResultDelivery& delivery, shell::RouteAction action,
                platform::IPrompt* prompt = nullptr);

}  // namespace sonbex::curves
