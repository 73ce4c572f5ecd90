// The native curve files against the fixtures of
// tests/data/Curves/make_curve_fixtures.py: the writers byte for byte, the
// readers field by field.

#include "Sonbex/Curves/CurveBytes.h"
#include "Sonbex/Curves/CurveFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace sonbex::curves {
namespace {

// Reads a whole fixture as raw bytes from the folder that the SONBEX_TEST_DATA macro names. A file
// that cannot be opened gives an empty string, so the byte comparisons fail and the test does not
// stop early.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(SONBEX_TEST_DATA) + "/Curves/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Copies a std::vector into a YDoubleVec one element at a time. The index is cast to int because
// YDoubleVec is sized and indexed with int here.
YDoubleVec Vec(const std::vector<double>& v) {
    YDoubleVec out(static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) out[static_cast<int>(i)] = v[i];
    return out;
}

// Values come back as float32.
void ExpectVec(const YDoubleVec& got, const std::vector<double>& want, const char* what) {
    // The sizes must match before the loop, or the indexing would run past the end of the shorter
    // vector. ASSERT ends only this helper, not the calling test.
    ASSERT_EQ(got.Size(), static_cast<int>(want.size())) << what;
    // Each wanted value is rounded through float first, so exact equality holds. For example, 0.3
    // is compared as 0.300000011920928955078125.
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[static_cast<int>(i)], static_cast<double>(static_cast<float>(want[i])))
            << what << "[" << i << "]";
}

// The settings block the script writes (marker 0x11 for current files).
SettingsBlock FixtureSettings(std::size_t size, int marker) {
    // Rebuilds, field by field, the same settings block that the script writes, so encoders can be
    // compared byte for byte and decoders can be compared with ==.
    SettingsBlock s;
    s.SetSampleRate(48000.0);
    s.SetBitsPerSample(24);
    s.SetStimulusId(3);
    s.SetAnalyzerFlags(8);
    s.SetMinPhaseAccuracy(1);
    s.SetDouble(2560, 0.004);
    // Bytes 2720 .. 2847 follow (i + marker) & 0xFF, so blocks with different markers differ
    // there. The version-2 test relies on this to tell kept bytes from zeroed ones.
    for (std::size_t i = 2720; i < 2848; ++i) s.bytes()[i] = static_cast<std::uint8_t>((i + marker) & 0xFF);
    // Every byte from 2848 up to size follows a second pattern, (i * 7 + marker) & 0xFF, so no
    // stretch of the block is left at zero by accident.
    for (std::size_t i = 2848; i < size; ++i)
        s.bytes()[i] = static_cast<std::uint8_t>((i * 7 + marker) & 0xFF);
    // Byte 100 carries the marker itself, which the version-2 test checks after conversion.
    s.bytes()[100] = static_cast<std::uint8_t>(marker);
    return s;
}

// The order is year, month, day, hour, minute, second; the polar export prints these values as
// "Mar 7 2024  02:05.09 pm".
const AcquireDate kDate{2024, 3, 7, 14, 5, 9};
// There are five points, each double the one before. Their count fixes the length of every curve
// and of every trailer block below.
const std::vector<double> kFreq{100.0, 200.0, 400.0, 800.0, 1600.0};
const std::vector<double> kWooferMag{80.0, 85.5, 86.25, 84.0, 79.125};
const std::vector<double> kWooferPhase{-0.5, -0.25, 0.0, 0.3, 0.6};
const std::vector<double> kWooferMinPhase{-0.4, -0.2, 0.05, 0.25, 0.5};
const std::vector<double> kWooferGd{0.001, 0.0005, 0.00025, 0.000125, 0.0000625};
const std::vector<double> kWooferMgd{0.0009, 0.0004, 0.0002, 0.0001, 0.00005};

// Builds a set holding magnitude, phase, minimum phase, group delay and minimum group delay, with
// a date, under the title "Woofer".
std::unique_ptr<YFreqGraphCurve> Woofer(const SettingsBlock& settings) {
    const YDoubleVec f = Vec(kFreq), m = Vec(kWooferMag), p = Vec(kWooferPhase), mp = Vec(kWooferMinPhase),
                     gd = Vec(kWooferGd), mgd = Vec(kWooferMgd);
    // CurveInput takes pointers by position: frequency, magnitude, phase, min phase, group delay,
    // min group delay, then the slots that Tweeter and SweepWithHarmonics use. A nullptr leaves
    // that kind out.
    CurveInput in{&f, &m, &p, &mp, &gd, &mgd};
    auto set = std::make_unique<YFreqGraphCurve>();
    // SetCurves must succeed, or the fixture comparison that follows would fail for a reason
    // unrelated to the encoder.
    EXPECT_TRUE(set->SetCurves("Woofer", &kDate, in, &settings, 0, true));
    return set;
}

// The second set has no date (nullptr), and it carries THD and H3 but leaves the two slots between
// them empty.
std::unique_ptr<YFreqGraphCurve> Tweeter(const SettingsBlock& settings) {
    const YDoubleVec f = Vec(kFreq), m = Vec({70, 71, 72, 73, 74}), p = Vec({0.1, 0.2, 0.3, 0.4, 0.5}),
                     mp = Vec({0.05, 0.1, 0.15, 0.2, 0.25}), gd = Vec({2e-4, 2e-4, 2e-4, 2e-4, 2e-4}),
                     mgd = Vec({1e-4, 1e-4, 1e-4, 1e-4, 1e-4}), thd = Vec({1.0, 0.5, 0.25, 0.125, 0.0625}),
                     h3 = Vec({0.1, 0.05, 0.025, 0.0125, 0.00625});
    // Slots eight and nine are nullptr, so this set has no ThdN (checked when it is read back) and
    // no H2.
    CurveInput in{&f, &m, &p, &mp, &gd, &mgd, &thd, nullptr, nullptr, &h3};
    auto set = std::make_unique<YFreqGraphCurve>();
    EXPECT_TRUE(set->SetCurves("Tweeter", nullptr, in, &settings, 0, true));
    return set;
}

TEST(CurveFiles, SxfWriterMatchesTheFixtureByteForByte) {
    // 0x11 is the marker the script uses for current-version files.
    const SettingsBlock s3 = FixtureSettings(kSettingsBlockSize, 0x11);
    auto a = Woofer(s3), b = Tweeter(s3);
    // EncodeSxf writes all the sets of one file in a single call, in the order given here.
    const YFreqGraphCurve* sets[] = {a.get(), b.get()};
    const auto bytes = EncodeSxf(sets);
    // An empty result means the encoder refused the sets, for example a set without an axis.
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(*bytes == Fixture("tiny_v3.sxf"));
}

TEST(CurveFiles, SxfReaderGivesTheFieldsBack) {
    std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
    DecodeInfo info;
    // The optional DecodeInfo reports whether the file was already in the current version.
    ASSERT_EQ(DecodeSxf(Fixture("tiny_v3.sxf"), sets, &info), DecodeStatus::Ok);
    EXPECT_TRUE(info.currentVersion);
    ASSERT_EQ(sets.size(), 2u);
    const YFreqGraphCurve& w = *sets[0];
    EXPECT_EQ(w.Title(), "Woofer");
    // The path read back equals the title, although Woofer gave only a title.
    EXPECT_EQ(w.Path(), "Woofer");
    EXPECT_EQ(w.Header().acquired, kDate);
    // The whole settings block must survive the round trip, including both byte patterns and the
    // marker.
    EXPECT_TRUE(w.Header().settings == FixtureSettings(kSettingsBlockSize, 0x11));
    // A set just read from disk counts as saved.
    EXPECT_TRUE(w.IsSaved());
    ExpectVec(w.Frequency(), kFreq, "frequency");
    ExpectVec(w.FindCurve(CurveKind::Magnitude, true)->values, kWooferMag, "magnitude");
    ExpectVec(w.FindCurve(CurveKind::Phase, true)->values, kWooferPhase, "phase");
    ExpectVec(w.FindCurve(CurveKind::MinPhase, true)->values, kWooferMinPhase, "min phase");
    ExpectVec(w.FindCurve(CurveKind::GroupDelay, true)->values, kWooferGd, "group delay");
    ExpectVec(w.FindCurve(CurveKind::MinGroupDelay, true)->values, kWooferMgd, "min group delay");
    // Derived again on reading.
    EXPECT_NEAR(w.FindCurve(CurveKind::ExcessPhase, true)->values[0], -0.1, 1e-6);
    EXPECT_NEAR(w.FindCurve(CurveKind::ExcessGroupDelay, true)->values[0], 0.0001, 1e-9);
    const YFreqGraphCurve& t = *sets[1];
    // A set written with a nullptr date reads back with an all-zero date.
    EXPECT_TRUE(t.Header().acquired.IsZero());
    EXPECT_TRUE(t.Has(CurveKind::Thd));
    EXPECT_TRUE(t.Has(CurveKind::H3));
    // ThdN is absent because its input slot was nullptr.
    EXPECT_FALSE(t.Has(CurveKind::ThdN));
    ExpectVec(t.FindCurve(CurveKind::H3, true)->values, {0.1, 0.05, 0.025, 0.0125, 0.00625}, "H3");
    // Read, then written again: the same bytes.
    const YFreqGraphCurve* again[] = {sets[0].get(), sets[1].get()};
    // Writing back what was read must reproduce the fixture exactly, so neither decoding nor the
    // derived kinds may change a single byte.
    EXPECT_TRUE(*EncodeSxf(again) == Fixture("tiny_v3.sxf"));
}

TEST(CurveFiles, SxfVersion2IsConvertedAndWrittenBackAsVersion3) {
    std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
    DecodeInfo info;
    // tiny_v2.sxf is an older file that the reader converts to the current layout while reading.
    ASSERT_EQ(DecodeSxf(Fixture("tiny_v2.sxf"), sets, &info), DecodeStatus::Ok);
    EXPECT_FALSE(info.currentVersion);
    ASSERT_EQ(sets.size(), 1u);
    const SettingsBlock& s = sets[0]->Header().settings;
    // Whatever the version-2 pattern bytes held, the conversion leaves fixed values at these
    // offsets, for example 8.0 at 2728 and 40.0 at both 2776 and 2784.
    EXPECT_EQ(s.Double(2728), 8.0);
    EXPECT_EQ(s.Double(2776), 40.0);
    EXPECT_EQ(s.Double(2784), 40.0);
    EXPECT_EQ(s.Double(2800), -10.0);
    EXPECT_EQ(s.Double(2808), 10.0);
    EXPECT_EQ(s.Double(2720), 0.0);
    EXPECT_EQ(s.bytes()[2769], 0);
    EXPECT_EQ(s.I32(2772), 0);
    EXPECT_EQ(s.bytes()[2832], (2832 + 0x22) & 0xFF);  // 2832 .. 2847 kept
    EXPECT_EQ(s.bytes()[2848], 0);                     // the 112 bytes after the record zero
    EXPECT_EQ(s.SampleRate(), 48000.0);
    // The version-2 fixture was written with marker 0x22, and that byte survives the conversion.
    EXPECT_EQ(s.bytes()[100], 0x22);
    const YFreqGraphCurve* one[] = {sets[0].get()};
    // Writing the converted set back gives the current-version layout, which must equal
    // tiny_v2_as_v3.sxf.
    EXPECT_TRUE(*EncodeSxf(one) == Fixture("tiny_v2_as_v3.sxf"));
}

// Reading a record that stores only magnitude and phase fills in the five derived kinds.
TEST(CurveFiles, SxfRecordWithMagnitudeAndPhaseGetsTheDerivedKinds) {
    std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
    ASSERT_EQ(DecodeSxf(Fixture("mag_phase_only.sxf"), sets), DecodeStatus::Ok);
    std::vector<CurveKind> kinds;
    // Stored() lists the kinds in storage order: each derived phase follows phase, and group delay
    // comes before its minimum and excess forms.
    for (const auto& c : sets.at(0)->Stored()) kinds.push_back(c->kind);
    EXPECT_EQ(kinds, (std::vector<CurveKind>{CurveKind::Magnitude, CurveKind::Phase, CurveKind::MinPhase,
                                             CurveKind::ExcessPhase, CurveKind::GroupDelay,
                                             CurveKind::MinGroupDelay, CurveKind::ExcessGroupDelay}));
}

// A default set has no frequency axis, so the encoder gives an empty result for the whole file.
TEST(CurveFiles, SxfSetWithoutAxisIsNotWritten) {
    YFreqGraphCurve empty;
    const YFreqGraphCurve* sets[] = {&empty};
    EXPECT_FALSE(EncodeSxf(sets));
}

// A log sweep's set: THD and H2 .. H5.
std::unique_ptr<YFreqGraphCurve> SweepWithHarmonics(const SettingsBlock& settings, bool withH4H5) {
    // Builds a set like one from a log sweep: magnitude with THD and H2 .. H3, and H4 and H5 only
    // when asked. It has no phase or delay curves.
    const YDoubleVec f = Vec(kFreq), m = Vec(kWooferMag), thd = Vec({5.0, 4.0, 3.0, 2.0, 1.0}),
                     h2 = Vec({4.0, 3.0, 2.0, 1.5, 0.8}), h3 = Vec({1.2, 1.1, 1.0, 0.9, 0.5}),
                     h4 = Vec({0.25, 0.2, 0.15, 0.1, 0.05}), h5 = Vec({0.125, 0.1, 0.075, 0.05, 0.025});
    CurveInput in{&f, &m, nullptr, nullptr, nullptr, nullptr, &thd, nullptr, &h2, &h3};
    // The comma operator sets both pointers in one statement, inside the if.
    if (withH4H5) in.h4 = &h4, in.h5 = &h5;
    auto set = std::make_unique<YFreqGraphCurve>();
    // This set passes 2 where the others pass 0.
    EXPECT_TRUE(set->SetCurves("Sweep", &kDate, in, &settings, 2, true));
    return set;
}

// H4 and H5 have no code in the record: they travel in a trailer after the
// records, so the records themselves are byte for byte what a set without
// them gives, and a reader of the records alone opens the file as before.
TEST(CurveFiles, SxfKeepsH4AndH5InATrailerAfterTheRecords) {
    const SettingsBlock s3 = FixtureSettings(kSettingsBlockSize, 0x11);
    auto woofer = Woofer(s3), with = SweepWithHarmonics(s3, true), without = SweepWithHarmonics(s3, false);
    const YFreqGraphCurve* both[] = {woofer.get(), with.get()};
    const YFreqGraphCurve* plain[] = {woofer.get(), without.get()};
    // The same two sets are encoded twice, with and without H4 and H5, so that the extra bytes can
    // be isolated.
    const std::string bytes = *EncodeSxf(both), records = *EncodeSxf(plain);
    ASSERT_GT(bytes.size(), records.size());
    EXPECT_TRUE(bytes.compare(0, records.size(), records) == 0) << "the records are unchanged";
    EXPECT_EQ(bytes.substr(records.size(), kSxfTrailerMagic.size()), kSxfTrailerMagic);
    // The woofer's part is an empty block list; the sweep's holds H4 and H5.
    EXPECT_EQ(bytes.size(),
              records.size() + kSxfTrailerMagic.size() + 4 + 4 + 2 * (4 + 4 + 4 * kFreq.size()));

    std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
    ASSERT_EQ(DecodeSxf(bytes, sets), DecodeStatus::Ok);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_FALSE(sets[0]->Has(CurveKind::H4));
    const YFreqGraphCurve& sweep = *sets[1];
    EXPECT_TRUE(sweep.IsSaved());
    ExpectVec(sweep.FindCurve(CurveKind::H4, true)->values, {0.25, 0.2, 0.15, 0.1, 0.05}, "H4");
    ExpectVec(sweep.FindCurve(CurveKind::H5, true)->values, {0.125, 0.1, 0.075, 0.05, 0.025}, "H5");
    std::vector<CurveKind> kinds, shown;
    for (const auto& c : sweep.Stored()) kinds.push_back(c->kind);
    for (const auto& c : sweep.Display()) shown.push_back(c->kind);
    // Kinds read from the trailer are added after everything the records held, H4 before H5.
    EXPECT_EQ(kinds.back(), CurveKind::H5);
    EXPECT_EQ(kinds[kinds.size() - 2], CurveKind::H4);
    // Display() shows the same kinds, in the same order, as Stored().
    EXPECT_EQ(shown, kinds);
    // The file keeps no colour index: a read set takes slot 0.
    EXPECT_EQ(sweep.FindCurve(CurveKind::H4, false)->colour, MultColorTable::Colour(CurveFamily::H4, 0));
    // Read, then written again: the same bytes; the records alone read as before.
    const YFreqGraphCurve* again[] = {sets[0].get(), sets[1].get()};
    EXPECT_TRUE(*EncodeSxf(again) == bytes);
    // Decoding into the same vector replaces its contents. Without the trailer, the sweep comes
    // back without H4.
    ASSERT_EQ(DecodeSxf(records, sets), DecodeStatus::Ok);
    EXPECT_FALSE(sets[1]->Has(CurveKind::H4));
}

TEST(CurveFiles, SxfWithABrokenTrailerOrAHarmonicInARecordIsCorrupt) {
    const SettingsBlock s3 = FixtureSettings(kSettingsBlockSize, 0x11);
    auto with = SweepWithHarmonics(s3, true), without = SweepWithHarmonics(s3, false);
    const YFreqGraphCurve* one[] = {with.get()};
    const YFreqGraphCurve* plain[] = {without.get()};
    const std::string good = *EncodeSxf(one), records = *EncodeSxf(plain);
    // With only one set, the bytes after the magic start with that set's block count.
    const std::size_t trailer = records.size() + kSxfTrailerMagic.size();  // the block count
    // These are the raw bytes of an int32 in host byte order, used to splice hand-made blocks into
    // the trailer.
    const auto i32 = [](std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // This slice is H4's whole block: its code, its length and five floats.
    const auto h4 = good.substr(trailer + 4, 4 + 4 + 4 * kFreq.size());
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 3)},
        {"more blocks than kinds", records + std::string(kSxfTrailerMagic) + i32(3) + h4 + h4 + h4},
        {"one kind twice", records + std::string(kSxfTrailerMagic) + i32(2) + h4 + h4},
        {"a record's kind", records + std::string(kSxfTrailerMagic) + i32(1) + i32(512) + h4.substr(4)},
        {"a length not the axis'",
         records + std::string(kSxfTrailerMagic) + i32(1) + i32(2048) + i32(2) + h4.substr(8, 8)},
    };
    // Each case damages exactly one rule, and the decoder must report Corrupt rather than give
    // back a partial set: a file cut in the middle of a float, three blocks when only H4 and H5
    // exist, a repeated code, a code that belongs in records, and a length of 2 against a
    // five-point axis.
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
        EXPECT_EQ(DecodeSxf(c.bytes, sets), DecodeStatus::Corrupt) << c.what;
    }
    // Other bytes after the records are no trailer and are left alone.
    std::vector<std::unique_ptr<YFreqGraphCurve>> sets;
    // Only bytes that begin with the trailer magic are parsed; any other tail is ignored and the
    // file opens normally.
    EXPECT_EQ(DecodeSxf(records + "tail", sets), DecodeStatus::Ok);

    // H4's code inside the record, in place of its first block's (Magnitude).
    std::string inRecord = records;
    // The offset walks through the magic, the title field, the date, the settings, the axis with
    // its 4-byte length and five floats, and two more 4-byte fields, and lands on the code of the
    // first curve block.
    const std::size_t firstCode = kSxfMagic.size() + 4 + kTitleFieldSize + kAcquireDateSize +
                                  kSettingsBlockSize + 4 + 4 * kFreq.size() + 4;
    std::int32_t code = 0;
    std::memcpy(&code, inRecord.data() + firstCode, 4);
    // This guards the offset arithmetic. If the layout moves, the test stops here instead of
    // patching an unrelated byte.
    ASSERT_EQ(code, 1) << "the first block is the magnitude";
    // 2048 is the code that H4 uses in the trailer; inside a record the reader must reject it.
    code = 2048;
    std::memcpy(inRecord.data() + firstCode, &code, 4);
    EXPECT_EQ(DecodeSxf(inRecord, sets), DecodeStatus::Corrupt);
}

// Builds an impedance set whose curves are exact in float32. The loaded curves are filled only
// when loaded is true.
ImpedanceSet FixtureImpedance(bool loaded, const SettingsBlock& settings) {
    ImpedanceSet z;
    z.header.acquired = kDate;
    z.header.settings = settings;
    z.header.title = "Driver A";
    z.header.path = "/data/driver_a.sxz";
    // Byte i holds i * 3, so byte 5 reads back as 15.
    for (std::size_t i = 0; i < z.thieleSmall.size(); ++i)
        z.thieleSmall[i] = static_cast<std::uint8_t>((i * 3) & 0xFF);
    z.frequency = Vec({10, 20, 40, 80});
    z.magnitude = Vec({6.5, 12.0, 30.0, 9.0});
    z.phase = Vec({0.1, 0.6, 0.0, -0.5});
    z.hasLoaded = loaded;
    if (loaded) {
        z.loadedMagnitude = Vec({6.4, 10.0, 25.0, 8.5});
        z.loadedPhase = Vec({0.05, 0.5, 0.1, -0.4});
    }
    return z;
}

TEST(CurveFiles, SxzWithAndWithoutLoadedCurve) {
    const SettingsBlock s3 = FixtureSettings(kSettingsBlockSize, 0x11);
    for (bool loaded : {true, false}) {
        const std::string name = loaded ? "imp_loaded.sxz" : "imp_free.sxz";
        // The encoder must reproduce the script's fixture exactly, once with the loaded pair and
        // once without.
        EXPECT_TRUE(EncodeSxz(FixtureImpedance(loaded, s3)) == Fixture(name)) << name;
        ImpedanceSet z;
        ASSERT_EQ(DecodeSxz(Fixture(name), z), DecodeStatus::Ok) << name;
        EXPECT_EQ(z.header.title, "Driver A");
        EXPECT_EQ(z.header.path, "/data/driver_a.sxz");
        EXPECT_EQ(z.header.acquired, kDate);
        EXPECT_TRUE(z.header.settings == s3);
        EXPECT_EQ(z.thieleSmall[5], 15);
        ExpectVec(z.magnitude, {6.5, 12.0, 30.0, 9.0}, "magnitude");
        ExpectVec(z.phase, {0.1, 0.6, 0.0, -0.5}, "phase");
        EXPECT_EQ(z.hasLoaded, loaded);
        if (loaded) {
            ExpectVec(z.loadedPhase, {0.05, 0.5, 0.1, -0.4}, "loaded phase");
        } else {
            EXPECT_EQ(z.loadedMagnitude.Size(), 1);  // one dummy element each
            EXPECT_EQ(z.loadedPhase.Size(), 1);
        }
    }
    // imp_v1.sxz is an older version. Reading it converts the settings, with 10.0 at 2808 as in
    // the version-2 .sxf conversion, and reports a loaded curve.
    ImpedanceSet v1;
    DecodeInfo info;
    ASSERT_EQ(DecodeSxz(Fixture("imp_v1.sxz"), v1, &info), DecodeStatus::Ok);
    EXPECT_FALSE(info.currentVersion);
    EXPECT_EQ(v1.header.settings.Double(2808), 10.0);
    EXPECT_TRUE(v1.hasLoaded);
}

TEST(CurveFiles, SxpImpulse) {
    ImpulseRecord r;
    r.header.acquired = kDate;
    r.header.settings = FixtureSettings(kSettingsBlockSize, 0x11);
    r.header.title = "Impulse";
    r.header.path = "/data/ir.sxp";
    // Every sample is a power of two or zero, so the float32 storage loses nothing.
    r.samples = Vec({0.0, 1.0, -0.5, 0.25, -0.125, 0.0625});
    EXPECT_TRUE(EncodeSxp(r) == Fixture("impulse.sxp"));
    ImpulseRecord back;
    ASSERT_EQ(DecodeSxp(Fixture("impulse.sxp"), back), DecodeStatus::Ok);
    EXPECT_EQ(back.header.title, "Impulse");
    EXPECT_EQ(back.header.path, "/data/ir.sxp");
    EXPECT_EQ(back.header.settings.SampleRate(), 48000.0);
    ExpectVec(back.samples, {0.0, 1.0, -0.5, 0.25, -0.125, 0.0625}, "samples");
}

// Three angles share one axis, with one magnitude row and one phase row per angle, indexed in the
// same order as angles.
PolarSet FixturePolar(bool emptySlots) {
    PolarSet p;
    p.header.acquired = kDate;
    p.header.settings = FixtureSettings(kSettingsBlockSize, 0x11);
    p.header.title = "Polar";
    p.header.path = "/data/p.spp";
    p.angles = Vec({-30, 0, 30});
    p.frequency = Vec({500, 1000, 2000});
    p.magnitude = {Vec({80, 81, 82}), Vec({84, 85, 86}), Vec({79, 80.5, 81.5})};
    p.phase = {Vec({0.1, 0.2, 0.3}), Vec({0, 0, 0}), Vec({-0.1, -0.2, -0.3})};
    // Unless emptySlots is set, the slot list has eight entries, with -1 in the unused positions.
    // An empty list must also read back empty.
    if (!emptySlots) p.frequencySlots = {1, 2, -1, -1, -1, -1, -1, 0};
    p.referenceAngle = 1;
    return p;
}

TEST(CurveFiles, SppPolar) {
    for (bool empty : {false, true}) {
        const std::string name = empty ? "polar_empty.spp" : "polar.spp";
        const PolarSet want = FixturePolar(empty);
        EXPECT_TRUE(EncodeSpp(want) == Fixture(name)) << name;
        PolarSet got;
        ASSERT_EQ(DecodeSpp(Fixture(name), got), DecodeStatus::Ok) << name;
        EXPECT_EQ(got.frequencySlots, want.frequencySlots) << name;
        EXPECT_EQ(got.referenceAngle, 1);
        ASSERT_EQ(got.magnitude.size(), 3u);
        ExpectVec(got.magnitude[2], {79, 80.5, 81.5}, "magnitude @ 30");
        ExpectVec(got.phase[0], {0.1, 0.2, 0.3}, "phase @ -30");
        ExpectVec(got.angles, {-30, 0, 30}, "angles");
    }
    // Up to two float64 values after the slots are accepted.
    std::string trailing = Fixture("polar.spp") + std::string(16, '\0');
    PolarSet got;
    EXPECT_EQ(DecodeSpp(trailing, got), DecodeStatus::Ok);
}

// All three slices use the same four frequencies, and slice k's levels run from base to base + 3.
CsdSet FixtureCsdF0() {
    CsdSet c;
    c.header.acquired = kDate;
    c.header.settings = FixtureSettings(kSettingsBlockSize, 0x11);
    c.header.title = "Waterfall";
    c.header.path = "/data/w.csd";
    for (double base : {90.0, 80.0, 70.0})
        c.slices.push_back({Vec({200, 400, 800, 1600}), Vec({base, base + 1, base + 2, base + 3})});
    c.parameter = 0.003;
    return c;
}

TEST(CurveFiles, CsdSharedAxisOwnAxesAndMissingLength) {
    const CsdSet f0 = FixtureCsdF0();
    // The flag is 0 when every slice has an identical frequency axis, and the file then stores
    // that axis only once.
    EXPECT_EQ(CsdLayoutFlag(f0), 0);
    EXPECT_TRUE(EncodeCsd(f0) == Fixture("csd_f0.csd"));

    CsdSet f1;
    f1.header = f0.header;
    f1.header.title = "Waterfall 2";
    f1.header.path = "/data/w2.csd";
    // The axes differ and the last slice is shorter, which forces flag 1 with one axis per slice.
    f1.slices = {{Vec({200, 400, 800}), Vec({90, 91, 92})},
                 {Vec({210, 420, 840}), Vec({80, 81, 82})},
                 {Vec({220, 440}), Vec({70, 71})}};
    f1.parameter = 0.005;
    EXPECT_EQ(CsdLayoutFlag(f1), 1);
    EXPECT_TRUE(EncodeCsd(f1) == Fixture("csd_f1.csd"));
    // Same lengths, other frequencies: still each slice its own axis.
    f1.slices[2] = {Vec({220, 440, 880}), Vec({70, 71, 72})};
    // Equal lengths are not enough; a difference in any frequency value keeps flag 1.
    EXPECT_EQ(CsdLayoutFlag(f1), 1);
    // Slices without points: each its own (empty) axis, read back as such.
    CsdSet empty;
    // Three slices with empty axes still use flag 1 and decode as three slices.
    empty.slices.resize(3);
    EXPECT_EQ(CsdLayoutFlag(empty), 1);
    CsdSet back;
    ASSERT_EQ(DecodeCsd(EncodeCsd(empty), back), DecodeStatus::Ok);
    EXPECT_EQ(back.slices.size(), 3u);

    CsdSet got;
    ASSERT_EQ(DecodeCsd(Fixture("csd_f0.csd"), got), DecodeStatus::Ok);
    ASSERT_EQ(got.slices.size(), 3u);
    // In the F=0 layout the single stored axis is handed back to every slice.
    ExpectVec(got.slices[2].frequency, {200, 400, 800, 1600}, "F=0 axis of slice 3");
    ExpectVec(got.slices[1].level, {80, 81, 82, 83}, "F=0 levels of slice 2");
    EXPECT_EQ(got.Parameter(), 0.003);

    ASSERT_EQ(DecodeCsd(Fixture("csd_f1.csd"), got), DecodeStatus::Ok);
    ExpectVec(got.slices[2].frequency, {220, 440}, "F=1 axis of slice 3");
    EXPECT_EQ(got.Parameter(), 0.005);

    ASSERT_EQ(DecodeCsd(Fixture("csd_noparam.csd"), got), DecodeStatus::Ok);
    // The file stores no parameter, so the optional stays empty and Parameter() falls back to the
    // settings' double at 2560, which FixtureSettings sets to 0.004.
    EXPECT_FALSE(got.parameter);
    EXPECT_EQ(got.Parameter(), 0.004);  // the time window of the settings
}

TEST(CurveFiles, SmgMultiGraph) {
    MultiGraphSet m;
    m.title = "Two-way box";
    m.entries = {{"/data/woofer.sxf", 0.0, 0, false},
                 {"/data/tweeter.sxf", -3.5, 1, false},
                 {"/data/driver_a.sxz", 0.0, 1, true}};
    // EncodeSmg gives an optional string; the text must equal multi.smg exactly.
    EXPECT_EQ(*EncodeSmg(m), Fixture("multi.smg"));
    MultiGraphSet got;
    ASSERT_EQ(DecodeSmg(Fixture("multi.smg"), got), SmgStatus::Ok);
    EXPECT_EQ(got.title, "Two-way box");
    EXPECT_EQ(got.entries, m.entries);

    struct Case {
        const char* name;
        std::string text;
        SmgStatus status;
    } cases[] = {
        {"header with extra text", "Sonbex Analyzer 3 Multi-Graph v1.5 beta\r\nT\r\n", SmgStatus::Ok},
        {"other header", "Sonbex Analyzer 3 Multi-Graph\r\nT\r\n", SmgStatus::NotMultiGraph},
        {"empty", "", SmgStatus::NotMultiGraph},
        {"ends after header", "Sonbex Analyzer 3 Multi-Graph v1\r\n", SmgStatus::UnexpectedEnd},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeSmg(c.text, got), c.status) << c.name;
    // Skipped lines; the title cut at its first control character.
    ASSERT_EQ(
        DecodeSmg("Sonbex Analyzer 3 Multi-Graph v1\nBox\tA\n\n; \"x\"\nno quotes\n\"one quote\n\"/a.sxf\"\n",
                  got),
        SmgStatus::Ok);
    EXPECT_EQ(got.title, "Box");
    ASSERT_EQ(got.entries.size(), 1u);
    EXPECT_EQ(got.entries[0].path, "/a.sxf");
    // A path with '"' cannot be stored.
    m.entries[0].path = "/data/12\" woofer.sxf";
    EXPECT_FALSE(EncodeSmg(m));
}

TEST(CurveFiles, TypeByExtension) {
    EXPECT_EQ(CurveFileTypeOf("/a/b.sxf"), CurveFileType::Sxf);
    // The extension is compared without regard to case.
    EXPECT_EQ(CurveFileTypeOf("/a/b.CsD"), CurveFileType::Csd);
    // Only the last path component's extension counts; the ".sxf" folder is ignored.
    EXPECT_EQ(CurveFileTypeOf("/a.sxf/b.txt"), std::nullopt);
}

}  // namespace
}  // namespace sonbex::curves
