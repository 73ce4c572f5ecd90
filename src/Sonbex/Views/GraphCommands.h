#pragma once
// The command ids of the graph windows' context menus (the ids of the menu
// resource), shared by the Qt-free models and their windows.

namespace sonbex::views::gcmd {

inline constexpr int kGraphInfo = 10001;
inline constexpr int kSmooth = 10002;
inline constexpr int kAppearance = 10003;
inline constexpr int kThieleSmall = 10004;
inline constexpr int kLossCalculation = 10005;
inline constexpr int kShowFreeMagnitude = 10006;
inline constexpr int kShowFreePhase = 10007;
inline constexpr int kShowLoadedMagnitude = 10008;
inline constexpr int kShowLoadedPhase = 10009;
inline constexpr int kLogMagnitude = 10010;
inline constexpr int kShowMagnitude = 10013;
inline constexpr int kMeasuredPhase = 10014;
inline constexpr int kMinimumPhase = 10015;
inline constexpr int kExcessPhase = 10016;
inline constexpr int kPhaseUnwrapped = 10017;
inline constexpr int kMeasuredGroupDelay = 10018;
inline constexpr int kMinimumGroupDelay = 10019;
inline constexpr int kExcessGroupDelay = 10020;
inline constexpr int kComputeFft = 10026;
inline constexpr int kComputeCsd = 10027;
inline constexpr int kComputeCoherence = 10028;
inline constexpr int kComputeCepstrum = 10029;
inline constexpr int kShowTimeMarkers = 10030;
inline constexpr int kShowThd = 10031;
inline constexpr int kShowThdN = 10032;
inline constexpr int kShowH2 = 10033;
inline constexpr int kShowH3 = 10034;
inline constexpr int kPercentDistortion = 10035;
inline constexpr int kNormalize = 10036;
inline constexpr int kAdaptiveFilter = 10037;
// The 4th and 5th harmonics of a log sweep: ids the menu resource left free.
inline constexpr int kShowH4 = 10038;
inline constexpr int kShowH5 = 10039;
inline constexpr int kAutoRange = 10040;
inline constexpr int kRange160 = 10041;  // ... kRange1 = 10054
inline constexpr int kRange1 = 10054;
inline constexpr int kSelectVisible = 10055;
inline constexpr int kCloseCurves = 10056;
inline constexpr int kIsZoomed = 10057;
inline constexpr int kShowGrid = 10058;
inline constexpr int kExtendPir = 10060;
inline constexpr int kInvertPir = 10061;
inline constexpr int kReversePir = 10062;
inline constexpr int kSquarePir = 10063;
inline constexpr int kRectifyPir = 10064;
inline constexpr int kInvertedCurve = 10074;
inline constexpr int kConvertToImpulse = 10075;
inline constexpr int kGroupDelayAsDistance = 10091;
inline constexpr int kNyquistPlot = 10101;
inline constexpr int kTailCorrection = 10102;
inline constexpr int kRescale = 10103;
inline constexpr int kMultiGraph = 10104;

// The fixed magnitude ranges of 10041 .. 10054, in order.
inline constexpr double kMagnitudeRanges[] = {160, 140, 120, 100, 80, 60, 50, 40, 25, 20, 10, 5, 2, 1};

}  // namespace sonbex::views::gcmd
