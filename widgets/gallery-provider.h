#pragma once
// Where a widget's content comes from: the published desktop, the live content
// version and its scene pictures in the group container. Every failure on the
// way to a scene gives an entry without one, which the view shows as the
// numbered placeholder; the app notices the missing receipt.
#include "base/date.h"
#include "text/ui-language.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pellowmar {

class SceneAssets;
class SharedStore;

struct GalleryEntry {
    Date date;
    int slot = 0;
    std::optional<std::int64_t> scene;
    bool alwaysFullColor = true;
};

// The process-wide state both providers and the view share: the store (made
// once; empty for good when there is no group container) and the scene assets
// of the last content version folder that was opened.
class GalleryState {
public:
    explicit GalleryState(std::optional<SharedStore> store);
    ~GalleryState();
    GalleryState(const GalleryState&) = delete;
    GalleryState& operator=(const GalleryState&) = delete;

    // The extension's one instance, on the app group's container.
    static GalleryState& shared();

    const SharedStore* store() const { return store_.get(); }

    // The scene assets of the live content version, loaded once per version
    // folder. A catalog that fails to load gives none and keeps the cache.
    std::shared_ptr<const SceneAssets> currentSceneAssets() const;
    // The same, with the version's name as the live pointer gave it.
    struct LiveAssets {
        std::string version;
        std::shared_ptr<const SceneAssets> assets;
    };
    std::optional<LiveAssets> liveSceneAssets() const;
    // The language the app last published, resolved; "system" when unreadable.
    UILanguage languagePreference() const;

private:
    std::unique_ptr<const SharedStore> store_;
    mutable std::mutex cacheLock_;
    mutable std::optional<std::filesystem::path> cachedFolder_;
    mutable std::shared_ptr<const SceneAssets> cachedAssets_;
};

// The two ways a widget is asked for content.
enum class GalleryRequest { snapshot, timeline };

struct GalleryContext {
    double width = 0; // points
    double height = 0;
    bool isPreview = false;
};

GalleryEntry galleryPlaceholder(int slot, bool alwaysFullColor);

// The scene lookup for one slot. A timeline outside a preview that finds a
// scene first leaves a receipt for the app; a failed write is ignored.
GalleryEntry galleryEntry(const GalleryState& state, int slot, bool alwaysFullColor, const GalleryContext& context,
    GalleryRequest request);

} // namespace pellowmar
