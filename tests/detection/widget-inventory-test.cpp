/*
 * Table-driven tests for the widget inventory. One table checks which slot and family
 * ConfiguredWidget::from reads from a widget's kind or configuration, another checks
 * validateInventory's result or its GalleryAlignmentError, and a third checks the JSON diagnosis
 * record. The numbered and configurable helpers build widgets with the
 * "PellowmarGallerySlot<suffix>" and "PellowmarGallery" kinds.
 */
#include "detection/widget-inventory.h"

#include "base/json.h"
#include "detection/gallery-alignment-error.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

namespace pellowmar {
namespace {

    using E = GalleryAlignmentError;
    // As the expected records below show, small is written as family 0 and large as family 2.
    constexpr int small = static_cast<int>(WidgetFamily::small);
    constexpr int medium = static_cast<int>(WidgetFamily::medium);
    constexpr int large = static_cast<int>(WidgetFamily::large);

    // The fourth field is the configuration text that the diagnosis record shows.
    WidgetInfo numbered(std::string suffix, int family = small)
    {
        return {"PellowmarGallerySlot" + suffix, family, Json::object(), "numbered " + suffix};
    }
    WidgetInfo configurable(Json configuration, int family = small)
    {
        return {"PellowmarGallery", family, std::move(configuration), "configurable"};
    }

    TEST(ConfiguredWidget, SlotFromTheKindOrTheIntent)
    {
        // As the expected values show, a numbered suffix is a signed integer with at most one
        // sign, and the slot is that number minus 1: "9" gives 8, "0" gives -1 and "-4" gives -5.
        // Empty, non-digit, space-led, double-signed or out-of-range suffixes give no slot but
        // keep the family. A configurable widget takes "slot" from its configuration and defaults
        // to 0. Kinds other than the two, including a lowercase spelling, give no ConfiguredWidget
        // at all.
        const struct {
            WidgetInfo widget;
            std::optional<ConfiguredWidget> configured;
        } cases[] = {
            {numbered("1"), ConfiguredWidget {0, small}},
            {numbered("9", large), ConfiguredWidget {8, large}},
            {numbered("+3"), ConfiguredWidget {2, small}},
            {numbered("0"), ConfiguredWidget {-1, small}},
            {numbered("12", medium), ConfiguredWidget {11, medium}},
            {numbered("-4"), ConfiguredWidget {-5, small}},
            {numbered(""), ConfiguredWidget {std::nullopt, small}},
            {numbered("a"), ConfiguredWidget {std::nullopt, small}},
            {numbered("7a"), ConfiguredWidget {std::nullopt, small}},
            {numbered(" 7"), ConfiguredWidget {std::nullopt, small}},
            {numbered("+-7"), ConfiguredWidget {std::nullopt, small}},
            {numbered("++7"), ConfiguredWidget {std::nullopt, small}},
            {numbered("99999999999999999999"), ConfiguredWidget {std::nullopt, small}},
            {numbered("-9223372036854775808"), ConfiguredWidget {std::nullopt, small}},
            {numbered("9223372036854775807"), ConfiguredWidget {9223372036854775806LL, small}},
            {configurable(parseJson(R"({"slot":4})")), ConfiguredWidget {4, small}},
            {configurable(Json::object(), large), ConfiguredWidget {0, large}},
            {configurable(parseJson(R"({"slot":12})")), ConfiguredWidget {std::nullopt, small}},
            {configurable(nullptr), ConfiguredWidget {std::nullopt, small}},
            {{"PellowmarGalleryX", small, Json::object(), ""}, std::nullopt},
            {{"pellowmargalleryslot1", small, Json::object(), ""}, std::nullopt},
            {{"OtherAppWidget", small, Json::object(), ""}, std::nullopt},
        };
        // The kind is printed with a failure so the case can be found.
        for (const auto& c : cases)
            EXPECT_EQ(ConfiguredWidget::from(c.widget), c.configured) << c.widget.kind;
    }

    TEST(WidgetInventory, ValidationTable)
    {
        // A configuration such as "slot":12 gives no slot at all.
        auto widgetsNumbered = [](std::initializer_list<int> numbers, int family = small) {
            std::vector<WidgetInfo> widgets;
            for (int n : numbers)
                widgets.push_back(numbered(std::to_string(n), family));
            return widgets;
        };
        // a is taken by value so it can be extended and returned.
        auto all = [](std::vector<WidgetInfo> a, const std::vector<WidgetInfo>& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        using Result = std::variant<std::vector<std::int64_t>, E>;
        // The cases show the order of checks: unreadable slots first, then too few distinct slots,
        // then too many, then sizes. A repeated slot counts once, so {1,2,3,3} in a 2 by 2 grid is
        // Fewer {4, 3}. Medium, or small mixed with large, gives Size. A valid inventory returns
        // the sorted slots 0 to rows * columns - 1, and other apps' widgets are left out.
        const struct {
            const char* name;
            std::vector<WidgetInfo> widgets;
            int rows;
            int columns;
            Result expected;
        } cases[] = {
            {"no widgets", {}, 2, 2, E(E::Fewer {4, 0})},
            {"a slot twice counts once", widgetsNumbered({1, 2, 3, 3}), 2, 2, E(E::Fewer {4, 3})},
            {"unreadable intent first", all(widgetsNumbered({1, 2, 3}), {configurable(nullptr), configurable(nullptr)}), 2, 2,
                E(E::Unnumbered {2})},
            {"unnumbered before the count", all(widgetsNumbered({1, 2, 3, 4, 5}), {numbered("x")}), 2, 2, E(E::Unnumbered {1})},
            {"one too many", widgetsNumbered({1, 2, 3, 4, 5}), 2, 2, E(E::Extra {4, 5})},
            {"mixed sizes", all(widgetsNumbered({1, 2, 3, 4, 5, 6, 7, 8}), widgetsNumbered({9}, large)), 3, 3, E(E::Size {})},
            {"medium widgets", widgetsNumbered({1, 2, 3, 4, 5, 6, 7, 8, 9}, medium), 3, 3, E(E::Size {})},
            {"all small", widgetsNumbered({1, 2, 3, 4, 5, 6, 7, 8, 9}), 3, 3, std::vector<std::int64_t> {0, 1, 2, 3, 4, 5, 6, 7, 8}},
            {"all large, any order", widgetsNumbered({3, 1, 2, 4}, large), 2, 2, std::vector<std::int64_t> {0, 1, 2, 3}},
            {"configurable and numbered together", all(widgetsNumbered({1}), {configurable(parseJson(R"({"slot":1})"))}), 1, 2,
                std::vector<std::int64_t> {0, 1}},
            {"other apps' widgets do not count", all(widgetsNumbered({1}), {{"Clock", medium, nullptr, ""}}), 1, 1,
                std::vector<std::int64_t> {0}},
        };
        // A returned list and a caught error are both wrapped in Result, so a single comparison
        // covers either expectation.
        for (const auto& c : cases) {
            const auto configured = configuredWidgets(c.widgets);
            try {
                const auto result = validateInventory(configured, c.rows, c.columns);
                EXPECT_EQ(Result(result), c.expected) << c.name;
            } catch (const E& error) {
                EXPECT_EQ(Result(error), c.expected) << c.name << ": " << error.description();
            }
        }
    }

    TEST(WidgetInventory, DiagnosisRecords)
    {
        // "identity" is the 0-based slot for a numbered widget, so slot 3 gives 2, and null when
        // there is no slot, as with an unreadable configuration or another app's kind.
        EXPECT_EQ(dumpJson(WidgetDiagnostics::record(numbered("3", large))),
            R"({"kind":"PellowmarGallerySlot3","family":2,"identity":2,"configuration":"numbered 3"})");
        EXPECT_EQ(dumpJson(WidgetDiagnostics::record(configurable(nullptr))),
            R"({"kind":"PellowmarGallery","family":0,"identity":null,"configuration":"configurable"})");
        EXPECT_EQ(dumpJson(WidgetDiagnostics::record({"Clock", 1, nullptr, "clock"})),
            R"({"kind":"Clock","family":1,"identity":null,"configuration":"clock"})");
    }

} // namespace
} // namespace pellowmar
