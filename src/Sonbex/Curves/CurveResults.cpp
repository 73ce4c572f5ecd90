/*
 * Routes a delivered result into a curve document. DocumentTakes pairs each result kind with one
 * document file type. TakeResult checks that pairing and casts the payload to the matching result
 * struct. It then either hands a frequency result to the document's frequency list, or copies an
 * impedance, impulse or polar set over the one held and gives it the delivery's title. The
 * document is marked modified only after one of the cases succeeds.
 */
#include "Sonbex/Curves/CurveResults.h"

#include "Sonbex/Curves/CurveDocument.h"

namespace sonbex::curves {

namespace {
// Turns an empty vector into an absent curve, so a result that never filled, say, its THD vector
// adds no THD curve.
const YDoubleVec* Present(const YDoubleVec& v) { return v.Size() > 0 ? &v : nullptr; }
}  // namespace

bool DocumentTakes(const CurveDocument& doc, shell::ResultKind kind) {
    switch (kind) {
        case shell::ResultKind::FrequencyResponse:
            return doc.Type() == CurveFileType::Sxf;
        case shell::ResultKind::Impedance:
            return doc.Type() == CurveFileType::Sxz;
        case shell::ResultKind::Impulse:
            return doc.Type() == CurveFileType::Sxp;
        case shell::ResultKind::Polar:
            return doc.Type() == CurveFileType::Spp;
        default:
            return false;
    }
}

bool TakeResult(CurveDocument& doc, const shell::ResultDelivery& d, shell::RouteAction action,
                platform::IPrompt* prompt) {
    // A null payload, a result meant for another document type or a Drop route returns false
    // before anything is changed.
    if (!d.data || !DocumentTakes(doc, d.kind) || action == shell::RouteAction::Drop) return false;
    switch (d.kind) {
        case shell::ResultKind::FrequencyResponse: {
            const auto* r = dynamic_cast<const FrequencyResult*>(d.data.get());
            // The frequency axis is the one vector that must be present; each other curve may be
            // absent.
            if (!r || r->frequency.Size() == 0) return false;
            CurveInput in;
            in.frequency = &r->frequency;
            in.magnitude = Present(r->magnitude);
            in.phase = Present(r->phase);
            in.minPhase = Present(r->minPhase);
            in.groupDelay = Present(r->groupDelay);
            in.minGroupDelay = Present(r->minGroupDelay);
            in.thd = Present(r->thd);
            in.thdN = Present(r->thdN);
            in.h2 = Present(r->h2);
            in.h3 = Present(r->h3);
            in.h4 = Present(r->h4);
            in.h5 = Present(r->h5);
            // NewWindow and Append both append; only Replace replaces the last set.
            const bool append = action != shell::RouteAction::Replace;
            if (!doc.frequency.AddCurve(d.title, &r->acquired, in, &r->settings, append, true, prompt))
                return false;
            break;
        }
        case shell::ResultKind::Impedance: {
            const auto* r = dynamic_cast<const ImpedanceResult*>(d.data.get());
            if (!r) return false;
            // The action is not consulted here: impedance, impulse and polar sets always replace
            // the held set whole.
            doc.impedance = r->set;
            doc.impedance.header.SetTitle(d.title);
            break;
        }
        case shell::ResultKind::Impulse: {
            const auto* r = dynamic_cast<const ImpulseResult*>(d.data.get());
            if (!r) return false;
            doc.impulse = r->record;
            doc.impulse.header.SetTitle(d.title);
            break;
        }
        case shell::ResultKind::Polar: {
            const auto* r = dynamic_cast<const PolarResult*>(d.data.get());
            if (!r) return false;
            doc.polar = r->set;
            doc.polar.header.SetTitle(d.title);
            break;
        }
        default:
            return false;
    }
    doc.SetModified(true);
    return true;
}

}  // namespace sonbex::curves
