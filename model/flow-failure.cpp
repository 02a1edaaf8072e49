#include "model/flow-failure.h"

namespace pellowmar {

FailureKind FlowFailure::kind() const
{
    switch (reason.index()) {
    case 0:
        return FailureKind::NotRead;
    case 1:
        return FailureKind::Alignment;
    default:
        return FailureKind::Other;
    }
}

} // namespace pellowmar
