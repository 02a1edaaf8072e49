#include "app/model-menu-actions.h"

#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "text/copy.h"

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
    const ModelState& state = model.state();
    if (!state.publication) {
        model.showNotice(Copy::text("还没有布置小组件", state.language));
        return;
    }
    if (model.hasUnappliedChanges()) {
        model.openPage(AppPage::Desktop);
        model.showNotice(Copy::text("搭配已修改，请应用并检测当前方案。", model.state().language));
        return;
    }
    model.locate(state.page == AppPage::Settings ? LocateKind::of(LocateReason::Placement)
                                                 : LocateKind::relocate(AppPage::Desktop));
}

} // namespace pellowmar
