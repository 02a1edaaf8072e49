#include "app/model-menu-actions.h"

#include "model/model-state.h"
#include "model/pellowmar-model.h"

namespace pellowmar {

void togglePlayback(PellowmarModel& model)
{
    const ModelState& state = model.state();
    if (state.clearingData)
        return;
    if (state.layoutReviewRequired) {
        model.showNotice(model.applyHint());
        return;
    }
    model.setLive(!state.live);
}

void relocateFromMenu(PellowmarModel& model)
{
    // The same relocation as the settings' own button: asked from the
    // settings, the run returns there and says that the widgets were found.
    model.relocate();
}

} // namespace pellowmar
