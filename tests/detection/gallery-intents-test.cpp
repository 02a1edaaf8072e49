/*
 * Tests the gallery slot type and the two gallery intents, checking how slots map to raw numbers
 * and display texts, what a fresh intent holds, and how intents are read from and written to
 * stored JSON configurations. Reading a configuration is checked against good input, malformed
 * input and input of the wrong shape, and writing is checked to round-trip.
 */
#include "detection/gallery-intents.h"

#include "base/json.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

    TEST(GallerySlot, RawValuesAndDisplayTexts)
    {
        const struct {
            long long raw;
            std::optional<GallerySlot> slot;
        } cases[] = {{-1, std::nullopt}, {0, GallerySlot::one}, {8, GallerySlot::nine}, {9, std::nullopt},
            {1LL << 40, std::nullopt}};
        // 1LL << 40 has all low 32 bits zero, so this case fails if the raw value is narrowed to
        // int before the range test, which would give slot one.
        for (const auto& c : cases)
            EXPECT_EQ(gallerySlotFromRawValue(c.raw), c.slot) << c.raw;

        ASSERT_EQ(allGallerySlots.size(), 9u);
        for (size_t i = 0; i < allGallerySlots.size(); ++i) {
            EXPECT_EQ(rawValue(allGallerySlots[i]), static_cast<int>(i));
            // Display text is one-based and zero-padded: index 2, slot three, reads 03.
            EXPECT_EQ(displayText(allGallerySlots[i]), "0" + std::to_string(i + 1));
        }
        EXPECT_EQ(gallerySlotTypeName.key, "格子编号");
    }

    TEST(GalleryIntents, FreshIntentsHaveTheirDefaults)
    {
        EXPECT_EQ(GalleryIntent {}.slot, GallerySlot::one);
        EXPECT_TRUE(GalleryIntent {}.alwaysFullColor);
        EXPECT_TRUE(GalleryAppearanceIntent {}.alwaysFullColor);
        EXPECT_EQ(GalleryIntent::title, (IntentText {"画廊格子", IntentTextTable::standard}));
        EXPECT_EQ(GalleryAppearanceIntent::title, (IntentText {"小组件外观", IntentTextTable::widgetConfiguration}));
        EXPECT_EQ(alwaysFullColorTitle, (IntentText {"始终全彩", IntentTextTable::widgetConfiguration}));
        EXPECT_EQ((GalleryIntent {GallerySlot::three, true}).parameterSummary(UILanguage::zh), "显示格子 03");
    }

    TEST(GalleryIntents, StoredConfigurationsReadBack)
    {
        const struct {
            const char* json;
            std::optional<GalleryIntent> intent;
        } cases[] = {
            {"{}", GalleryIntent {}},
            {R"({"slot":3})", GalleryIntent {GallerySlot::four, true}},
            {R"({"slot":8,"alwaysFullColor":false,"other":1})", GalleryIntent {GallerySlot::nine, false}},
            {R"({"slot":9})", std::nullopt},
            {R"({"slot":-1})", std::nullopt},
            {R"({"slot":"3"})", std::nullopt},
            {R"({"slot":2.5})", std::nullopt},
            {R"({"alwaysFullColor":"yes"})", std::nullopt},
            {"null", std::nullopt},
            {"[3]", std::nullopt},
        };
        // Absent keys take the defaults and unknown keys are ignored, but an out-of-range slot, a
        // string or fractional slot, a non-boolean flag, or a document that is not an object gives
        // no intent.
        for (const auto& c : cases)
            EXPECT_EQ(GalleryIntent::fromConfiguration(parseJson(c.json)), c.intent) << c.json;

        const GalleryIntent intent {GallerySlot::six, false};
        EXPECT_EQ(GalleryIntent::fromConfiguration(intent.toConfiguration()), intent);
        // The slot is stored as its raw value, so slot six is written as 5.
        EXPECT_EQ(dumpJson(intent.toConfiguration()), R"({"slot":5,"alwaysFullColor":false})");

        EXPECT_EQ(GalleryAppearanceIntent::fromConfiguration(parseJson("{}")), GalleryAppearanceIntent {});
        EXPECT_EQ(GalleryAppearanceIntent::fromConfiguration(parseJson(R"({"alwaysFullColor":false})")),
            GalleryAppearanceIntent {false});
        // Only a real boolean is accepted, so 0 is not read as false.
        EXPECT_EQ(GalleryAppearanceIntent::fromConfiguration(parseJson(R"({"alwaysFullColor":0})")), std::nullopt);
        EXPECT_EQ(GalleryAppearanceIntent::fromConfiguration(GalleryAppearanceIntent {false}.toConfiguration()),
            GalleryAppearanceIntent {false});
    }

} // namespace
} // namespace pellowmar
