/*
 * Tests sceneTile and sceneReferences, which draw a slot tile over a catalog scene's background
 * and keep the result in the scene assets' image cache. Tiles are cached under
 * "tile:<scene>:<slot>" and their reduced references under "reference:tile:<scene>:<slot>". The
 * fixture saves one test picture into a temporary Design folder and registers it as scene 12. The
 * tests plant a marker image under a cache key to prove that a later call reads the cache instead
 * of drawing again.
 */
#include "detection/scene-tiles.h"

#include "detection-test-support.h"
#include "detection/slot-tile.h"
#include "detection/tile-luminance.h"
#include "detection/tile-reading.h"
#include "stage/scene-assets.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

    class SceneTiles : public ::testing::Test {
    protected:
        static void SetUpTestSuite() { test::ensureGuiApplication(); }

        // Scene 12 is the only scene in the catalog, so any other id, such as 99 below, is unknown
        // to the assets.
        void SetUp() override
        {
            std::filesystem::create_directories(folder / "Design");
            ASSERT_TRUE(test::scenePictures()[1].image.save(QString::fromStdString((folder / "Design" / "night.png").string())));
            WorldScene scene;
            scene.id = 12;
            scene.key = "kite/night";
            scene.performer = "kite";
            scene.name = "夜";
            scene.file = "night.png";
            catalog.scenes.push_back(scene);
        }

        test::TempDir folder;
        ContentCatalog catalog;
    };

    TEST_F(SceneTiles, DrawnOncePerSceneAndSlotThenServedFromTheCache)
    {
        const SceneAssets assets(catalog, folder.path());
        const QImage tile = sceneTile(assets, 12, 3);
        ASSERT_EQ(tile.size(), QSize(slotTilePixels, slotTilePixels));
        // Read back at 512 by 512 points, the cached tile decodes as slot 3 with no inset.
        EXPECT_EQ(readSlot(tile, {512, 512}), (SlotReading {3, 0}));
        const QImage background = assets.background(12);
        // The cached tile is exactly the plain rendering over the scene's background with the
        // colour chosen for that background.
        EXPECT_EQ(tile, renderSlotTile(3, background, slotNumberColor(background)));
        EXPECT_EQ(assets.images().image("tile:12:3"), tile);

        // A different picture under the key proves the second call reads the cache.
        const QImage marker = renderSlotTile(3);
        assets.images().insert(marker, "tile:12:3", 12);
        EXPECT_EQ(sceneTile(assets, 12, 3), marker);
    }

    TEST_F(SceneTiles, UnknownSceneGetsABlankTile)
    {
        const SceneAssets assets(catalog, folder.path());
        // An unknown scene falls back to the tile drawn with no picture and the default number
        // colour.
        EXPECT_EQ(sceneTile(assets, 99, 0), renderSlotTile(0));
    }

    // What the app keeps to confirm a scene: the tile's signature, bit for
    // bit, in a small fraction of the bytes; one per slot.
    TEST_F(SceneTiles, ReferencesKeepTheTilesSignaturesInAFractionOfTheBytes)
    {
        const SceneAssets assets(catalog, folder.path());
        EXPECT_TRUE(sceneReferences(assets, {}).empty());
        // The argument maps slots to scenes: here slots 4 and 0 both show scene 12. An empty map
        // gives no references.
        const auto references = sceneReferences(assets, {{4, 12}, {0, 12}});
        ASSERT_EQ(references.size(), 2u);
        for (const auto& [slot, reference] : references) {
            const QImage tile = sceneTile(assets, 12, slot);
            EXPECT_EQ(reference, signatureSample(tile));
            EXPECT_EQ(tileSignature(reference, widgetContainerColor()), tileSignature(tile, widgetContainerColor()));
            // Each reference must cost at most 1% of the full tile in the cache, yet give the same
            // signature bit for bit.
            EXPECT_LE(SceneImageCache::cost(reference) * 100, SceneImageCache::cost(tile));
            EXPECT_EQ(reference, sceneReference(assets, 12, slot));
        }
        // The two slots differ only in their strip and number, and that is still enough to make
        // their references differ.
        EXPECT_NE(references[0].second, references[1].second);
        // Drawn once: the second call reads the cache.
        const QImage marker = signatureSample(renderSlotTile(3));
        assets.images().insert(marker, "reference:tile:12:3", 12);
        EXPECT_EQ(sceneReference(assets, 12, 3), marker);
    }

} // namespace
} // namespace pellowmar
