#pragma once
// A group container as the app leaves it: a live content version whose catalog
// lists the published scenes with a picture each, and the published desktop.
#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog.h"
#include "content/scene-identity.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"

#include <QColor>
#include <QImage>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace pellowmar::test {

inline constexpr std::string_view publishedVersion = "abcdef0123";

// Returns the version folder. The widget extension keeps the scene assets of
// the version folder it opened last, so content that differs goes into a
// version of its own.
inline std::filesystem::path writePublishedContent(
    const SharedStore& store, const PublishedDesktop& publication, std::string_view version = publishedVersion)
{
    const std::filesystem::path folder = store.contentStoreURL() / version;
    ContentCatalog catalog;
    for (std::int64_t id : publication.composition.scenes) {
        if (catalog.contains(id))
            continue;
        const auto identity = SceneIdentity::identity(id);
        if (!identity)
            throw std::logic_error("a published scene has no identity");
        WorldScene scene;
        scene.id = id;
        scene.key = identity->key;
        scene.performer = identity->performer;
        scene.name = "Scene " + std::to_string(id);
        scene.file = "scene-" + std::to_string(id) + ".png";
        catalog.scenes.push_back(scene);
        QImage picture(300, 300, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(int(id * 37 % 360), 200, 200));
        std::filesystem::create_directories(folder / "Design");
        if (!picture.save(QString::fromStdString((folder / "Design" / scene.file).string())))
            throw std::runtime_error("cannot write a scene picture");
    }
    writeFileAtomically(folder / "catalog.json", dumpJson(catalog.toJson()));
    writeFileAtomically(store.contentStoreURL() / "current.json",
        R"({"version":")" + std::string(version) + "\"}");
    store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(publication.toJson()));
    return folder;
}

} // namespace pellowmar::test
