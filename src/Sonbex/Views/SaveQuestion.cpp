/*
 * Asks the shared save question through the presenter; a "N&o To All" answer becomes No for this
 * and every later call until Reset.
 */
#include "Sonbex/Views/SaveQuestion.h"

#include "Sonbex/Curves/CurveDocument.h"

namespace sonbex::views {

SaveAnswer SaveQuestion::Ask() {
    if (noToAll_) return SaveAnswer::No;
    if (!presenter_) return SaveAnswer::Cancel;
    const SaveAnswer a = presenter_(curves::kSaveChangesQuestion, kConfirmCaption);
    if (a == SaveAnswer::NoToAll) {
        noToAll_ = true;
        return SaveAnswer::No;
    }
    return a;
}

}  // namespace sonbex::views
