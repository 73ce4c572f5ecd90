#pragma once
// The importer of foreign and older curve formats and of the program's own
// frequency, impedance and impulse files. One Import reads one file and
// leaves a neutral result: a frequency response, an impedance curve, an
// impulse response or a polar set, with the side data the format carries.
//
// Every input is untrusted: counts are checked against the bytes left before
// anything is allocated, short reads fail, and a curve needs at least two
// points. Text readers take comment lines anywhere, decimal commas, tabs,
// blanks, ';' or commas between columns, CR LF, LF or CR line ends and lines
// of any length; they drop frequencies that are not positive and store the
// axis ascending without repeated frequencies. Numbers are read in the C
// locale whatever the process locale.
//
// Threads: an importer belongs to one thread at a time; it touches no shared
// state (the questions it may ask go through the host the caller passes).

#include "Sonbex/Curves/AcquireDate.h"
#include "Sonbex/Curves/CurveInput.h"
#include "Sonbex/Curves/DataSets.h"
#include "Sonbex/Curves/SettingsBlock.h"
#include "YLib/YDoubleVec.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sonbex::curves {

// Bits of YImportCurve::kinds.
namespace import_kind {
inline constexpr int kFrequency = 1;
inline constexpr int kImpedance = 2;
inline constexpr int kImpulse = 4;
inline constexpr int kPolar = 8;
inline constexpr int kDriver = 16;     // an older single-driver file
inline constexpr int kBoxDesign = 32;  // an older box-design file
}  // namespace import_kind

// The readers the classifier chooses from.
enum class ImportReader {
    None,
    Compensation,      // "Son-BEX:Compensation File"
    MicCorrection,     // "Mic correction data: Ref Sensitivity"
    Mdf,               // MDF microphone data file
    RawPairs,          // binary float32 dB / float32 Hz records
    FrequencyText,     // frequency, dB, phase in degrees
    ImpedanceText,     // frequency, ohms, phase in degrees
    ImpulseText,       // time in ms, value
    MarkedTable,       // "* LEAP", "* LMS", "* Son-BEX", .GDT
    Idf,               // .IDF
    Tds,               // .TDS, .TX2
    VoltTable,         // "Hz V deg", "Hz dBV deg"
    Xop,               // .XOP
    PolarText,         // "Sonbex 3 Polar-Plot File v1.0"
    MlssaTime,         // MLSSA time-domain file
    MlssaFrequency,    // MLSSA frequency-domain file
    OlderMeasurement,  // "@MS100" .. "@MS102"
    OlderTimeWindow,   // "@TW100", "@TW101"
    OlderDriver,       // "@SP100"
    OlderDesign,       // "@SD100"
    NativeFrequency,   // .SXF
    NativeImpedance,   // .SXZ
    NativeImpulse,     // .SXP
    Wave,              // RIFF wave
};

struct ImportClass {
    ImportReader reader = ImportReader::None;
    int headerLines = 0;         // lines a text reader skips first
    bool pascal = false;         // impulse text in pascals
    bool voltMagnitude = false;  // "Hz V deg": the second column in volts
    bool binary = false;
};

// What the importer needs to ask: whether an MLSSA frequency file holds a
// sound pressure curve (else an impedance curve). `fileName` is the name
// without its folder.
class IImportHost {
public:
    virtual ~IImportHost() = default;
    virtual bool IsMlssaSplCurve(const std::string& fileName) = 0;
    // import_kind::kFrequency or kImpedance to read a header-less numeric
    // table (.FRD, .ZMA, .TXT, .DAT, .CSV) as that kind whatever its columns
    // show; 0 to decide by the extension and the columns.
    virtual int PreferredTableKind() const { return 0; }
};

// A host with fixed answers: the MLSSA question and header-less tables read
// as `kind` (kFrequency or kImpedance; 0: a sound pressure curve, tables by
// their columns).
class FixedImportHost : public IImportHost {
public:
    explicit FixedImportHost(int kind = 0) : kind_(kind) {}
    bool IsMlssaSplCurve(const std::string&) override { return kind_ != import_kind::kImpedance; }
    int PreferredTableKind() const override { return kind_; }

private:
    int kind_;
};

inline constexpr const char* kMlssaQuestion = "Is the MLSSA file \"%s\" a SPL curve ? ";
inline constexpr const char* kNoImportFilter = "Found no matching import filter for this %s file ! ";
// "Found no matching import filter for this binary file ! " or "... ascii ...".
std::string NoImportFilterMessage(bool binary);

// The longest file the importer reads (a wave file is cut to 300 seconds later).
inline constexpr std::uintmax_t kMaxImportBytes = std::uintmax_t{1} << 30;
// The longest text file (a million-line table is about 30 MB): each line
// read costs some fifty bytes, so the bound keeps a hostile file of short
// lines from taking gigabytes.
inline constexpr std::size_t kMaxTextImportBytes = std::size_t{32} << 20;
// A wave file gives at most this many seconds.
inline constexpr double kMaxWaveSeconds = 300.0;
// Pascals of a microphone sensitivity of 1 V/Pa behind an impulse text in Pa.
inline constexpr double kPascalPerVolt = 50003.4535;
inline constexpr double kVoltPerPascal = 1.9998618695406705e-05;

// The classification by the file's bytes and its name (the extension of the
// file-name part; folders with dots do not count).
ImportClass ClassifyImport(std::string_view bytes, const std::filesystem::path& path);

// Impulse responses come at 1 Hz to 100 MHz; a file that says otherwise is damaged.
inline constexpr double kMaxSampleRate = 1e8;
bool IsUsableSampleRate(double rate);

// A measured rate snapped to the nearest standard sample rate when within
// 10 ppm of it, else rounded to 0.01 Hz.
double SnapSampleRate(double rate);

class YImportCurve {
public:
    YImportCurve() = default;

    // Clear, classify, read. False when the file cannot be read, no reader
    // claims it, or the reader fails; the result fields are then not to be
    // used. `host` answers the MLSSA question (none: a sound pressure curve).
    bool Import(const std::filesystem::path& path, IImportHost* host = nullptr);
    // The same over bytes held in memory; `path` gives the name only.
    bool ImportBytes(std::string_view bytes, const std::filesystem::path& path, IImportHost* host = nullptr);

    void Clear();

    // The frequency response as a curve set takes it (the optional vectors by
    // their presence flags).
    CurveInput FrequencyInput() const;
    // The impedance curve, the impulse response and the polar set as data
    // sets with `title` (the header of a native file as stored).
    ImpedanceSet ImpedanceAsSet(std::string_view title) const;
    ImpulseRecord ImpulseAsRecord(std::string_view title) const;
    PolarSet PolarAsSet(std::string_view title) const;

    int kinds = 0;
    bool binary = false;
    ImportReader reader = ImportReader::None;

    YDoubleVec frequency, magnitude, phase;
    YDoubleVec minPhase, groupDelay, minGroupDelay, thd, thdN, h2, h3, h4, h5;
    bool hasMinPhase = false, hasGroupDelay = false, hasMinGroupDelay = false, hasThd = false,
         hasThdN = false, hasH2 = false, hasH3 = false, hasH4 = false, hasH5 = false;
    // False when the file gave no phase column: a curve set then fills in the
    // minimum phase.
    bool hasPhase = true;

    YDoubleVec impedance, impedancePhase;
    YDoubleVec loadedImpedance, loadedImpedancePhase;
    bool hasLoadedImpedance = false, hasLoadedImpedancePhase = false;

    YDoubleVec samples;
    double sampleRate = 0.0;

    YDoubleVec angles;
    std::vector<YDoubleVec> polarMagnitude, polarPhase;
    bool halfSpace = false;

    double sensitivity = 0.0;  // V/Pa of a microphone file

    bool native = false;
    std::string title;
    AcquireDate acquired;
    SettingsBlock settings;
    std::array<std::uint8_t, kThieleSmallRecordSize> tsRecord{};

    // Older driver and design files: the blocks as stored, for the driver
    // database and the box design (the importer itself stores nothing).
    std::string olderDriverBlock;  // 512 bytes
    std::string olderDesignBlock;  // 248 bytes

private:
    bool RunReader(const ImportClass& c, std::string_view bytes, const std::filesystem::path& path,
                   IImportHost* host);
};

}  // namespace sonbex::curves
