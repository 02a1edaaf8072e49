/*
 * Reads a FlowFailure's variant: its kind from the active alternative's index and, for alignment
 * failures, the covered tiles.
 */
#include "model/flow-failure.h"

namespace pellowmar {

FailureKind FlowFailure::kind() const
{
    // The indices follow Case's order: NotRead, GalleryAlignmentError, Other.
    switch (reason.index()) {
    case 0:
        return FailureKind::NotRead;
    case 1:
        return FailureKind::Alignment;
    default:
        return FailureKind::Other;
    }
}

std::optional<std::vector<TileMatch>> FlowFailure::coveredTiles() const
{
    const auto* alignment = std::get_if<GalleryAlignmentError>(&reason);
    if (!alignment)
        return std::nullopt;
    if (const auto* covered = alignment->as<GalleryAlignmentError::Covered>())
        return covered->tiles;
    if (alignment->as<GalleryAlignmentError::Obscured>())
        return std::vector<TileMatch> {};
    return std::nullopt;
}

} // namespace pellowmar
