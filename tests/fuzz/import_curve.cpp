// The importer on arbitrary bytes: the classifier, every text reader and
// every binary reader. The first byte chooses the file name (the extension
// steers the classification); what an import accepts must be a consistent
// curve: vectors as long as their axis, an ascending positive axis, a
// positive sample rate.

#include "Sonbex/Curves/YImportCurve.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace sonbex::curves;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckAxis(const YDoubleVec& f) {
    Check(f.Size() >= 2);
    for (int i = 0; i < f.Size(); ++i) Check(f[i] > 0.0 && (i == 0 || f[i] > f[i - 1]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* kNames[] = {"a.frd", "a.zma", "a.txt", "a.dat", "a.wav", "a.gdt", "a.idf",
                                   "a.xop", "a.tds", "a.tx2", "a.fr",  "a.bin", "a.mdf", "a"};
    if (size == 0) return 0;
    const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FixedImportHost host(data[0] & 0x80 ? import_kind::kImpedance : 0);
    YImportCurve r;
    if (!r.ImportBytes(bytes, name, &host)) return 0;
    if (r.kinds & import_kind::kFrequency) {
        CheckAxis(r.frequency);
        Check(r.magnitude.Size() == r.frequency.Size() && r.phase.Size() == r.frequency.Size());
        if (r.hasThd) Check(r.thd.Size() == r.frequency.Size());
        if (r.hasMinPhase) Check(r.minPhase.Size() == r.frequency.Size());
    }
    if (r.kinds & import_kind::kImpedance) {
        CheckAxis(r.frequency);
        Check(r.impedance.Size() == r.frequency.Size() && r.impedancePhase.Size() == r.frequency.Size());
    }
    if (r.kinds & import_kind::kImpulse) {
        Check(r.samples.Size() >= 2);
        Check(r.sampleRate > 0.0 && std::isfinite(r.sampleRate));
    }
    if (r.kinds & import_kind::kPolar) {
        CheckAxis(r.frequency);
        Check(r.angles.Size() >= 1 && static_cast<int>(r.polarMagnitude.size()) == r.angles.Size());
        for (const auto& m : r.polarMagnitude) Check(m.Size() == r.frequency.Size());
    }
    return 0;
}
