/*
 * Maps curve kinds to and from their stored codes, and to their colour family, display name and
 * stored unit. Each function is a stateless lookup over the fixed list of thirteen kinds. The name
 * table is indexed by KindIndex, the position of a kind's single bit, so its order must stay in
 * step with kAllCurveKinds.
 */
#include "Sonbex/Curves/CurveKind.h"

namespace sonbex::curves {

// A linear scan of the thirteen kinds, so 0, a combination such as 3 (Magnitude and Phase
// together) or any unused bit gives none.
std::optional<CurveKind> KindFromCode(std::int32_t code) {
    for (CurveKind k : kAllCurveKinds)
        if (KindCode(k) == code) return k;
    return std::nullopt;
}

CurveFamily FamilyOf(CurveKind kind) {
    if (kind == CurveKind::Magnitude) return CurveFamily::Magnitude;
    if (IsPhaseFamily(kind)) return CurveFamily::Phase;
    if (IsGroupDelayFamily(kind)) return CurveFamily::GroupDelay;
    switch (kind) {
        case CurveKind::Thd:
            return CurveFamily::Thd;
        case CurveKind::ThdN:
            return CurveFamily::ThdN;
        case CurveKind::H2:
            return CurveFamily::H2;
        case CurveKind::H3:
            return CurveFamily::H3;
        case CurveKind::H4:
            return CurveFamily::H4;
        // Every other enumerator is handled above, so only H5 reaches here.
        default:
            return CurveFamily::H5;
    }
}

std::string_view CurveKindName(CurveKind kind) {
    static constexpr std::array<std::string_view, kCurveKindCount> names{"Magnitude",
                                                                         "Phase",
                                                                         "Min. Phase",
                                                                         "Excess Phase",
                                                                         "Group Delay",
                                                                         "Min. Group Delay",
                                                                         "Excess Group Delay",
                                                                         "THD",
                                                                         "THD+N",
                                                                         "H2",
                                                                         "H3",
                                                                         "H4",
                                                                         "H5"};
    // KindIndex counts the shifts down to bit 0: ExcessPhase = 8 gives 3 and so "Excess Phase".
    // The index is not range-checked, so kind must be one of the enumerators.
    return names[KindIndex(kind)];
}

std::string_view StoredUnit(CurveKind kind) {
    if (kind == CurveKind::Magnitude) return "dB";
    if (IsPhaseFamily(kind)) return "rad";
    if (IsGroupDelayFamily(kind)) return "s";
    // Thd, ThdN and H2 to H5 all land here.
    return "%";
}

}  // namespace sonbex::curves
