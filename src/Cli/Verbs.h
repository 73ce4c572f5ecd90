#pragma once
// The set-up function of each verb, one file per verb family.

#include <CLI/CLI.hpp>

namespace sonbex::cli {

void SetupPathsVerb(CLI::App& verb);
void SetupDevicesVerb(CLI::App& verb);
void SetupPlayVerb(CLI::App& verb);
void SetupRecordVerb(CLI::App& verb);
void SetupLoopbackVerb(CLI::App& verb);
// stimulus list | generate | analyse
void SetupStimulusVerb(CLI::App& verb);
// ts FREE [--added-mass G LOADED | --box-volume L LOADED] ...
void SetupTsVerb(CLI::App& verb);
// drivers list | show | import | export | seed
void SetupDriversVerb(CLI::App& verb);
// curve info | convert
void SetupCurveVerb(CLI::App& verb);
// import FILE [--as spl|impedance] [-o OUT.sxf|.sxz|.sxp|.spp]
void SetupImportVerb(CLI::App& verb);
// export FILE --to frd|allcols|sweep|zma|impulse-v|impulse-pa|wav16|wav24|wav32|polar -o OUT
void SetupExportVerb(CLI::App& verb);
// mixer [set]
void SetupMixerVerb(CLI::App& verb);
// help [TOPIC] | --list: the help pages as text
void SetupHelpVerb(CLI::App& verb);
// settings show | set | load | save | defaults
void SetupSettingsVerb(CLI::App& verb);
// calc add | sub | mul | div | avg | merge | invert | resample | tail | pir-filter | pir-extend | window
void SetupCalcVerb(CLI::App& verb);
// csd IN.sxp -o OUT.csd [--type shrinking|constant] [--curves N] [--length-ms MS]
void SetupCsdVerb(CLI::App& verb);
// measure [--type ...] -o OUT: one measurement into a curve file
void SetupMeasureVerb(CLI::App& verb);
// fft IN.sxp -o OUT.sxf: the frequency response of an impulse response
void SetupFftVerb(CLI::App& verb);
// calibrate impedance | linearity | level | mic
void SetupCalibrateVerb(CLI::App& verb);
// render FILE -o PICTURE [--size WxH] [--view NAME]
void SetupRenderVerb(CLI::App& verb);

}  // namespace sonbex::cli
