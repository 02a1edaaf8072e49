// A performer whose content the service publishes damaged never locks the
// person out of the app, with the real app, the real widget host and a
// content service on this machine that publishes the demo content with one of
// Inkball's scene pictures far beyond its pixel budget: the first start
// installs Mira; Inkball, picked, fails with its message and Retry; started
// again, the app reaches the home page on the installed content, Inkball shown
// failed as before and every arrangement of the draft kept; Mira, chosen
// again, plays over nine widgets; once the service publishes a sound version,
// the next start downloads Inkball and it plays. Later, with Inkball on the
// desktop and Mira in the draft, a version with Inkball damaged again comes
// in: the start reaches the home page on Mira, Inkball's desktop left aside
// and kept, and once the service mends it, it plays again. Screenshots of each
// step go to the test's folder in the build tree.
#include "app/setup-window.h"
#include "base/file.h"
#include "content-store/content-library.h"
#include "content/content-catalog-loading.h"
#include "content/saved-desktop-draft.h"
#include "model/app-enums.h"
#include "model/model-records.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "store/shared-store.h"
#include "tests/app/desktop-journey.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/scoped-env.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QTest>

#include <set>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::RunningApp;
namespace fs = std::filesystem;

constexpr int side = 3;

class RefusedPerformerJourney : public test::DesktopJourney {
protected:
    void SetUp() override
    {
        DesktopJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path demo = test::demoContent("version");
        ASSERT_TRUE(fs::exists(demo / "catalog.json"));
        // The demo content with one of Inkball's scene pictures declaring
        // 120000 x 120000 pixels: its install check refuses Inkball.
        fs::copy(demo, damaged, fs::copy_options::recursive);
        const ContentCatalog catalog = loadContentCatalog(damaged / "catalog.json", false);
        for (const WorldScene& scene : catalog.allScenes()) {
            if (scene.performer == "inkball") {
                writeFile(damaged / "Design" / scene.file, test::zeroPng(120000, 120000));
                break;
            }
        }
        test::publishContentVersion(served.path(), damaged, damagedVersion);
        test::FakeContentService::Options options;
        options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
        options.idleLimit = 1800s;
        service.emplace(served.path(), options);
        endpoint.emplace("PELLOWMAR_CONTENT_ENDPOINT", service->endpoint());
    }

    void TearDown() override
    {
        DesktopJourney::TearDown();
        endpoint.reset();
        service.reset();
    }

    // Presses a control of the window, failing the test when it is not there.
    void press(const QString& objectName, std::chrono::milliseconds deadline = 10s)
    {
        ASSERT_TRUE(test::runUntil([&] { return app->item(objectName) != nullptr; }, deadline))
            << objectName.toStdString() << " is not on screen";
        ASSERT_TRUE(app->click(objectName)) << objectName.toStdString();
        test::runUntil([] { return false; }, 150ms);
    }

    // Starts the app and waits for its home page, after the first download
    // when there is one.
    void start()
    {
        app = std::make_unique<RunningApp>();
        ASSERT_TRUE(app->launch(60s));
        ASSERT_TRUE(test::runUntil([&] { return app->model() || app->quitRequested() || !app->alerts().empty(); },
            180s))
            << "the start did not reach the model";
        ASSERT_TRUE(app->model()) << (app->alerts().empty() ? std::string("no alert") : app->alerts().front());
        ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("homePage")) != nullptr; }, 10s));
        test::runUntil([] { return false; }, 300ms);
    }

    // Opens the performer picker, searches for the performer as a person
    // finds one among many, and confirms it.
    void pickPerformer(const QString& id)
    {
        press(QStringLiteral("performerButton"));
        press(QStringLiteral("searchField"));
        for (const QChar c : id)
            QTest::keyClick(app->window(), c.toLatin1());
        test::runUntil([] { return false; }, 300ms);
        press(QStringLiteral("card-") + id);
        press(QStringLiteral("confirmPick"));
        ASSERT_TRUE(test::runUntil([&] { return app->model()->draft().performer == id; }, 10s));
    }

    std::string damagedText() const { return Copy::text("下载的内容不完整，请重试。", app->model()->state().language); }

    // Makes the draft 3 x 3 with every cell filled, applies it and, when the
    // app asks, places the nine widgets; true once the performer plays over
    // them.
    void applyAndPlay(bool placeWidgets)
    {
        PellowmarModel& model = *app->model();
        // A locate run of the start ends first.
        ASSERT_TRUE(test::runUntil([&] { return !model.busy(); }, 90s));
        if (model.draft().rows != side || model.draft().columns != side) {
            QString preset;
            for (int index = 0; index < 4; ++index) {
                const QString name = QStringLiteral("preset%1").arg(index);
                if (const QQuickItem* card = app->item(name);
                    card && card->property("rows").toInt() == side && card->property("columns").toInt() == side)
                    preset = name;
            }
            if (!preset.isEmpty()) {
                press(preset);
            } else {
                press(QStringLiteral("customButton"));
                press(QStringLiteral("layout%1x%2").arg(side).arg(side));
            }
            ASSERT_TRUE(test::runUntil([&] { return model.draft().rows == side && model.draft().columns == side; }, 10s));
            test::runUntil([&] { return !model.dialog().isValid(); }, 2s);
        }
        for (int slot = 0; slot < side * side; ++slot) {
            if (model.draft().cells.at(slot).isValid())
                continue;
            press(QStringLiteral("slot%1").arg(slot));
            ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("scenePicker")) != nullptr; }, 10s));
            std::set<QString> used;
            for (const QVariant& cell : model.draft().cells)
                if (cell.isValid())
                    used.insert(QStringLiteral("scene%1").arg(cell.toLongLong()));
            QString free;
            for (const QVariant& scene : model.scenes(model.draft().performer)) {
                const QString name = QStringLiteral("scene%1").arg(scene.value<SceneRecord>().id);
                if (!used.contains(name) && app->item(name)) {
                    free = name;
                    break;
                }
            }
            ASSERT_FALSE(free.isEmpty()) << "no unused scene for slot " << slot;
            press(free);
            ASSERT_TRUE(test::runUntil([&] { return model.draft().cells.at(slot).isValid(); }, 10s)) << "slot " << slot;
        }
        test::runUntil([&] { return !model.dialog().isValid(); }, 2s);
        press(QStringLiteral("applyButton"));
        if (placeWidgets) {
            ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("placementPage")) != nullptr; }, 20s))
                << "page " << int(model.page());
            ASSERT_TRUE(DesktopJourney::placeWidgets(side, side));
            press(QStringLiteral("placementDone"));
        } else if (test::runUntil([&] { return app->item(QStringLiteral("placementPage")) != nullptr; }, 5s)) {
            // The widgets stand where they were: the guide only asks to
            // confirm them.
            press(QStringLiteral("placementDone"));
        }
        const QString performer = model.draft().performer;
        ASSERT_TRUE(test::runUntil([&] {
            return !model.busy() && model.located()
                && model.publication().value<PublicationRecord>().composition.performer == performer;
        }, 90s)) << "the widgets were not found; page " << int(model.page());
        ASSERT_TRUE(playsOver(gridArea(side, side), 30s)) << "the performer does not play over the widgets";
    }

    test::TempDir work;
    const fs::path damaged = work.path() / "damaged";
    test::TempDir served;
    std::optional<test::FakeContentService> service;
    std::optional<test::ScopedEnv> endpoint;
    const std::string damagedVersion = "badc0ffee0ddf00d";
    const std::string soundVersion = "0123abcd4567ef89";
    const std::string damagedAgainVersion = "badc0ffee0ddf00e";
    const std::string mendedAgainVersion = "0123abcd4567ef8a";
};

TEST_F(RefusedPerformerJourney, APerformerWhoseContentIsRefusedNeverLocksThePersonOut)
{
    const SharedStore store(user.container());

    // 1. The first start installs the first performer, Mira.
    start();
    ASSERT_EQ(app->model()->draft().performer, QStringLiteral("mira"));
    shot("1-first-start");

    // 2. Inkball, picked, cannot be installed: its failure and Retry.
    pickPerformer(QStringLiteral("inkball"));
    ASSERT_TRUE(test::runUntil([&] { return !app->model()->performerLoadError().isEmpty(); }, 120s))
        << "Inkball's install did not fail";
    EXPECT_EQ(app->model()->performerLoadError().toStdString(), damagedText());
    EXPECT_FALSE(app->model()->sceneFilesReady());
    shot("2-inkball-refused");
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    const auto draftBefore = store.loadDraft();
    ASSERT_TRUE(draftBefore);
    ASSERT_EQ(draftBefore->performer, "inkball");
    ASSERT_TRUE(draftBefore->choices.contains("mira"));

    // 3. Started again: the download of Inkball is refused once more, and the
    // app starts on the installed content, Inkball shown failed as before,
    // the draft as the person left it.
    start();
    PellowmarModel& model = *app->model();
    EXPECT_TRUE(app->alerts().empty());
    EXPECT_EQ(model.page(), AppPage::Desktop);
    EXPECT_EQ(model.draft().performer, QStringLiteral("inkball"));
    EXPECT_EQ(model.performerLoadError().toStdString(), damagedText());
    EXPECT_EQ(model.loadingPerformer().value<PerformerRecord>().id, QStringLiteral("inkball"));
    EXPECT_EQ(store.loadDraft(), draftBefore);
    EXPECT_EQ(ContentLibrary(store).readPointer(ContentLibrary::currentPointerName), damagedVersion);
    shot("3-started-again");

    // 4. Mira, chosen in the picker, comes back as the person left her, and
    // plays over nine widgets.
    pickPerformer(QStringLiteral("mira"));
    EXPECT_TRUE(model.sceneFilesReady());
    EXPECT_TRUE(model.performerLoadError().isEmpty());
    EXPECT_EQ(store.loadDraft()->choice, draftBefore->choices.at("mira"));
    applyAndPlay(true);
    if (HasFatalFailure())
        return;
    shot("4-mira-playing");

    // 5. Inkball again, while the service still publishes the damaged
    // version: refused as before.
    pickPerformer(QStringLiteral("inkball"));
    ASSERT_TRUE(test::runUntil([&] { return !model.performerLoadError().isEmpty(); }, 120s));
    EXPECT_EQ(model.performerLoadError().toStdString(), damagedText());
    shot("5-inkball-still-refused");
    ASSERT_TRUE(app->quit(10s));
    app.reset();

    // 6. The service publishes a sound version; the next start downloads
    // Inkball with it, and Inkball plays over the same widgets.
    test::publishContentVersion(served.path(), test::demoContent("version"), soundVersion);
    start();
    PellowmarModel& mended = *app->model();
    EXPECT_EQ(mended.draft().performer, QStringLiteral("inkball"));
    EXPECT_TRUE(mended.sceneFilesReady());
    EXPECT_TRUE(mended.performerLoadError().isEmpty());
    EXPECT_EQ(ContentLibrary(store).readPointer(ContentLibrary::currentPointerName), soundVersion);
    shot("6-inkball-installed");
    applyAndPlay(false);
    if (HasFatalFailure())
        return;
    shot("7-inkball-playing");

    // 8. Inkball plays on the desktop while the person goes on with Mira in
    // the draft. The service publishes a version with Inkball damaged again,
    // which the next start's content update stages with Mira's files alone.
    pickPerformer(QStringLiteral("mira"));
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    const std::string publishedDesktop = readFile(store.publishedDesktopURL());
    test::publishContentVersion(served.path(), damaged, damagedAgainVersion);
    start();
    ASSERT_TRUE(test::runUntil([&] {
        return ContentLibrary(store).readPointer(ContentLibrary::stagedPointerName) == damagedAgainVersion;
    }, 180s)) << "the content update did not stage the new version";
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    const std::string draftWithMira = readFile(store.draftURL());

    // 9. Started again, the new version is live without Inkball's files, and
    // the download of the published desktop's performer is refused: the app
    // reaches the home page on Mira. Inkball's desktop is not played and says
    // so; its file stays as it was.
    start();
    PellowmarModel& onMira = *app->model();
    EXPECT_TRUE(app->alerts().empty());
    EXPECT_EQ(ContentLibrary(store).readPointer(ContentLibrary::currentPointerName), damagedAgainVersion);
    EXPECT_EQ(onMira.page(), AppPage::Desktop);
    EXPECT_EQ(onMira.draft().performer, QStringLiteral("mira"));
    EXPECT_TRUE(onMira.sceneFilesReady());
    EXPECT_FALSE(onMira.publication().isValid());
    const UILanguage language = onMira.state().language;
    EXPECT_EQ(onMira.notice().toStdString(), Copy::text("上次的出演暂不可用，请重新选择。", language));
    EXPECT_FALSE(onMira.located());
    EXPECT_EQ(onMira.statusTitle().toStdString(), Copy::text("pellowmar · 已暂停", language));
    EXPECT_EQ(readFile(store.publishedDesktopURL()), publishedDesktop);
    EXPECT_EQ(readFile(store.draftURL()), draftWithMira);
    shot("8-published-performer-refused");
    // Inkball, looked for in the picker, shows its failure and Retry.
    pickPerformer(QStringLiteral("inkball"));
    ASSERT_TRUE(test::runUntil([&] { return !onMira.performerLoadError().isEmpty(); }, 120s));
    EXPECT_EQ(onMira.performerLoadError().toStdString(), damagedText());
    pickPerformer(QStringLiteral("mira"));
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    EXPECT_EQ(readFile(store.publishedDesktopURL()), publishedDesktop);

    // 10. Once the service mends Inkball, the next start downloads it with
    // the new version and Inkball's desktop plays again.
    test::publishContentVersion(served.path(), test::demoContent("version"), mendedAgainVersion);
    start();
    PellowmarModel& mendedAgain = *app->model();
    EXPECT_EQ(ContentLibrary(store).readPointer(ContentLibrary::currentPointerName), mendedAgainVersion);
    EXPECT_EQ(mendedAgain.draft().performer, QStringLiteral("mira"));
    ASSERT_TRUE(test::runUntil([&] {
        return !mendedAgain.busy() && mendedAgain.located()
            && mendedAgain.publication().value<PublicationRecord>().composition.performer == QStringLiteral("inkball");
    }, 90s)) << "Inkball's desktop was not found again; page " << int(mendedAgain.page());
    EXPECT_TRUE(playsOver(gridArea(side, side), 30s)) << "Inkball does not play over the widgets";
    shot("9-inkball-desktop-back");
}

} // namespace
} // namespace pellowmar
