/*
 * Turns a file's bytes into one neutral imported curve. ClassifyImport first decides text or
 * binary by scanning every byte, then picks an ImportReader from the first two lines or the
 * leading magic bytes, and falls back on the file-name extension. ImportBytes lets the host
 * override the kind of a header-less numeric table, then RunReader dispatches to exactly one
 * reader, which fills fields of the YImportCurve and sets its kinds bit. The binary readers decode
 * little-endian fields through I32, I16 and F32, which refuse reads past the end, and they check
 * each stored count against the bytes left before allocating. A failed read clears the result but
 * keeps the chosen reader and the binary flag.
 */
#include "Sonbex/Curves/YImportCurve.h"

#include "Sonbex/Curves/CurveFiles.h"
#include "Sonbex/Curves/ImportText.h"
#include "YWave/YWaveFile.h"
#include "YWave/YWaveSample.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <limits>

namespace sonbex::curves {

namespace {

using import_text::JoinTokens;
using import_text::StartsWithNoCase;

// The two magic values mark the two MLSSA layouts when read as the leading little-endian int32.
// The frequency layout keeps kMlssaTrailer bytes after its records, and its int16 scale sits
// kMlssaScaleOffset bytes into them.
constexpr std::int32_t kMlssaTimeMagic = -21555;
constexpr std::int32_t kMlssaFrequencyMagic = -17186;
constexpr std::size_t kMlssaTrailer = 846;
constexpr std::size_t kMlssaScaleOffset = 235;
// Byte counts that follow the six-byte tag of the older formats: headers before the records, and
// the raw driver and design blocks that are copied as stored.
constexpr std::size_t kOlderMeasurementHeader = 1516;
constexpr std::size_t kOlderTimeWindowHeader = 1336;
constexpr std::size_t kOlderDriverBlock = 512;
constexpr std::size_t kOlderDesignBlock = 248;

// Little-endian fields at an offset; false past the end.
bool I32(std::string_view b, std::size_t off, std::int32_t& v) {
    // The test is written as size minus offset so a huge offset cannot overflow off + 4. An offset
    // equal to the size leaves zero bytes, so the read fails.
    if (off > b.size() || b.size() - off < 4) return false;
    std::uint32_t u = 0;
    // Bytes are assembled from the highest down so the first byte lands in the low bits. For
    // example, bytes 01 02 00 00 give 0x0201 = 513.
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(b[off + i]);
    v = static_cast<std::int32_t>(u);
    return true;
}
bool I16(std::string_view b, std::size_t off, std::int16_t& v) {
    if (off > b.size() || b.size() - off < 2) return false;
    // The 16-bit pattern is reinterpreted as two's complement, so bytes FF FF give -1.
    v = static_cast<std::int16_t>(static_cast<unsigned char>(b[off]) |
                                  (static_cast<unsigned char>(b[off + 1]) << 8));
    return true;
}
bool F32(std::string_view b, std::size_t off, double& v) {
    std::int32_t i = 0;
    if (!I32(b, off, i)) return false;
    float f = 0;
    // The four bytes are reinterpreted as a float32, not converted from the integer's value. A NaN
    // or infinity passes through, and callers test isfinite.
    std::memcpy(&f, &i, 4);
    v = f;
    return true;
}

YDoubleVec Vec(std::size_t n) {
    YDoubleVec v;
    v.Resize(static_cast<int>(n));
    return v;
}

// Only the extension of the file-name part is used, so a dot in a folder never counts. "curve.frd"
// gives "FRD", and a name without a dot gives an empty string.
std::string UpperExtension(const std::filesystem::path& path) {
    std::string ext = path.filename().extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext;
}

// Tab, LF, CR, 0x1A and 0x20 through 0xFE count as text. Any other byte, including NUL and 0xFF,
// makes the whole file binary.
bool IsTextByte(unsigned char c) {
    return c == 9 || c == 10 || c == 13 || c == 0x1A || (c >= 0x20 && c <= 0xFE);
}

bool AnyPrefix(std::string_view line, std::initializer_list<std::string_view> prefixes) {
    for (std::string_view p : prefixes)
        if (StartsWithNoCase(line, p)) return true;
    return false;
}

// header is the count of lines the text reader skips before its data starts.
ImportClass Text(ImportReader r, int header = 0) {
    ImportClass c;
    c.reader = r;
    c.headerLines = header;
    return c;
}

// Checks run in order and the first match wins: signatures in the first line, then signatures in
// the second line, then the extension. So a .FRD file whose first line starts "Hz Ohm" is read as
// impedance text with one header line.
ImportClass ClassifyText(std::string_view bytes, const std::filesystem::path& path) {
    const auto all = import_text::SplitLines(bytes);
    // Fewer than three lines never classifies as text, even with a known extension, and yields
    // reader None.
    if (all.size() < 3) return {};
    const std::string l1 = JoinTokens(all[0]), l2 = JoinTokens(all[1]);
    const std::string ext = UpperExtension(path);
    using R = ImportReader;
    if (StartsWithNoCase(l1, "Son-BEX:Compensation File")) return Text(R::Compensation, 4);
    if (StartsWithNoCase(l1, "Mic correction data: Ref Sensitivity")) return Text(R::MicCorrection, 1);
    if (StartsWithNoCase(l1, "MDF (Microphone Data Format) File")) return Text(R::Mdf, 9);
    if (StartsWithNoCase(l1, "Hz dBV deg") || StartsWithNoCase(l1, "Hz V deg")) {
        ImportClass c = Text(R::VoltTable, 1);
        // Both headers share one reader; the flag tells it that the second column holds volts
        // rather than dBV.
        c.voltMagnitude = StartsWithNoCase(l1, "Hz V deg");
        return c;
    }
    if (AnyPrefix(l1, {"Freq dB Phase", "Freq dB deg", "Freq dB", "Hz dB Phase", "Hz dB deg", "Hz dB"}))
        return Text(R::FrequencyText, 1);
    if (AnyPrefix(l1,
                  {"Acoustic on Axis Free Air Response", "Transfer Function Bode Plot - dB volts/volts",
                   "Transfer Function Magnitude - dB volts/volts", "Transfer Function Mag - dB volts/volts",
                   "Loudspeaker Raw Response Data for the Automatic Loadspeaker Equalizer Program"}))
        return Text(R::FrequencyText, 2);
    if (AnyPrefix(l1, {"Freq Ohm deg", "Freq Ohms deg", "Freq Ohm Phase", "Freq Ohms Phase", "Freq Ohm",
                       "Hz Ohm deg", "Hz Ohms deg", "Hz Ohm Phase", "Hz Ohms Phase", "Hz Ohm"}))
        return Text(R::ImpedanceText, 1);
    if (AnyPrefix(l1, {"Impedance: ohm, phase", "Impedance Bode Plot - ohms (eq)",
                       "Impedance Bode Plot - ohms (equalized)"}))
        return Text(R::ImpedanceText, 2);
    if (StartsWithNoCase(l1, "Time[ms] Level[V]")) return Text(R::ImpulseText, 1);
    if (StartsWithNoCase(l1, "Time[ms] Level[Pa]")) {
        ImportClass c = Text(R::ImpulseText, 1);
        c.pascal = true;
        return c;
    }
    if (StartsWithNoCase(l1, "Sonbex 3 Polar-Plot File v1.0")) return Text(R::PolarText);
    if (AnyPrefix(l1, {"* LEAP", "* LMS", "* Son-BEX"})) return Text(R::MarkedTable);
    // Second-line signatures are tried only after every first-line test has failed. These tables
    // skip both lines.
    if (AnyPrefix(l2, {"Freq dB", "Hz dB"})) return Text(R::FrequencyText, 2);
    if (AnyPrefix(l2, {"Freq Ohm", "Hz Ohm"})) return Text(R::ImpedanceText, 2);
    // A wave file whose bytes all fall in the text range still reaches the wave reader through its
    // extension.
    if (ext == "WAV") return Text(R::Wave);
    if (ext == "GDT") return Text(R::MarkedTable);
    if (ext == "IDF") return Text(R::Idf, 7);
    if (ext == "XOP") return Text(R::Xop, 1);
    if (ext == "TDS" || ext == "TX2") return Text(R::Tds, 5);
    if (ext == "FRD" || ext == "FR") return Text(R::FrequencyText, 0);
    if (ext == "ZMA") return Text(R::ImpedanceText, 0);
    // Generic tables become impedance or frequency by what LooksLikeImpedance finds in the lines.
    // Because headerLines is 0, ImportBytes may still override this choice from the host.
    if (ext == "TXT" || ext == "DAT" || ext == "CSV")
        return Text(import_text::LooksLikeImpedance(all) ? R::ImpedanceText : R::FrequencyText, 0);
    // Reader None tells the caller that no filter matched.
    return {};
}

// Tests run in this order: magic numbers at offset 0, then ASCII tags in the first 16 bytes, then
// the extension. Unrecognised binary data becomes RawPairs unless the file is named .WAV.
ImportClass ClassifyBinary(std::string_view bytes, const std::filesystem::path& path) {
    ImportClass c;
    c.binary = true;
    std::int32_t magic = 0;
    using R = ImportReader;
    if (I32(bytes, 0, magic)) {
        // The comma expression sets the reader and then returns the copy, which keeps binary =
        // true.
        if (magic == kMlssaTimeMagic) return c.reader = R::MlssaTime, c;
        if (magic == kMlssaFrequencyMagic) return c.reader = R::MlssaFrequency, c;
    }
    // substr clamps to the size, so a file shorter than 16 bytes is compared as it is.
    const std::string_view head = bytes.substr(0, 16);
    auto is = [head](std::initializer_list<std::string_view> ms) {
        for (std::string_view m : ms)
            if (head.starts_with(m)) return true;
        return false;
    };
    if (is({"@MS100", "@MS101", "@MS102"})) return c.reader = R::OlderMeasurement, c;
    if (is({"@TW100", "@TW101"})) return c.reader = R::OlderTimeWindow, c;
    if (is({"@SP100"})) return c.reader = R::OlderDriver, c;
    if (is({"@SD100"})) return c.reader = R::OlderDesign, c;
    if (is({kSxfMagic, kSxfMagicOld})) return c.reader = R::NativeFrequency, c;
    if (is({kSxzMagic, kSxzMagicOld})) return c.reader = R::NativeImpedance, c;
    if (is({kSxpMagic, kSxpMagicOld})) return c.reader = R::NativeImpulse, c;
    c.reader = UpperExtension(path) == "WAV" ? R::Wave : R::RawPairs;
    return c;
}

// Reads 8-byte records of float32 dB followed by float32 Hz. Trailing bytes short of a full record
// are ignored, so 20 bytes give n = 2.
bool ReadRawPairs(std::string_view b, YImportCurve& out) {
    const std::size_t n = b.size() / 8;
    if (n < 2) return false;
    out.frequency = Vec(n);
    out.magnitude = Vec(n);
    out.phase = Vec(n);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double db = 0, f = 0;
        F32(b, i * 8, db);
        F32(b, i * 8 + 4, f);
        // A non-positive, NaN or infinite value rejects the whole file rather than skipping the
        // point.
        if (!(f > 0.0) || !std::isfinite(f) || !std::isfinite(db)) return false;
        // A falling frequency rejects the file. An equal one keeps the first record and drops the
        // later one, so 100, 100, 200 Hz gives k = 2.
        if (k > 0 && f < out.frequency[static_cast<int>(k - 1)]) return false;
        if (k > 0 && f == out.frequency[static_cast<int>(k - 1)]) continue;  // a repeated point
        out.frequency[static_cast<int>(k)] = f;
        out.magnitude[static_cast<int>(k)] = db;
        ++k;
    }
    // This test also fails when duplicates collapse the curve to a single point.
    if (k < 2) return false;
    out.frequency.Resize(static_cast<int>(k));
    out.magnitude.Resize(static_cast<int>(k));
    out.phase.Resize(static_cast<int>(k));
    // The format carries no phase. The phase vector is still sized to the axis, but hasPhase marks
    // it as absent.
    out.hasPhase = false;
    out.kinds = import_kind::kFrequency;
    return true;
}

// Layout: float32 sample period in ms at offset 6, int32 count at 10, then count float32 samples
// from offset 14.
bool ReadMlssaTime(std::string_view b, YImportCurve& out) {
    double period = 0;
    std::int32_t n = 0;
    if (!F32(b, 6, period) || !I32(b, 10, n)) return false;
    if (!(period > 0.0) || !std::isfinite(period) || n < 2) return false;
    // The count is checked against the bytes left before allocating. b.size() >= 14 is already
    // known because the I32 read at offset 10 succeeded.
    if (static_cast<std::uint64_t>(n) > (b.size() - 14) / 4) return false;
    out.samples = Vec(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        double v = 0;
        F32(b, 14 + 4 * static_cast<std::size_t>(i), v);
        // Non-finite samples become zero rather than failing the import.
        out.samples[i] = std::isfinite(v) ? v : 0.0;
    }
    // The period is stored as a float32 of milliseconds: snap the rate (a
    // period of years rounds to no rate at all).
    out.sampleRate = SnapSampleRate(1000.0 / period);
    if (!IsUsableSampleRate(out.sampleRate)) return false;
    out.kinds = import_kind::kImpulse;
    return true;
}

// Layout: float32 frequency step in kHz at offset 4, int32 count at 8, count complex float32 pairs
// from 12, then the trailer holding the int16 scale.
bool ReadMlssaFrequency(std::string_view b, const std::filesystem::path& path, IImportHost* host,
                        YImportCurve& out) {
    double stepKHz = 0;
    std::int32_t n = 0;
    if (!F32(b, 4, stepKHz) || !I32(b, 8, n)) return false;
    if (!(stepKHz > 0.0) || !std::isfinite(stepKHz) || n < 3) return false;
    // The size test comes first so the subtraction that follows cannot wrap.
    if (b.size() < 12 + kMlssaTrailer || static_cast<std::uint64_t>(n) > (b.size() - 12 - kMlssaTrailer) / 8)
        return false;
    std::int16_t scale = 0;
    // The scale is read at 12 + 8n + kMlssaScaleOffset, inside the trailer that the previous check
    // guaranteed.
    if (!I16(b, 12 + 8 * static_cast<std::size_t>(n) + kMlssaScaleOffset, scale)) return false;
    // Without a host, the file is taken as a sound pressure curve.
    const bool spl = host ? host->IsMlssaSplCurve(path.filename().string()) : true;
    // Record 0 is skipped because bin k lies at k times the step, so bin 0 would sit at 0 Hz. With
    // n = 3 and a step of 0.05 kHz, the points are 50 and 100 Hz.
    const std::size_t points = static_cast<std::size_t>(n) - 1;
    YDoubleVec f = Vec(points), mag = Vec(points), ph = Vec(points);
    for (std::size_t k = 1; k <= points; ++k) {
        double re = 0, im = 0;
        F32(b, 12 + 8 * k, re);
        F32(b, 12 + 8 * k + 4, im);
        const std::complex<double> h(std::isfinite(re) ? re : 0.0, std::isfinite(im) ? im : 0.0);
        const int i = static_cast<int>(k - 1);
        f[i] = static_cast<double>(k) * stepKHz * 1000.0;
        // SPL is 20·log10|H| with |H| floored at 1e-38, so a zero bin gives -760 dB rather than
        // -inf. Impedance is |H| times the stored int16 scale.
        mag[i] = spl ? 20.0 * std::log10(std::max(std::abs(h), 1e-38)) : scale * std::abs(h);
        // The phase is kept in radians as std::arg returns it, in the range -π to π.
        ph[i] = std::arg(h);
    }
    out.frequency = std::move(f);
    if (spl) {
        out.magnitude = std::move(mag);
        out.phase = std::move(ph);
        out.kinds = import_kind::kFrequency;
    } else {
        out.impedance = std::move(mag);
        out.impedancePhase = std::move(ph);
        out.kinds = import_kind::kImpedance;
    }
    return true;
}

// After the six-byte tag, flags, type and point count sit at 520, 524 and 548, and records start
// at 6 + 1516. Each record holds float32 frequency, level and phase, then an optional minimum
// phase and harmonic levels.
bool ReadOlderMeasurement(std::string_view b, YImportCurve& out) {
    const bool v100 = b.starts_with("@MS100"), v102 = b.starts_with("@MS102");
    std::int32_t flags = 0, type = 0, n = 0;
    if (!I32(b, 6 + 520, flags) || !I32(b, 6 + 524, type) || !I32(b, 6 + 548, n)) return false;
    const std::size_t start = 6 + kOlderMeasurementHeader;
    if (b.size() < start || n < 2) return false;
    const bool impedance = type == 1;
    const bool withMin = (flags & (1 << 15)) != 0, withThd = (flags & (1 << 6)) != 0;
    // @MS102 with the THD flag stores 9 harmonic columns. @MS101 with the flag, or any @MS100
    // file, stores 2. All other cases store none.
    const int harmonics = (withThd || v100) ? (v102 ? 9 : 2) : 0;
    // Impedance records are 20 bytes in @MS100 and 12 otherwise. Frequency records are 12 bytes,
    // plus 4 for minimum phase, plus 4 per harmonic; @MS102 with both flags gives 12 + 4 + 36 =
    // 52.
    const std::size_t record = impedance ? (v100 ? 20 : 12) : 12 + (withMin ? 4 : 0) + 4 * harmonics;
    if (static_cast<std::uint64_t>(n) > (b.size() - start) / record) return false;
    const std::size_t count = static_cast<std::size_t>(n);
    YDoubleVec f = Vec(count), m = Vec(count), ph = Vec(count), mp = Vec(count), thd = Vec(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t p = start + i * record;
        double fv = 0, mv = 0, pv = 0;
        F32(b, p, fv);
        F32(b, p + 4, mv);
        F32(b, p + 8, pv);
        const int k = static_cast<int>(i);
        f[k] = fv;
        m[k] = mv;
        ph[k] = pv;
        if (impedance) continue;
        std::size_t q = p + 12;
        if (withMin) {
            double v = 0;
            F32(b, q, v);
            mp[k] = v;
            q += 4;
        }
        double sum = 0;
        for (int h = 0; h < harmonics; ++h) {
            double level = 0;
            F32(b, q + 4 * static_cast<std::size_t>(h), level);
            const double a = std::pow(10.0, level / 20.0);
            sum += a * a;
        }
        const double mm = std::pow(10.0, mv / 20.0);
        // THD in percent is the root of the harmonic power over harmonics plus fundamental, each
        // level converted from dB. A 0 dB fundamental with one harmonic at -20 dB gives
        // sqrt(0.01/1.01) ≈ 9.95 %.
        thd[k] = sum + mm * mm > 0.0 ? 100.0 * std::sqrt(sum / (sum + mm * mm)) : 0.0;
    }
    // The axis is validated after reading: it must be positive, finite and strictly rising, or the
    // whole file fails.
    for (int k = 0; k < f.Size(); ++k)
        if (!(f[k] > 0.0) || !std::isfinite(f[k]) || (k > 0 && !(f[k] > f[k - 1]))) return false;
    out.frequency = std::move(f);
    if (impedance) {
        out.impedance = std::move(m);
        out.impedancePhase = std::move(ph);
        out.kinds = import_kind::kImpedance;
        return true;
    }
    out.magnitude = std::move(m);
    out.phase = std::move(ph);
    // An @MS100 file without the THD flag has its harmonic columns stepped over by the record
    // size, but its computed THD is not kept.
    if (withMin) out.minPhase = std::move(mp), out.hasMinPhase = true;
    if (withThd) out.thd = std::move(thd), out.hasThd = true;
    out.kinds = import_kind::kFrequency;
    return true;
}

// The count is at 6 + 572 and an integer sample rate at 6 + 904; float32 samples start at 6 +
// 1336.
bool ReadOlderTimeWindow(std::string_view b, YImportCurve& out) {
    std::int32_t n = 0, rate = 0;
    if (!I32(b, 6 + 572, n) || !I32(b, 6 + 904, rate)) return false;
    const std::size_t start = 6 + kOlderTimeWindowHeader;
    // The rate is stored as an integer and used as it is, without SnapSampleRate.
    if (b.size() < start || n < 2 || !IsUsableSampleRate(rate)) return false;
    if (static_cast<std::uint64_t>(n) > (b.size() - start) / 4) return false;
    out.samples = Vec(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        double v = 0;
        F32(b, start + 4 * static_cast<std::size_t>(i), v);
        out.samples[i] = std::isfinite(v) ? v : 0.0;
    }
    out.sampleRate = rate;
    out.kinds = import_kind::kImpulse;
    return true;
}

// Copies the fixed blocks after the tag byte for byte; a design file holds the driver block
// followed by the design block. No field inside them is interpreted here.
bool ReadOlderDriver(std::string_view b, bool design, YImportCurve& out) {
    if (b.size() < 6 + kOlderDriverBlock) return false;
    out.olderDriverBlock.assign(b.substr(6, kOlderDriverBlock));
    if (design) {
        // A failed design read leaves olderDriverBlock filled, but ImportBytes clears the whole
        // result on failure.
        if (b.size() < 6 + kOlderDriverBlock + kOlderDesignBlock) return false;
        out.olderDesignBlock.assign(b.substr(6 + kOlderDriverBlock, kOlderDesignBlock));
    }
    out.kinds = design ? import_kind::kBoxDesign : import_kind::kDriver;
    return true;
}

// Marks the result as native, so the As converters keep the stored title, date and settings
// instead of the caller's title.
void TakeHeader(const DataSetHeader& h, YImportCurve& out) {
    out.native = true;
    out.title = h.title;
    out.acquired = h.acquired;
    out.settings = h.settings;
}

// Exactly one data set must decode. Each stored curve is copied by its kind, and kinds not listed
// are ignored.
bool ReadNativeFrequency(std::string_view b, YImportCurve& out) {
    std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
    if (DecodeSxf(b, sets) != DecodeStatus::Ok || sets.size() != 1) return false;
    const YFreqGraphCurve& s = *sets.front();
    if (s.Frequency().Size() < 2) return false;
    out.frequency = s.Frequency();
    for (const auto& c : s.Stored()) {
        switch (c->kind) {
            case CurveKind::Magnitude:
                out.magnitude = c->values;
                break;
            case CurveKind::Phase:
                out.phase = c->values;
                break;
            case CurveKind::MinPhase:
                out.minPhase = c->values, out.hasMinPhase = true;
                break;
            case CurveKind::GroupDelay:
                out.groupDelay = c->values, out.hasGroupDelay = true;
                break;
            case CurveKind::MinGroupDelay:
                out.minGroupDelay = c->values, out.hasMinGroupDelay = true;
                break;
            case CurveKind::Thd:
                out.thd = c->values, out.hasThd = true;
                break;
            case CurveKind::ThdN:
                out.thdN = c->values, out.hasThdN = true;
                break;
            case CurveKind::H2:
                out.h2 = c->values, out.hasH2 = true;
                break;
            case CurveKind::H3:
                out.h3 = c->values, out.hasH3 = true;
                break;
            case CurveKind::H4:
                out.h4 = c->values, out.hasH4 = true;
                break;
            case CurveKind::H5:
                out.h5 = c->values, out.hasH5 = true;
                break;
            default:
                break;
        }
    }
    // hasPhase follows whether a Phase curve was stored. When it was not, phase is sized to the
    // axis so its length still matches frequency.
    out.hasPhase = !out.phase.Empty();
    if (!out.hasPhase) out.phase = Vec(static_cast<std::size_t>(out.frequency.Size()));
    TakeHeader(s.Header(), out);
    out.kinds = import_kind::kFrequency;
    return true;
}

// Requires a phase curve and at least two points. Loaded curves are copied only when the set has
// them, and the Thiele-Small record is copied as stored.
bool ReadNativeImpedance(std::string_view b, YImportCurve& out) {
    ImpedanceSet set;
    if (DecodeSxz(b, set) != DecodeStatus::Ok || set.phase.Empty() || set.frequency.Size() < 2) return false;
    out.frequency = set.frequency;
    out.impedance = set.magnitude;
    out.impedancePhase = set.phase;
    if (set.hasLoaded) {
        out.loadedImpedance = set.loadedMagnitude;
        out.loadedImpedancePhase = set.loadedPhase;
        out.hasLoadedImpedance = out.hasLoadedImpedancePhase = true;
    }
    out.tsRecord = set.thieleSmall;
    TakeHeader(set.header, out);
    out.kinds = import_kind::kImpedance;
    return true;
}

// The rate comes from the stored settings block and must pass IsUsableSampleRate.
bool ReadNativeImpulse(std::string_view b, YImportCurve& out) {
    ImpulseRecord rec;
    if (DecodeSxp(b, rec) != DecodeStatus::Ok || rec.samples.Size() < 2) return false;
    out.samples = rec.samples;
    out.sampleRate = rec.header.settings.SampleRate();
    if (!IsUsableSampleRate(out.sampleRate)) return false;
    TakeHeader(rec.header, out);
    out.kinds = import_kind::kImpulse;
    return true;
}

// Parses the RIFF header through a read-only memory stream, then decodes samples directly from the
// bytes at the data offset.
bool ReadWave(std::string_view b, YImportCurve& out) {
    if (b.empty()) return false;
    // fmemopen takes a non-const pointer, but the stream is opened with mode "rb", read-only.
    std::FILE* f = fmemopen(const_cast<char*>(b.data()), b.size(), "rb");
    if (!f) return false;
    YWaveFileInfo info;
    const bool ok = YParseWaveHeader(f, info);
    std::fclose(f);
    if (!ok) return false;
    const YWaveFormat& fmt = info.format;
    const YSampleKind kind = fmt.Kind();
    const int bits = fmt.bitsPerSample;
    if (!YIsReadableSample(kind, bits) || fmt.channels == 0 || !IsUsableSampleRate(fmt.sampleRate))
        return false;
    // Frames must be packed, with blockAlign equal to channels times bytes per sample, because the
    // sample loop walks the data by that stride.
    if (fmt.blockAlign != fmt.channels * YBytesPerSample(bits)) return false;
    if (info.dataOffset > b.size()) return false;
    // A data chunk claiming more than the file holds is cut to the bytes present, then to whole
    // frames, then to kMaxWaveSeconds. At 48 kHz that cap is 14,400,000 frames.
    const std::uint64_t present = std::min<std::uint64_t>(info.dataBytes, b.size() - info.dataOffset);
    std::uint64_t frames = present / fmt.blockAlign;
    frames = std::min<std::uint64_t>(
        frames, static_cast<std::uint64_t>(std::llround(fmt.sampleRate * kMaxWaveSeconds)));
    // The upper bound keeps the frame count within the int that Vec and the sample index take.
    if (frames < 2 || frames > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out.samples = Vec(static_cast<std::size_t>(frames));
    const auto* p = reinterpret_cast<const std::uint8_t*>(b.data() + info.dataOffset);
    for (std::uint64_t i = 0; i < frames; ++i) {
        double sum = 0;
        for (int c = 0; c < fmt.channels; ++c) {
            double v = 0;
            p = YSampleToReal(p, kind, bits, v);
            sum += v;
        }
        // Channels are averaged into one signal, so left 0.5 and right -0.1 give 0.2.
        out.samples[static_cast<int>(i)] = fmt.channels > 1 ? sum / fmt.channels : sum;
    }
    out.sampleRate = fmt.sampleRate;
    out.kinds = import_kind::kImpulse;
    return true;
}

}  // namespace

std::string NoImportFilterMessage(bool binary) {
    return std::string("Found no matching import filter for this ") + (binary ? "binary" : "ascii") +
           " file ! ";
}

// The range is inclusive at both ends. NaN fails both comparisons, so it is rejected.
bool IsUsableSampleRate(double rate) { return rate >= 1.0 && rate <= kMaxSampleRate; }

// The first standard rate within s × 1e-5 wins. For example, 44100.3 is 6.8 ppm from 44100 and
// snaps to it, while 44101 is 22.7 ppm away and stays 44101.
double SnapSampleRate(double rate) {
    static constexpr double kStandard[] = {8000,  11025, 16000,  22050,  24000,  32000,  44100,  48000, 64000,
                                           88200, 96000, 176400, 192000, 352800, 384000, 705600, 768000};
    for (double s : kStandard)
        if (std::abs(rate - s) <= s * 1e-5) return s;
    return std::round(rate * 100.0) / 100.0;
}

ImportClass ClassifyImport(std::string_view bytes, const std::filesystem::path& path) {
    // An empty file counts as text. A single byte outside the text set anywhere makes the file
    // binary, so a text file is scanned to its end.
    bool text = true;
    for (char ch : bytes)
        if (!IsTextByte(static_cast<unsigned char>(ch))) {
            text = false;
            break;
        }
    return text ? ClassifyText(bytes, path) : ClassifyBinary(bytes, path);
}

// Resets every field to its default by assigning a fresh object.
void YImportCurve::Clear() { *this = YImportCurve(); }

// The size is checked before reading, so a file over kMaxImportBytes is never loaded. A file_size
// error fails the import.
bool YImportCurve::Import(const std::filesystem::path& path, IImportHost* host) {
    Clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::string bytes;
    if (ec || size > kMaxImportBytes || !ReadWholeFile(path, bytes)) return false;
    return ImportBytes(bytes, path, host);
}

bool YImportCurve::ImportBytes(std::string_view bytes, const std::filesystem::path& path, IImportHost* host) {
    // Clears again because ImportBytes is also called directly, not only through Import.
    Clear();
    ImportClass c = ClassifyImport(bytes, path);
    const int preferred = host ? host->PreferredTableKind() : 0;
    // Only header-less numeric tables can be overridden. A table found by a signature line keeps
    // its reader and header count.
    const bool table = (c.reader == ImportReader::FrequencyText || c.reader == ImportReader::ImpedanceText) &&
                       c.headerLines == 0;
    if (table && preferred == import_kind::kImpedance) c.reader = ImportReader::ImpedanceText;
    if (table && preferred == import_kind::kFrequency) c.reader = ImportReader::FrequencyText;
    binary = c.binary;
    reader = c.reader;
    if (c.reader == ImportReader::None) return false;
    // Text readers face the tighter kMaxTextImportBytes bound. A wave file classified as text
    // through its extension is exempt.
    if (!c.binary && c.reader != ImportReader::Wave && bytes.size() > kMaxTextImportBytes) return false;
    const bool ok = RunReader(c, bytes, path, host);
    // On failure everything is cleared, but the classification is restored so the caller can still
    // report which reader ran and whether the file was binary.
    if (!ok) {
        const bool wasBinary = binary;
        const ImportReader r = reader;
        Clear();
        binary = wasBinary;
        reader = r;
    }
    return ok;
}

bool YImportCurve::RunReader(const ImportClass& c, std::string_view bytes, const std::filesystem::path& path,
                             IImportHost* host) {
    using R = ImportReader;
    // Binary and wave readers get the raw bytes, and the polar reader gets the lines plus the
    // total size. Every other text reader goes through ReadText, which uses the header count and
    // flags from the class.
    switch (c.reader) {
        case R::RawPairs:
            return ReadRawPairs(bytes, *this);
        case R::MlssaTime:
            return ReadMlssaTime(bytes, *this);
        case R::MlssaFrequency:
            return ReadMlssaFrequency(bytes, path, host, *this);
        case R::OlderMeasurement:
            return ReadOlderMeasurement(bytes, *this);
        case R::OlderTimeWindow:
            return ReadOlderTimeWindow(bytes, *this);
        case R::OlderDriver:
            return ReadOlderDriver(bytes, false, *this);
        case R::OlderDesign:
            return ReadOlderDriver(bytes, true, *this);
        case R::NativeFrequency:
            return ReadNativeFrequency(bytes, *this);
        case R::NativeImpedance:
            return ReadNativeImpedance(bytes, *this);
        case R::NativeImpulse:
            return ReadNativeImpulse(bytes, *this);
        case R::Wave:
            return ReadWave(bytes, *this);
        case R::PolarText:
            return import_text::ReadPolarText(import_text::SplitLines(bytes), bytes.size(), *this);
        case R::None:
            return false;
        default:
            return import_text::ReadText(c, import_text::SplitLines(bytes), *this);
    }
}

// Returns pointers into this object, so the CurveInput is valid only while this YImportCurve lives
// unchanged. phase is null when the file gave none, and absent optional curves keep CurveInput's
// defaults.
CurveInput YImportCurve::FrequencyInput() const {
    CurveInput in;
    in.frequency = &frequency;
    in.magnitude = &magnitude;
    in.phase = hasPhase ? &phase : nullptr;
    if (hasMinPhase) in.minPhase = &minPhase;
    if (hasGroupDelay) in.groupDelay = &groupDelay;
    if (hasMinGroupDelay) in.minGroupDelay = &minGroupDelay;
    if (hasThd) in.thd = &thd;
    if (hasThdN) in.thdN = &thdN;
    if (hasH2) in.h2 = &h2;
    if (hasH3) in.h3 = &h3;
    if (hasH4) in.h4 = &h4;
    if (hasH5) in.h5 = &h5;
    return in;
}

// A native import keeps its stored title, and otherwise t becomes the title; t is used as the path
// in both cases. Without both loaded curves, the loaded vectors hold one element and hasLoaded
// stays false.
ImpedanceSet YImportCurve::ImpedanceAsSet(std::string_view t) const {
    ImpedanceSet s;
    s.header.SetTitle(native ? std::string_view(title) : t);
    s.header.SetPath(t);
    if (native) s.header.acquired = acquired, s.header.settings = settings, s.thieleSmall = tsRecord;
    s.frequency = frequency;
    s.magnitude = impedance;
    s.phase = impedancePhase;
    if (hasLoadedImpedance && hasLoadedImpedancePhase) {
        s.loadedMagnitude = loadedImpedance;
        s.loadedPhase = loadedImpedancePhase;
        s.hasLoaded = true;
    } else {
        s.loadedMagnitude = Vec(1);
        s.loadedPhase = Vec(1);
    }
    return s;
}

// The sample rate is set after any native settings are copied, so the header always carries the
// rate the reader found.
ImpulseRecord YImportCurve::ImpulseAsRecord(std::string_view t) const {
    ImpulseRecord r;
    r.header.SetTitle(native ? std::string_view(title) : t);
    r.header.SetPath(t);
    if (native) r.header.acquired = acquired, r.header.settings = settings;
    r.header.settings.SetSampleRate(sampleRate);
    r.samples = samples;
    return r;
}

// The reference angle is the index of the first angle exactly equal to 0.0. If there is none, it
// keeps PolarSet's default.
PolarSet YImportCurve::PolarAsSet(std::string_view t) const {
    PolarSet p;
    p.header.SetTitle(t);
    p.header.SetPath(t);
    p.angles = angles;
    p.frequency = frequency;
    p.magnitude = polarMagnitude;
    p.phase = polarPhase;
    for (int i = 0; i < angles.Size(); ++i)
        if (angles[i] == 0.0) {
            p.referenceAngle = i;
            break;
        }
    return p;
}

}  // namespace sonbex::curves
