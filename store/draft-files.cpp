/*
 * Converts the draft being edited into its file form and loads and saves that form as the store's
 * draft file. Before saving, an existing draft file that can be read but no longer yields a usable
 * draft is copied to a recovery file, so its content survives the overwrite.
 */
#include "store/draft-files.h"

#include "base/file.h"
#include "base/json.h"
#include "base/uuid.h"
#include "content/scene-identity.h"
#include "store/shared-store.h"

namespace pellowmar {

SavedDesktopDraft savedDesktopDraft(const DesktopDraft& draft)
{
    SavedDesktopDraft saved;
    saved.performer = draft.performer;
    saved.choice.grid = draft.grid;
    saved.choice.bank.reserve(draft.bank.size());
    // Each bank cell gives exactly one saved entry, so slot positions survive: a filled cell, an
    // empty cell with an unresolved entry, or an empty cell.
    for (std::size_t cell = 0; cell < draft.bank.size(); ++cell) {
        if (const auto& id = draft.bank[cell]) {
            std::optional<std::string> key;
            if (auto identity = SceneIdentity::identity(*id))
                key = std::move(identity->key);
            saved.choice.bank.push_back(SavedDesktopDraft::Scene { std::move(key), *id });
        } else if (auto kept = draft.unavailable.find(static_cast<std::int64_t>(cell)); kept != draft.unavailable.end()) {
            saved.choice.bank.push_back(kept->second);
        } else {
            saved.choice.bank.push_back(std::nullopt);
        }
    }
    saved.choices = draft.choices;
    return saved;
}

std::optional<SavedDesktopDraft> SharedStore::loadDraft() const
{
    const auto bytes = readStateFile(SharedStore::draftName);
    if (!bytes)
        return std::nullopt;
    // Only a missing file gives no value; JSON errors from parsing or decoding are not caught
    // here.
    return SavedDesktopDraft::fromJson(parseJson(*bytes));
}

namespace {
bool isUsableDraft(const std::string& bytes)
{
    try {
        // Usable means the text parses, decodes and converts back to a draft; only JsonError
        // counts as unusable.
        return DesktopDraft::fromSaved(SavedDesktopDraft::fromJson(parseJson(bytes))).has_value();
    } catch (const JsonError&) {
        return false;
    }
}
} // namespace

void SharedStore::saveDraft(const DesktopDraft& draft) const
{
    createDirectories(stateFolder());
    std::optional<std::string> previous;
    try {
        previous = readFileIfExists(draftURL());
    } catch (const FileError&) {
        // A file that cannot be read cannot be copied either; it is replaced.
    }
    // The copy is made before the draft is overwritten; its random name keeps earlier recovery
    // copies from being replaced.
    if (previous && !isUsableDraft(*previous))
        writeStateFile("draft-recovery-" + Uuid::random().toString() + ".json", *previous);
    writeStateFile(draftName, dumpJson(savedDesktopDraft(draft).toJson()));
}

} // namespace pellowmar
