/*
 * Table cases for the rules the app applies at start. widgetBuildAction takes the widget plug-in's
 * build fingerprint, the stored one and whether new content was promoted, and returns whether to
 * reload and which fingerprint to store. widgetBuildFingerprint gives none for an empty or missing
 * plug-in path. chooseStartAction maps the launch inputs to one StartAction, and only the fully
 * playing base or an upgrade replacement off the placement page leads to a locate.
 */
#include "app/model-start-rules.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

struct BuildCase {
    const char* name;
    std::optional<std::string> fingerprint;
    std::optional<std::string> stored;
    bool promoted;
    // Reload flag first, then the fingerprint to store: "new build" b2 over stored b1 gives {true,
    // "b2"}, while with no plug-in fingerprint promoted content still reloads and nothing is
    // stored.
    WidgetBuildAction expected;
};

void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.name; }

class WidgetBuildCheck : public testing::TestWithParam<BuildCase> {};

TEST_P(WidgetBuildCheck, ReloadsOncePerNewBuildOrChangedContent)
{
    const BuildCase& c = GetParam();
    EXPECT_EQ(widgetBuildAction(c.fingerprint, c.stored, c.promoted), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WidgetBuildCheck,
    testing::Values(BuildCase {"same build", "b1", "b1", false, {false, std::nullopt}},
        BuildCase {"same build new content", "b1", "b1", true, {true, "b1"}},
        BuildCase {"new build", "b2", "b1", false, {true, "b2"}},
        BuildCase {"first build", "b1", std::nullopt, false, {true, "b1"}},
        BuildCase {"no extension new content", std::nullopt, std::nullopt, true, {true, std::nullopt}},
        BuildCase {"no extension", std::nullopt, std::nullopt, false, {false, std::nullopt}}),
    test::NamedByContent());

TEST(WidgetBuildFingerprint, NoneWithoutThePlugIn)
{
    EXPECT_EQ(widgetBuildFingerprint(QString()), std::nullopt);
    EXPECT_EQ(widgetBuildFingerprint(QStringLiteral("/no/such/PellowmarWidgets.so")), std::nullopt);
}

struct StartCase {
    const char* name;
    StartActionInputs inputs;
    StartAction expected;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class StartActions : public testing::TestWithParam<StartCase> {};

TEST_P(StartActions, LocateOnlyWhatIsPublishedAndPlaying)
{
    EXPECT_EQ(chooseStartAction(GetParam().inputs), GetParam().expected);
}

// The inputs that lead to launchLocate; every other case differs from this base only in what its
// lambda in but changes.
constexpr StartActionInputs playing {
    .automaticUpgradeReplacement = false, .page = AppPage::Desktop, .published = true, .live = true, .screenCapture = true};

StartActionInputs but(std::function<void(StartActionInputs&)> change)
{
    // A copy of the base, so a change in one case never reaches the others.
    StartActionInputs inputs = playing;
    change(inputs);
    return inputs;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartActions,
    testing::Values(StartCase {"published and playing", playing, StartAction::launchLocate},
        StartCase {"capture not allowed", but([](auto& i) { i.screenCapture = false; }), StartAction::relocationNeeded},
        StartCase {"nothing published", but([](auto& i) { i.published = false; }), StartAction::showWindow},
        StartCase {"paused", but([](auto& i) { i.live = false; }), StartAction::showWindow},
        StartCase {"another page", but([](auto& i) { i.page = AppPage::Settings; }), StartAction::showWindow},
        StartCase {"upgrade replacement", but([](auto& i) {
            // With nothing published, an upgrade replacement still locates, but by content.
            i.automaticUpgradeReplacement = true;
            i.published = false;
        }), StartAction::contentLocate},
        StartCase {"upgrade replacement while placing", but([](auto& i) {
            i.automaticUpgradeReplacement = true;
            // On the placement page the same replacement gives way to showing the window.
            i.page = AppPage::Place;
        }), StartAction::showWindow}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
