// The views' pictures over the real model and its image providers, not the
// fake model: each view that shows a picture of downloaded content (a slot
// card, a scene of the scene picker, the hero figure, the picker's portrait)
// is made, or has its picture's source changed, while the decodings it starts
// end at once (the worker's start returns only once the job has ended, so the
// decoding is over before the request returns). The picture shows once the
// event loop has run, and QML warns of nothing: a picture signalled inside the
// view's own request made QML refuse the new source ("Binding loop detected
// for property "source"") and keep the clear placeholder for good.
#include "model/model-surface.h"
#include "tests/model/model-fixture.h"
#include "tests/support/async-test.h"
#include "tests/support/log-capture.h"
#include "tests/support/worker-order.h"
#include "tests/ui/view-window.h"
#include "ui/quick/ui-registration.h"

#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {
namespace {

class ModelPicturesView : public testing::Test {
protected:
    static void SetUpTestSuite() { test::startViewApplication(); }

    ModelPicturesView()
    {
        // Two scenes told apart by their pictures' sizes; neither is on the
        // draft, so nothing decodes them before a view asks.
        writePicture("Design/a5.png", QSize(30, 30), QColor(200, 40, 40));
        writePicture("Design/a6.png", QSize(40, 20), QColor(20, 120, 200));
        model = fixture.start();
        engine = std::make_unique<QQmlEngine>();
        prepareViewEngine(*engine, model.get());
        QObject::connect(engine.get(), &QQmlEngine::warnings, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                warnings.push_back(error.toString().toStdString());
        });
    }

    ~ModelPicturesView() override
    {
        root.reset();
        window.reset();
        engine.reset();
    }

    void writePicture(const char* path, QSize size, QColor colour)
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString((fixture.content.path() / path).string())));
    }

    // Makes `body` (one item, given `appModel`) in a window; with `atOnce`,
    // every decoding it starts while it is made ends before its request
    // returns.
    QQuickItem* show(const QString& body, bool atOnce)
    {
        {
            std::optional<test::WorkersEndBeforeTheAwait> ordered;
            if (atOnce)
                ordered.emplace();
            if (!test::showView(*engine, body, model.get(), QSize(400, 400), root, window))
                return nullptr;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return root.get();
    }

    QQuickItem* item(const char* objectName) const { return test::requiredItem(root.get(), objectName); }

    // Whether the image shows a picture of that size (its source's picture,
    // not the clear placeholder of one pixel), once the event loop has run.
    static bool showsPicture(QQuickItem* image, QSize size)
    {
        const auto loaded = [image, size] {
            return image->property("status").toInt() == 1 // Image.Ready
                && QSize(image->property("implicitWidth").toInt(), image->property("implicitHeight").toInt()) == size;
        };
        return test::runUntil(loaded, std::chrono::seconds(10));
    }

    // What QML and the program said: nothing of the binding loop, nothing of
    // a QML file.
    void expectNoWarning() const
    {
        for (const std::string& warning : warnings)
            ADD_FAILURE() << "QML warned: " << warning;
        for (const std::string& line : test::LogCapture::lines()) {
            if (line.find("Binding loop") != std::string::npos || line.find(".qml:") != std::string::npos)
                ADD_FAILURE() << "logged: " << line;
        }
    }

    test::ModelFixture fixture;
    std::unique_ptr<PellowmarModel> model;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
    std::vector<std::string> warnings;
    test::LogCapture log;
};

// The slot card's picture image, found by its object name.
const QString slotCard = QStringLiteral(R"(Item {
    id: view
    required property var appModel
    property var scene: %1
    SlotCard {
        objectName: "card"
        width: 200
        height: 200
        appModel: view.appModel
        slot: 0
        scene: view.scene
    }
})");

TEST_F(ModelPicturesView, aSlotCardMadeWhileItsPictureDecodesAtOnceShowsIt)
{
    ASSERT_TRUE(show(slotCard.arg(6), true));
    EXPECT_TRUE(showsPicture(item("scenePicture"), QSize(40, 20)));
    expectNoWarning();
}

TEST_F(ModelPicturesView, aSlotCardWhoseSceneChangesWhileItsPictureDecodesAtOnceShowsTheNewOne)
{
    ASSERT_TRUE(show(slotCard.arg(5), false));
    ASSERT_TRUE(showsPicture(item("scenePicture"), QSize(30, 30)));
    {
        const test::WorkersEndBeforeTheAwait ordered;
        root->setProperty("scene", 6);
    }
    EXPECT_TRUE(showsPicture(item("scenePicture"), QSize(40, 20)));
    expectNoWarning();
}

// The scene picker's card of one scene.
const QString sceneOption = QStringLiteral(R"(Item {
    id: view
    required property var appModel
    property int scene: 6
    SceneOption {
        width: 200
        height: 200
        appModel: view.appModel
        scene: view.appModel.scene(view.scene)
    }
})");

QQuickItem* firstImage(QQuickItem* item)
{
    if (item->inherits("QQuickImage"))
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = firstImage(child))
            return found;
    }
    return nullptr;
}

TEST_F(ModelPicturesView, aSceneOptionMadeOrChangedWhileItsPictureDecodesAtOnceShowsIt)
{
    ASSERT_TRUE(show(sceneOption, true));
    QQuickItem* image = firstImage(root.get());
    ASSERT_TRUE(image);
    EXPECT_TRUE(showsPicture(image, QSize(40, 20)));
    // Another scene, its picture decoded at once too.
    {
        const test::WorkersEndBeforeTheAwait ordered;
        root->setProperty("scene", 5);
    }
    EXPECT_TRUE(showsPicture(firstImage(root.get()), QSize(30, 30)));
    expectNoWarning();
}

// The hero figure and the picker's portrait of a performer other than the
// draft's (whose portrait the start prepares), made while its portrait and
// the picker's crop of it decode at once.
TEST_F(ModelPicturesView, theHeroFigureAndThePickersPortraitMadeWhileTheyDecodeAtOnceShowThem)
{
    ASSERT_TRUE(show(QStringLiteral(R"(Item {
        id: view
        required property var appModel
        readonly property var beta: appModel.performers.find(performer => performer.id === "beta")
        HeroFigure {
            objectName: "hero"
            width: 150
            height: 150
            appModel: view.appModel
            performer: view.beta
        }
        PerformerPickerPortrait {
            objectName: "pickerPortrait"
            x: 200
            width: 150
            height: 150
            appModel: view.appModel
            performer: view.beta
        }
    })"),
        true));
    ASSERT_EQ(item("hero")->property("source").toString().left(21), QStringLiteral("image://portrait/beta"));
    const auto pictured = [](QQuickItem* image) {
        return test::runUntil(
            [image] {
                return image->property("status").toInt() == 1 && image->property("implicitWidth").toInt() > 1
                    && image->property("implicitHeight").toInt() > 1;
            },
            std::chrono::seconds(10));
    };
    EXPECT_TRUE(pictured(item("hero")));
    EXPECT_TRUE(pictured(item("pickerPortrait")));
    expectNoWarning();
}

// The picker's current selection: its portrait's performer changes (a new
// pick) while the new portrait decodes at once.
TEST_F(ModelPicturesView, thePickersPortraitWhosePerformerChangesWhileItDecodesAtOnceShowsTheNewOne)
{
    ASSERT_TRUE(show(QStringLiteral(R"(Item {
        id: view
        required property var appModel
        property string picked: "alpha"
        PerformerPickerPortrait {
            objectName: "pickerPortrait"
            width: 150
            height: 150
            appModel: view.appModel
            performer: view.appModel.performers.find(performer => performer.id === view.picked)
        }
    })"),
        false));
    QQuickItem* portrait = item("pickerPortrait");
    const auto pictured = [portrait](const QString& performer) {
        return test::runUntil(
            [portrait, performer] {
                return portrait->property("source").toString().startsWith("image://picker-portrait/" + performer)
                    && portrait->property("status").toInt() == 1 && portrait->property("implicitWidth").toInt() > 1;
            },
            std::chrono::seconds(10));
    };
    ASSERT_TRUE(pictured("alpha"));
    {
        const test::WorkersEndBeforeTheAwait ordered;
        root->setProperty("picked", "beta");
    }
    EXPECT_TRUE(pictured("beta"));
    expectNoWarning();
}

} // namespace
} // namespace pellowmar
