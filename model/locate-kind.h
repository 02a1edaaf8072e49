#pragma once
// Why a locate run was started. A relocation remembers the page it returns to;
// two relocations to different pages are different kinds.
#include "model/app-enums.h"

#include <QMetaType>

namespace pellowmar {

struct LocateKind {
    Q_GADGET
    Q_PROPERTY(pellowmar::AppEnums::LocateReason reason MEMBER reason)
    Q_PROPERTY(pellowmar::AppEnums::AppPage returnPage MEMBER returnPage)

public:
    LocateReason reason = LocateReason::Resume;
    // Only meaningful for `Relocate`.
    AppPage returnPage = AppPage::Desktop;

    static LocateKind relocate(AppPage page) { return {LocateReason::Relocate, page}; }
    static LocateKind of(LocateReason reason) { return {reason, AppPage::Desktop}; }

    bool operator==(const LocateKind& other) const
    {
        return reason == other.reason && (reason != LocateReason::Relocate || returnPage == other.returnPage);
    }
};

} // namespace pellowmar

Q_DECLARE_METATYPE(pellowmar::LocateKind)
