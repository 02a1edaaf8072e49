// Starting the model on written content and stored state: what it loads,
// which settings it reads, and how it repairs or drops what it cannot use.
#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "content/product-error.h"
#include "model/model-start-support.h"
#include "model/model-state.h"
#include "model/user-settings.h"
#include "store/app-upgrade-journal.h"
#include "store/published-desktop.h"
#include "store/raw-state-readers.h"
#include "stage/stage-player.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pellowmar {
namespace {

using test::ModelFixture;

// Each publication gets a random revision, so none matches another, and a fixed date; the schema
// defaults to the current one, and the last field stays empty.
PublishedDesktop publicationOf(DesktopComposition composition, std::int64_t schema = PublishedDesktop::currentSchema)
{
    return {Uuid::random(), std::move(composition), Date::fromReferenceSeconds(790000000), schema, std::nullopt};
}

// Keeps the performers' order, so comparisons also check the order they loaded in.
std::vector<std::string> idsOf(const std::vector<Performer>& performers)
{
    std::vector<std::string> ids;
    for (const auto& performer : performers)
        ids.push_back(performer.id);
    return ids;
}

// With nothing stored, all three performers load, and alpha opens on a 2 x 2 grid with scenes 1 to
// 4 on the desktop page, with nothing published and no notice.
TEST(ModelStart, withoutStoredStateStartsOnTheFirstPerformersOpening)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    const ModelState& state = model->state();
    EXPECT_EQ(idsOf(state.performers), (std::vector<std::string> {"alpha", "beta", "story"}));
    EXPECT_EQ(model->cast().size(), 3u);
    EXPECT_EQ(model->starting(), (DesktopComposition {"alpha", {2, 2}, {1, 2, 3, 4}}));
    EXPECT_EQ(state.draft.performer, "alpha");
    EXPECT_EQ(state.draft.grid, (GridSize {2, 2}));
    EXPECT_EQ(state.page, AppPage::Desktop);
    EXPECT_EQ(state.notice, std::nullopt);
    EXPECT_EQ(state.publication, std::nullopt);
    EXPECT_TRUE(state.permission);
    // At most one of resting and located holds at start.
    EXPECT_FALSE(state.resting && state.located);
    // Each brand picture is the file of its name (the fixture shades them
    // 0, 40, 80, 120 and 160 in that order).
    int shade = 0;
    // Five pictures in a fixed order; the fixture's shade grows by 40 from one to the next, so a
    // swapped file would show the wrong red.
    for (const BrandImage which : {BrandImage::Wordmark, BrandImage::JapaneseWordmark, BrandImage::ChineseTagline,
             BrandImage::JapaneseTagline, BrandImage::Symbol}) {
        const QImage image = model->brandImage(which);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(qRed(image.pixel(0, 0)), shade);
        shade += 40;
    }
    // Nothing is written by a start without a replacement.
    EXPECT_FALSE(fixture.readState(SharedStore::draftName));
}

// Four ways to fail: an unreadable catalog throws JsonError, and no sprites at all, a missing
// brand picture or a brand file that is not a picture each throw ProductError.
TEST(ModelStart, contentThatCannotServeAPerformerFailsTheStart)
{
    {
        ModelFixture fixture;
        fixture.content.dir.write("catalog.json", "not json");
        EXPECT_THROW(fixture.start(), JsonError);
    }
    {
        ModelFixture fixture;
        for (const char* id : {"alpha", "beta", "story"})
            std::filesystem::remove_all(fixture.content.path() / (std::string(id) + "-sprite"));
        // try/catch instead of EXPECT_THROW, so the kind of the error can be checked as well.
        try {
            fixture.start();
            ADD_FAILURE() << "started without performers";
        } catch (const ProductError& error) {
            EXPECT_EQ(error.kind(), ProductError::Kind::invalidContent);
        }
    }
    {
        ModelFixture fixture;
        std::filesystem::remove(fixture.resources / "Brand" / "symbol.png");
        EXPECT_THROW(fixture.start(), ProductError);
    }
    {
        ModelFixture fixture;
        std::ofstream(fixture.resources / "Brand" / "tagline-ja.png") << "not a picture";
        EXPECT_THROW(fixture.start(), ProductError);
    }
}

// The published beta arrangement is dropped at start and explained by the notice, while beta
// leaves the cast and the stored file stays untouched.
TEST(ModelStart, aStoredArrangementOfAPerformerThatDidNotLoadIsDroppedWithItsNotice)
{
    ModelFixture fixture;
    std::filesystem::remove_all(fixture.content.path() / "beta-sprite");
    const auto published = fixture.store.publish(publicationOf({"beta", {2, 2}, {11, 12, 13, 14}}));
    const std::string before = *fixture.readState(SharedStore::publishedDesktopName);
    const auto model = fixture.start();
    EXPECT_EQ(model->state().publication, std::nullopt);
    EXPECT_EQ(model->state().notice, "上次的出演暂不可用，请重新选择。");
    EXPECT_EQ(idsOf(model->state().performers), (std::vector<std::string> {"alpha", "story"}));
    // The file stays as it was.
    EXPECT_EQ(fixture.readState(SharedStore::publishedDesktopName), before);
}

// The stored publication and selection come back as the draft, the desktop's arrangement and the
// page.
TEST(ModelStart, theLastSessionsPerformerAndArrangementComeBack)
{
    ModelFixture fixture;
    const DesktopComposition shown {"beta", {2, 2}, {11, 12, 13, 14}};
    fixture.store.publish(publicationOf(shown));
    fixture.store.saveSelection("beta");
    const auto model = fixture.start();
    ASSERT_TRUE(model->state().publication);
    EXPECT_EQ(model->state().publication->composition, shown);
    EXPECT_EQ(model->state().draft.performer, "beta");
    EXPECT_EQ(model->desktop().composition(), shown);
    EXPECT_EQ(model->state().page, AppPage::Desktop);
}

// A publication of schema 2 is rewritten at start with one reload; the second start finds it
// current and does not reload again.
TEST(ModelStart, anOlderPublicationIsRewrittenOnceAndTheWidgetsReload)
{
    ModelFixture fixture;
    fixture.writeState(SharedStore::publishedDesktopName,
        dumpJson(publicationOf(ModelFixture::alphaOn3x3(), 2).toJson()));
    fixture.start();
    EXPECT_EQ(fixture.log->reloads, 1);
    const auto loaded = fixture.store.loadPublication();
    ASSERT_TRUE(loaded);
    // migrated is false on the rewritten file read back.
    EXPECT_FALSE(loaded->migrated);
    fixture.start();
    EXPECT_EQ(fixture.log->reloads, 1);
}

// Unreadable draft and preferences become the start notice, and both files stay as they are until
// the first change saves the draft and keeps the old bytes in a recovery file.
TEST(ModelStart, unreadableStoredStateBecomesTheStartNoticeAndIsNotWrittenOver)
{
    ModelFixture fixture;
    fixture.writeState(SharedStore::draftName, "{broken");
    fixture.writeState(SharedStore::preferencesName, "also broken");
    const auto model = fixture.start();
    EXPECT_EQ(model->state().notice, "上次的搭配暂时无法读取：数据无法读取");
    // The draft falls back to what the desktop shows.
    EXPECT_EQ(model->state().draft.performer, "alpha");
    EXPECT_EQ(fixture.readState(SharedStore::draftName), "{broken");
    EXPECT_EQ(fixture.readState(SharedStore::preferencesName), "also broken");
    // The first change saves the draft; the unreadable one is kept aside.
    model->selectPerformer(QString("beta"));
    bool kept = false;
    for (const auto& file : std::filesystem::directory_iterator(fixture.store.stateFolder())) {
        // rfind from position 0 only matches at the start, so this tests for the prefix.
        if (file.path().filename().string().rfind("draft-recovery-", 0) == 0)
            kept = readFile(file.path()) == "{broken";
    }
    EXPECT_TRUE(kept);
    EXPECT_EQ(fixture.store.loadDraft()->performer, "beta");
}

// A pending arrangement always reopens the resume page; review is required only when its grid
// differs from the published 3 x 3, and the draft takes the pending grid.
TEST(ModelStart, aPendingCompositionResumesThePlacement)
{
    for (const bool sameGrid : {true, false}) {
        ModelFixture fixture;
        fixture.store.publish(publicationOf(ModelFixture::alphaOn3x3()));
        // Nine scenes for the 3 x 3 grid and six for the 2 x 3, one per slot.
        const DesktopComposition pending = sameGrid ? DesktopComposition {"alpha", {3, 3}, {6, 5, 4, 3, 2, 1, 6, 5, 4}}
                                                    : DesktopComposition {"alpha", {2, 3}, {1, 2, 3, 4, 5, 6}};
        fixture.store.savePendingComposition(pending);
        const auto model = fixture.start();
        EXPECT_EQ(model->state().page, AppPage::Resume);
        EXPECT_EQ(model->state().layoutReviewRequired, !sameGrid);
        EXPECT_EQ(model->state().pendingComposition, pending);
        EXPECT_EQ(model->state().draft.grid, pending.grid);
    }
}

// The stored revision under placement reopens the resume page only when it names the current
// publication.
TEST(ModelStart, theRevisionStillBeingPlacedResumesOnlyForItsOwnPublication)
{
    for (const bool ownRevision : {true, false}) {
        ModelFixture fixture;
        const auto published = fixture.store.publish(publicationOf(ModelFixture::alphaOn3x3()));
        // A random revision never matches the published one, so that case opens the desktop.
        fixture.defaults->set("pendingPlacement", ownRevision ? published.revision.toString() : Uuid::random().toString());
        const auto model = fixture.start();
        EXPECT_EQ(model->state().page, ownRevision ? AppPage::Resume : AppPage::Desktop);
    }
}

// A journal that recovers an arrangement of a removed performer gets a replacement with the first
// performer on the same grid, stored as pending, with live turned off in state and in settings.
TEST(ModelStart, anUpgradeThatRemovedThePublishedPerformerPreparesAReplacement)
{
    ModelFixture fixture;
    AppUpgradeJournal journal;
    journal.recovery = AppUpgradeJournal::Recovery {bytesOf(R"({"composition":{"performer":"gone","grid":{"rows":2,"columns":3}}})"), std::nullopt};
    fixture.store.saveUpgradeJournal(journal);
    // Live is stored on first, to show that preparing the replacement turns it off.
    fixture.defaults->set("live", true);
    const auto model = fixture.start();
    // alpha shows a 2 x 3 grid, taking its opening scenes cyclically.
    const DesktopComposition replacement {"alpha", {2, 3}, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(model->state().pendingComposition, replacement);
    EXPECT_EQ(fixture.store.loadPendingComposition(), replacement);
    EXPECT_TRUE(model->automaticUpgradeReplacement());
    EXPECT_FALSE(model->state().live);
    EXPECT_EQ(settings::live.stored(*fixture.defaults), false);
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_EQ(model->state().notice, "原出演已移除，已准备替代搭配。草稿仍保留。");
}

TEST(ModelStart, cyclicSliceWrapsAroundTheList)
{
    // From position 0, six items out of four wrap round to the start: 1, 2, 3, 4, 1, 2. A one-item
    // list asked for two items from position 2 gives none.
    EXPECT_EQ(cyclicSlice({1, 2, 3, 4}, 0, 6), (std::vector<std::int64_t> {1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(cyclicSlice({7}, 2, 2), std::vector<std::int64_t> {});
}

// The performer of the last session, from the state files as they lie. The
// test content's directory knows "alpha", "beta" and "story".
struct SavedPerformerCase {
    const char* name;
    // File name to bytes, in the state folder or (marked by a leading "/") at
    // the container's root.
    std::vector<std::pair<std::string, std::string>> files;
    // Empty when no source names a performer.
    std::optional<std::string> performer;
};

// Lets gtest print the case by its name.
void PrintTo(const SavedPerformerCase& c, std::ostream* out) { *out << c.name; }

std::string draftOf(const std::string& performer)
{
    // A minimal draft naming the performer on a 2 x 2 grid with an empty bank.
    return R"({"performer":")" + performer + R"(","choice":{"grid":{"rows":2,"columns":2},"bank":[]},"choices":{}})";
}
std::string compositionOf(const std::string& performer)
{
    return R"({"performer":")" + performer + R"(","grid":{"rows":2,"columns":2},"sceneKeys":[]})";
}
std::string desktopOf(const std::string& performer)
{
    // A schema 3 desktop that wraps the composition above.
    return R"({"schema":3,"composition":)" + compositionOf(performer) + "}";
}
std::string selectionOf(const std::string& performer) { return R"({"performer":")" + performer + R"("})"; }

class SavedPerformer : public ::testing::TestWithParam<SavedPerformerCase> {};

// A name starting with "/" is written at the container's root without that slash; every other name
// goes to the state folder.
TEST_P(SavedPerformer, isTheFirstSourceThatNamesOne)
{
    ModelFixture fixture;
    for (const auto& [name, bytes] : GetParam().files) {
        if (name.front() == '/')
            fixture.container.write(name.substr(1), bytes);
        else
            fixture.writeState(name, bytes);
    }
    EXPECT_EQ(savedPerformer(fixture.store), GetParam().performer);
}

// Draft first; an unknown draft performer gives way to the desktop's, even an unknown one, or to
// the selection; the pending performer is taken without a directory check; unreadable files count
// as absent; the state folder's selection comes before the root's, and a root selection counts
// only when the directory knows it.
INSTANTIATE_TEST_SUITE_P(Cases, SavedPerformer,
    ::testing::Values(SavedPerformerCase {"nothingStored", {}, std::nullopt},
        SavedPerformerCase {"theDraftFirst",
            {{"draft.json", draftOf("beta")}, {"pending-desktop.json", compositionOf("alpha")}}, "beta"},
        SavedPerformerCase {"anUnknownDraftPerformerGivesWayToTheDesktopsUnknownOne",
            {{"draft.json", draftOf("gone")}, {"desktop.json", desktopOf("retired")}}, "retired"},
        SavedPerformerCase {"thePendingPerformerWithoutADirectoryCheck",
            {{"pending-desktop.json", compositionOf("gone")}, {"desktop.json", desktopOf("beta")}}, "gone"},
        SavedPerformerCase {"anUnreadableDraftAndPendingCountAsAbsent",
            {{"draft.json", "{broken"}, {"pending-desktop.json", "[]"}, {"desktop.json", desktopOf("story")}},
            "story"},
        SavedPerformerCase {"theOldRootLevelSelectionOfAKnownPerformer",
            {{"/selected-performer.json", selectionOf("story")}}, "story"},
        SavedPerformerCase {"aSelectionTheDirectoryDoesNotKnowNamesNobody",
            {{"/selected-performer.json", selectionOf("gone")}}, std::nullopt},
        SavedPerformerCase {"theStateFoldersSelectionBeforeTheRootOne",
            {{"selected-performer.json", selectionOf("beta")}, {"/selected-performer.json", selectionOf("story")}},
            "beta"},
        SavedPerformerCase {"anUnknownDraftPerformerGivesWayToTheSelection",
            {{"draft.json", draftOf("gone")}, {"selected-performer.json", selectionOf("alpha")}}, "alpha"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case stores values and the expected results; nothing stored gives live, sound on and Loop.
struct SettingsCase {
    const char* name;
    PropertyListDictionary stored;
    bool reduceMotion = false;
    bool live = true;
    bool sound = true;
    Frequency frequency = Frequency::Loop;
};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

class ModelStartSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ModelStartSettings, readAsDeclaredWithBadValuesAsTheirDefaults)
{
    ModelFixture fixture;
    // The case's dictionary becomes the app's whole stored domain.
    fixture.defaults->domains["dev.pellowmar.app"] = GetParam().stored;
    *fixture.reduceMotion = GetParam().reduceMotion;
    const auto model = fixture.start();
    EXPECT_EQ(model->state().live, GetParam().live);
    EXPECT_EQ(model->state().soundOn, GetParam().sound);
    EXPECT_EQ(fixture.clicks->enabled, GetParam().sound);
    EXPECT_EQ(model->state().frequency, GetParam().frequency);
    // The stage's rest follows the frequency that was read.
    EXPECT_EQ(model->desktop().restInterval(), restSeconds(GetParam().frequency));
}

// Positional fields: reduceMotion, live, sound, frequency. Quiet or reduce motion turns live off
// when live is absent; an explicit live false wins; "yes" is no boolean, so sound keeps its
// default; "false" text reads as false; "2m" falls back to Loop.
INSTANTIATE_TEST_SUITE_P(Cases, ModelStartSettings,
    ::testing::Values(SettingsCase {"nothingStored", {}},
        SettingsCase {"quietWhenLiveIsAbsent", {{"quiet", true}}, false, false},
        SettingsCase {"reduceMotionWithNeither", {}, true, false},
        SettingsCase {"liveFalseWinsOverQuietFalse", {{"live", false}, {"quiet", false}}, false, false},
        SettingsCase {"soundAsYesIsNoBoolean", {{"sound", "yes"}}},
        SettingsCase {"booleansReadBackAsText", {{"sound", "false"}, {"live", "false"}}, false, false, false},
        SettingsCase {"unknownFrequency", {{"frequency", "2m"}}},
        SettingsCase {"fifteenMinutes", {{"frequency", "15m"}}, false, true, true, Frequency::FifteenMinutes}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
