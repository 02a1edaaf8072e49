// The host's desk on the real widget extension, drawing offscreen: the gallery
// lists, searches and adds widgets in a grid, a widget's menu removes it or
// opens the gallery, and its editor saves the intent values it was built
// from; the running host answers a gallery asked over its socket before it
// draws it. Every text they show has its row in every language.
#include "base/file.h"
#include "platform/widget-host-socket.h"
#include "store/shared-store.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"
#include "tests/support/text-rows.h"
#include "tests/widget-host/drawing-gate.h"
#include "tests/widget-host/forwarding-extension.h"
#include "tests/widget-host/manual-host-clock.h"
#include "tests/widget-host/real-extension.h"
#include "tests/widget-host/unsaveable-widget-files.h"
#include "text/copy.h"
#include "text/language-preference.h"
#include "text/word-breaks.h"
#include "widget-host/extension-loader.h"
#include "widget-host/gallery-window.h"
#include "widget-host/host-desk.h"
#include "widget-host/host-texts.h"
#include "widget-host/widget-editor.h"
#include "widget-host/widget-host-control.h"
#include "widget-host/widget-host-server.h"
#include "widget-host/widget-window.h"
#include "widget-host/word-wrapped-text.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QLabel>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPluginLoader>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>

namespace pellowmar {
namespace {

const WidgetExtension& extension()
{
    return test::realExtension();
}

QStringList allKinds()
{
    QStringList kinds;
    for (int n = 1; n <= 9; ++n)
        kinds << QStringLiteral("PellowmarGallerySlot%1").arg(n);
    return kinds << QStringLiteral("PellowmarGallery");
}

// The real extension, counting the timelines the host asks of it, telling
// `drawingPreview` of every preview the gallery draws, and counting the
// drawings asked on the GUI thread, where the host must never draw.
class CountingExtension : public test::ForwardingExtension {
public:
    explicit CountingExtension(const WidgetExtension& real)
        : ForwardingExtension(real)
    {
    }
    std::optional<WidgetEntry> snapshot(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        if (context.isPreview && drawingPreview)
            drawingPreview();
        return ForwardingExtension::snapshot(kind, configuration, context);
    }
    std::optional<WidgetTimeline> timeline(const QString& kind, const QJsonObject& configuration, const WidgetContext& context) const override
    {
        ++timelines;
        return ForwardingExtension::timeline(kind, configuration, context);
    }
    RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const override
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            ++drawnOnGuiThread;
        return ForwardingExtension::render(entry, displaySize, devicePixelRatio);
    }
    mutable int timelines = 0;
    std::function<void()> drawingPreview;
    mutable std::atomic<int> drawnOnGuiThread = 0;
};

class HostDeskTest : public ::testing::Test {
protected:
    // The host speaks the widgets' language, which the app shares with them:
    // Chinese here unless a test chooses another.
    void SetUp() override
    {
        UILanguage::setCurrent(UILanguage::zh);
        choose(LanguagePreference::zh);
    }
    void TearDown() override
    {
        // The windows' drawings use the extension to their end.
        desk.reset();
        test::waitForDrawingsToEnd();
        test::drainEvents();
        EXPECT_EQ(plugin.drawnOnGuiThread, 0) << "the host drew a picture on its GUI thread";
        std::filesystem::remove(shared.preferencesURL());
        UILanguage::setCurrent(UILanguage::zh);
    }
    // The widget's picture once it came.
    QImage pictureOf(int id)
    {
        EXPECT_TRUE(test::runUntil([&] { return desk->window(id) && !desk->window(id)->isDrawingPicture(); }));
        return desk->window(id) ? desk->window(id)->picture() : QImage();
    }
    void choose(LanguagePreference language) { shared.savePreferences(language); }

    int add(const QString& kind)
    {
        const QJsonObject reply = control.answer(QJsonObject {{"request", "add"}, {"kind", kind}});
        EXPECT_TRUE(reply.value("ok").toBool());
        return reply.value("id").toInt();
    }
    QJsonObject configurationOf(int id) const { return WidgetCollection::load(file).find(id)->configuration; }

    test::TempDir dir;
    std::filesystem::path file = dir / "widgets.json";
    CountingExtension plugin {extension()};
    // The group container the extension reads, as the app writes it.
    const SharedStore shared = SharedStore::appGroup();
    std::unique_ptr<HostDesk> desk;
    WidgetHostControl control {plugin, {}, file,
        {[this] { desk->syncWindows(); }, [this] { desk->reloadAllTimelines(); }, [this](auto shape) { desk->showGallery(shape); }}};

    void makeDesk(const QString& pluginFile = QStringLiteral(PELLOWMAR_WIDGETS_PLUGIN))
    {
        makeDesk(clock, pluginFile);
    }
    void makeDesk(HostClock& deskClock, const QString& pluginFile = QStringLiteral(PELLOWMAR_WIDGETS_PLUGIN))
    {
        const QJsonObject metadata = QPluginLoader(pluginFile).metaData().value("MetaData").toObject();
        desk = std::make_unique<HostDesk>(plugin, ConfigurationIntents::fromMetadata(metadata), control, [this] {
            ++appWindowQueries;
            return appWindows;
        }, deskClock);
    }
    QList<QRect> appWindows;
    // The desk asks for the app's windows once for every time it presents the
    // gallery (and once for every widget it adds).
    int appWindowQueries = 0;
    test::ManualHostClock clock;
};

TEST_F(HostDeskTest, GalleryListsEveryKindWithPreviewsAndSearches)
{
    makeDesk();
    desk->showGallery();
    GalleryWindow* gallery = desk->gallery();
    ASSERT_NE(gallery, nullptr);
    EXPECT_TRUE(gallery->isVisible());
    EXPECT_EQ(gallery->shownKinds(), allKinds());
    ASSERT_TRUE(test::runUntil([&] { return !gallery->isDrawingPreviews(); }));
    for (const QString& kind : allKinds())
        for (HostFamily family : {HostFamily::small, HostFamily::large}) {
            QToolButton* button = gallery->addButton(kind, family);
            ASSERT_NE(button, nullptr) << kind.toStdString();
            EXPECT_FALSE(button->icon().isNull()) << kind.toStdString();
        }

    const struct {
        const char* query;
        QStringList kinds;
    } searches[] = {
        {"pellowmar", allKinds()},
        {"PELLOWMAR", allKinds()},
        // The older widget's description names the numbered ones.
        {"01", {"PellowmarGallerySlot1", "PellowmarGallery"}},
        {"05", {"PellowmarGallerySlot5"}},
        {"  ", allKinds()},
        {"weather", {}},
    };
    QLabel* nothingFound = nullptr;
    for (QLabel* label : gallery->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("没有找到小组件。"))
            nothingFound = label;
    ASSERT_NE(nothingFound, nullptr);
    for (const auto& search : searches) {
        SCOPED_TRACE(search.query);
        gallery->searchField()->setText(QString::fromUtf8(search.query));
        EXPECT_EQ(gallery->shownKinds(), search.kinds);
        EXPECT_EQ(nothingFound->isVisibleTo(gallery), search.kinds.isEmpty());
    }
}

// Where the lines of `shown` end when a label of `width` pixels wraps it as
// QLabel does, as offsets into `shown` without its word joiners; the end of
// the text is left out.
std::vector<int> lineEnds(const QString& shown, const QFont& font, int width)
{
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<int> ends;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int end = line.textStart() + line.textLength();
        if (end < shown.size())
            ends.push_back(end - int(shown.left(end).count(QChar(wordJoiner))));
    }
    layout.endLayout();
    return ends;
}

TEST_F(HostDeskTest, GalleryLinesEndOnlyBetweenWords)
{
    for (UILanguage language : {UILanguage::ja, UILanguage::zh, UILanguage::zhHant}) {
        SCOPED_TRACE(std::string(language.rawValue()));
        choose(*LanguagePreference::fromRawValue(language.rawValue()));
        desk.reset();
        makeDesk();
        // A problem to say in the status line: the desktop is full.
        for (int n = 0; n < WidgetCollection::maxWidgets; ++n)
            control.answer(QJsonObject {{"request", "add"}, {"kind", "PellowmarGallerySlot1"},
                {"position", QJsonObject {{"x", 0}, {"y", 0}}}});
        desk->showGallery();
        GalleryWindow* gallery = desk->gallery();
        QTest::mouseClick(gallery->addButton("PellowmarGallerySlot2", HostFamily::small), Qt::LeftButton);
        ASSERT_FALSE(gallery->status().isEmpty());

        // Every wrapped text at its own width and at narrower ones: no line
        // ends where the language's rule forbids it. The same texts without
        // the joiners would end lines inside words.
        bool wrapped = false;
        bool splitWithoutJoiners = false;
        for (QLabel* label : gallery->findChildren<QLabel*>()) {
            if (!label->wordWrap() || !label->isVisibleTo(gallery))
                continue;
            const QString text = wrappedText(*label);
            const std::vector<bool> allowed = lineEndsKeepingWords(
                std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())), language);
            const int labelWidth = label->contentsRect().width();
            wrapped = wrapped || lineEnds(label->text(), label->font(), labelWidth).size() > 0;
            for (int width = labelWidth; width >= 48; width -= 9) {
                for (int end : lineEnds(label->text(), label->font(), width))
                    EXPECT_TRUE(allowed[std::size_t(end)]) << width << " px: " << text.left(end).toStdString() << " / "
                                                           << text.mid(end).toStdString();
                for (int end : lineEnds(text, label->font(), width))
                    splitWithoutJoiners = splitWithoutJoiners || !allowed[std::size_t(end)];
            }
        }
        EXPECT_TRUE(wrapped);
        EXPECT_TRUE(splitWithoutJoiners);
    }
}

TEST_F(HostDeskTest, ClickingOneToNineAddsAThreeByThreeGridOfThatFamily)
{
    makeDesk();
    desk->showGallery();
    for (const QString& kind : allKinds().mid(0, 9))
        QTest::mouseClick(desk->gallery()->addButton(kind, HostFamily::small), Qt::LeftButton);
    const auto& widgets = control.widgets().widgets();
    ASSERT_EQ(widgets.size(), 9u);
    const QPoint origin = widgets.front().position;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(widgets[i].kind, allKinds()[int(i)]);
        EXPECT_EQ(widgets[i].family, HostFamily::small);
        EXPECT_EQ(widgets[i].position, origin + QPoint(int(i % 3) * 180, int(i / 3) * 180));
        ASSERT_NE(desk->window(widgets[i].id), nullptr);
        EXPECT_EQ(desk->window(widgets[i].id)->geometry(), QRect(widgets[i].position, QSize(164, 164)));
    }
    EXPECT_TRUE(desk->gallery()->status().isEmpty());
}

TEST_F(HostDeskTest, GalleryForATwoByTwoOpensBesideTheAppWindowAndAddsTheGridClearOfIt)
{
    // The offscreen screen is 800 x 600; the app's window stands at its
    // top-left, where a new group would start.
    appWindows = {QRect(0, 0, 200, 200)};
    makeDesk();
    desk->showGallery(WidgetGroupShape {2, 2});
    const QRect gallery = desk->gallery()->frameGeometry();
    EXPECT_FALSE(gallery.intersects(appWindows.front())) << gallery.x() << "," << gallery.y();
    for (const QString& kind : allKinds().mid(0, 4))
        QTest::mouseClick(desk->gallery()->addButton(kind, HostFamily::small), Qt::LeftButton);
    const auto& widgets = control.widgets().widgets();
    ASSERT_EQ(widgets.size(), 4u);
    const QPoint origin = widgets.front().position;
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(widgets[i].position, origin + QPoint(int(i % 2) * 180, int(i / 2) * 180));
        EXPECT_FALSE(QRect(widgets[i].position, QSize(164, 164)).intersects(appWindows.front()));
    }
    // The app's window moved away meanwhile: the next gallery follows it.
    appWindows = {QRect(600, 300, 200, 300)};
    clock.advance(std::chrono::seconds(1));
    desk->showGallery();
    EXPECT_FALSE(desk->gallery()->frameGeometry().intersects(appWindows.front()));
}

TEST_F(HostDeskTest, ABurstOfGalleryRequestsPresentsTheGalleryOnce)
{
    makeDesk();
    for (int n = 0; n < 500; ++n)
        ASSERT_TRUE(control.answer(QJsonObject {{"request", "gallery"}}).value("ok").toBool());
    EXPECT_EQ(appWindowQueries, 1);
    ASSERT_NE(desk->gallery(), nullptr);
    EXPECT_TRUE(desk->gallery()->isVisible());

    // The grid a later request names holds all the same.
    clock.advance(std::chrono::milliseconds(900));
    control.answer(QJsonObject {{"request", "gallery"}, {"rows", 1}, {"columns", 2}});
    EXPECT_EQ(appWindowQueries, 1);
    QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot1", HostFamily::small), Qt::LeftButton);
    QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot2", HostFamily::small), Qt::LeftButton);
    QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot3", HostFamily::small), Qt::LeftButton);
    const auto& widgets = control.widgets().widgets();
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[1].position, widgets[0].position + QPoint(180, 0));
    EXPECT_EQ(widgets[2].position, widgets[0].position + QPoint(0, 180));
    int presented = appWindowQueries;

    // Requests that never stop a second present it no more.
    for (int n = 0; n < 40; ++n) {
        clock.advance(std::chrono::milliseconds(500));
        control.answer(QJsonObject {{"request", "gallery"}});
    }
    EXPECT_EQ(appWindowQueries, presented);

    // After a quiet second, or once it was closed, a request presents it again.
    clock.advance(std::chrono::seconds(1));
    control.answer(QJsonObject {{"request", "gallery"}});
    EXPECT_EQ(appWindowQueries, ++presented);
    desk->gallery()->close();
    control.answer(QJsonObject {{"request", "gallery"}});
    EXPECT_EQ(appWindowQueries, ++presented);
    EXPECT_TRUE(desk->gallery()->isVisible());
}

TEST_F(HostDeskTest, ReloadsAskedWithinASecondRunOnceWhenTheSecondIsOver)
{
    makeDesk();
    add("PellowmarGallerySlot1");
    add("PellowmarGallerySlot2");
    const auto reloads = [&, before = plugin.timelines] { return (plugin.timelines - before) / 2; };
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(control.answer(QJsonObject {{"request", "reloadAllTimelines"}}).value("ok").toBool());
    EXPECT_EQ(reloads(), 1);
    clock.advance(std::chrono::milliseconds(999));
    EXPECT_EQ(reloads(), 1);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reloads(), 2);
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(reloads(), 2);

    // After a quiet second a reload runs at once; asked every 300 ms for six
    // seconds, it runs once a second.
    control.answer(QJsonObject {{"request", "reloadAllTimelines"}});
    EXPECT_EQ(reloads(), 3);
    for (int n = 0; n < 20; ++n) {
        clock.advance(std::chrono::milliseconds(300));
        control.answer(QJsonObject {{"request", "reloadAllTimelines"}});
    }
    EXPECT_EQ(reloads(), 3 + 6);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(reloads(), 3 + 7);
}

TEST_F(HostDeskTest, ReloadsAskedWithinASecondRunOnceWhenItIsOverOnTheRealClock)
{
    makeDesk(systemHostClock());
    add("PellowmarGallerySlot1");
    const auto reloads = [&, before = plugin.timelines] { return plugin.timelines - before; };
    const auto asked = std::chrono::steady_clock::now();
    for (int n = 0; n < 100; ++n)
        control.answer(QJsonObject {{"request", "reloadAllTimelines"}});
    EXPECT_EQ(reloads(), 1);
    // The limit only bounds a broken run.
    ASSERT_TRUE(test::runUntil([&] { return reloads() == 2; }, std::chrono::seconds(60)));
    // Qt's coarse timers may fire a twentieth early.
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(900));
    // Nothing more was left waiting.
    test::runFor(std::chrono::milliseconds(1500));
    EXPECT_EQ(reloads(), 2);
}

TEST_F(HostDeskTest, GalleryAddsNothingWhereTheScreenIsFull)
{
    makeDesk();
    desk->showGallery();
    // The offscreen screen takes two large widgets beside each other at most
    // in its height, a handful in all.
    QString problem;
    for (int i = 0; i < 30 && problem.isEmpty(); ++i) {
        QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot1", HostFamily::large), Qt::LeftButton);
        problem = desk->gallery()->status();
    }
    EXPECT_EQ(problem, QStringLiteral("这块屏幕上没有空位了：请移除一些小组件，或把指针移到另一块屏幕上再添加。"));
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(problem.toStdString()), std::vector<std::string> {});
    const auto& widgets = control.widgets().widgets();
    for (std::size_t i = 0; i < widgets.size(); ++i)
        for (std::size_t j = i + 1; j < widgets.size(); ++j)
            EXPECT_FALSE(QRect(widgets[i].position, QSize(344, 344)).intersects(QRect(widgets[j].position, QSize(344, 344))));
}

TEST_F(HostDeskTest, GalleryAddsNothingBeyondTheWidgetLimitAndSaysWhy)
{
    makeDesk();
    for (int n = 0; n < WidgetCollection::maxWidgets; ++n)
        control.answer(QJsonObject {{"request", "add"}, {"kind", "PellowmarGallerySlot1"},
            {"position", QJsonObject {{"x", 0}, {"y", 0}}}});
    ASSERT_EQ(control.widgets().widgets().size(), std::size_t(WidgetCollection::maxWidgets));
    desk->showGallery();
    QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot2", HostFamily::small), Qt::LeftButton);
    const QString limit = QStringLiteral("桌面上最多可以放 64 个小组件。请先移除一些，再添加新的。");
    EXPECT_EQ(desk->gallery()->status(), limit);
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(limit.toStdString()), std::vector<std::string> {});
    EXPECT_EQ(control.widgets().widgets().size(), std::size_t(WidgetCollection::maxWidgets));
}

TEST_F(HostDeskTest, ChangesThatCannotBeSavedAreSaidInThePersonsWordsAndChangeNothing)
{
    makeDesk();
    const int id = add("PellowmarGallerySlot1");
    // A folder where the widget file should be: no save can replace it.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    const QString cannotSave = QStringLiteral("无法保存小组件的布局，请检查磁盘空间和文件夹权限。");
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(cannotSave.toStdString()), std::vector<std::string> {});

    desk->editWidget(id);
    WidgetEditor* editor = desk->editor(id);
    editor->findChild<QCheckBox*>("alwaysFullColor")->click();
    editor->accept();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(wrappedText(*editor->findChild<QLabel*>("editorProblem")), cannotSave);
    EXPECT_EQ(control.widgets().find(id)->configuration, (QJsonObject {{"alwaysFullColor", true}}));
    editor->reject();

    desk->showGallery();
    QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot2", HostFamily::small), Qt::LeftButton);
    EXPECT_EQ(desk->gallery()->status(), cannotSave);

    desk->removeWidget(id);
    EXPECT_NE(control.widgets().find(id), nullptr);
    bool said = false;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible() && box->text() == keepingWordsWhole(cannotSave)) {
            said = true;
            box->close();
        }
    EXPECT_TRUE(said);
    EXPECT_EQ(control.widgets().widgets().size(), 1u);
}

struct RefusedDrag {
    const test::UnsaveableWidgetFile& file;
    LanguagePreference language;
};

void PrintTo(const RefusedDrag& drag, std::ostream* out)
{
    *out << drag.file.name << " in " << drag.language.rawValue();
}

std::vector<RefusedDrag> refusedDrags()
{
    const auto& files = test::unsaveableWidgetFiles();
    const auto named = [&](std::string_view name) -> const test::UnsaveableWidgetFile& {
        return *std::find_if(files.begin(), files.end(), [&](const auto& file) { return file.name == name; });
    };
    return {{named("file too large"), LanguagePreference::zh}, {named("file too large"), LanguagePreference::ja},
        {named("file too large"), LanguagePreference::en}, {named("a folder where the file was"), LanguagePreference::de},
        {named("a file where the folder was"), LanguagePreference::ko}, {named("disk full"), LanguagePreference::fr}};
}

class HostDeskRefusedDrags : public HostDeskTest, public ::testing::WithParamInterface<RefusedDrag> {
protected:
    // Drags the widget's window with the mouse by `by`, as a person does.
    static void drag(WidgetWindow& window, QPoint by)
    {
        const QPoint grip(80, 80);
        QTest::mousePress(&window, Qt::LeftButton, {}, grip);
        QTest::mouseMove(&window, grip + by);
        // The window follows the pointer, which stays on the same spot of it.
        QTest::mouseRelease(&window, Qt::LeftButton, {}, grip);
    }
};

// A drag that cannot be saved puts the widget back where it is saved and
// tells the person why, in their language: what they can do about a file that
// would grow too large, or to check the disk and the folder. Dragged again, it
// says so in the same box.
TEST_P(HostDeskRefusedDrags, GoBackToTheSavedPlaceAndSayWhy)
{
    const test::UnsaveableWidgetFile& broken = GetParam().file;
    choose(GetParam().language);
    const UILanguage language = *UILanguage::fromRawValue(GetParam().language.rawValue());
    const auto file = broken.write(dir);
    // Every entry has one id; the host shows the first 64 of this file.
    const std::string bytes = readFile(file);
    std::size_t entries = 0;
    for (std::size_t at = bytes.find(R"("id":)"); at != std::string::npos; at = bytes.find(R"("id":)", at + 1))
        ++entries;
    const std::size_t notShown = entries > std::size_t(WidgetCollection::maxWidgets) ? entries - WidgetCollection::maxWidgets : 0;
    const QString expected = broken.failure == WidgetSaveFailure::tooLarge
        ? QString::fromStdString(Copy {language}.widgetFileTooLarge(file.string(), WidgetCollection::maxFileBytes, notShown))
        : QString::fromStdString(Copy::text("无法保存小组件的布局，请检查磁盘空间和文件夹权限。", language));

    std::unique_ptr<HostDesk> shown;
    WidgetHostControl failing {plugin, WidgetCollection::load(file), file, {[&] { shown->syncWindows(); }, {}, {}}, {}, {},
        broken.breakSaves(file)};
    shown = std::make_unique<HostDesk>(plugin, ConfigurationIntents {}, failing, HostDesk::AppWindows {}, clock);
    shown->syncWindows();
    WidgetWindow* window = shown->window(1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->position(), broken.firstAt);

    drag(*window, QPoint(600, 400));
    EXPECT_EQ(window->position(), broken.firstAt);
    EXPECT_EQ(failing.widgets().find(1)->position, broken.firstAt);
    QMessageBox* box = shown->problemBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), keepingWordsWhole(expected));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowTitle(), QString::fromStdString(Copy::text("pellowmar 小组件", language)));

    drag(*window, QPoint(-60, 300));
    EXPECT_EQ(window->position(), broken.firstAt);
    EXPECT_EQ(shown->problemBox(), box);
    int boxes = 0;
    for (QWidget* open : QApplication::topLevelWidgets())
        boxes += qobject_cast<QMessageBox*>(open) && open->isVisible();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(box->text(), keepingWordsWhole(expected));
    box->close();
}

INSTANTIATE_TEST_SUITE_P(Files, HostDeskRefusedDrags, ::testing::ValuesIn(refusedDrags()), test::NamedByContent());

TEST_F(HostDeskTest, AWidgetRemovedFromTheCommandLineWhileItsMenuIsOpenIsGoneWithoutAWord)
{
    makeDesk();
    const int id = add("PellowmarGallerySlot1");
    desk->openMenu(id, QPoint(20, 20));
    ASSERT_TRUE(control.answer(QJsonObject {{"request", "remove"}, {"id", id}}).value("ok").toBool());
    desk->menu()->findChild<QAction*>("removeWidget")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(desk->problemBox(), nullptr);
}

TEST_F(HostDeskTest, MenuEditsRemovesAndOpensTheGallery)
{
    makeDesk();
    const int first = add("PellowmarGallerySlot1");
    const int second = add("PellowmarGallerySlot2");
    desk->openMenu(first, QPoint(20, 20));
    QMenu* menu = desk->menu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList {"编辑小组件", "移除小组件", "-", "添加小组件…"}));

    menu->findChild<QAction*>("removeWidget")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(control.widgets().find(first), nullptr);
    EXPECT_EQ(desk->window(first), nullptr);
    EXPECT_NE(desk->window(second), nullptr);
    EXPECT_EQ(WidgetCollection::load(file).widgets().size(), 1u);

    // The menu key, or Shift+F10, on a widget with the keyboard focus.
    for (const auto& [key, modifiers] : {std::pair {Qt::Key_Menu, Qt::NoModifier}, std::pair {Qt::Key_F10, Qt::ShiftModifier}}) {
        if (desk->menu())
            desk->menu()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(desk->menu(), nullptr);
        QTest::keyClick(desk->window(second), key, modifiers);
        ASSERT_NE(desk->menu(), nullptr);
    }
    desk->menu()->findChild<QAction*>("editWidget")->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(desk->editor(second), nullptr);
    EXPECT_TRUE(desk->editor(second)->isVisible());

    desk->openMenu(second, QPoint(20, 20));
    desk->menu()->findChild<QAction*>("addWidgets")->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(desk->gallery(), nullptr);
    EXPECT_TRUE(desk->gallery()->isVisible());
}

TEST_F(HostDeskTest, EditorSwitchesFullColourAndTheWidgetIsDrawnAgainInGrey)
{
    makeDesk();
    const int id = add("PellowmarGallerySlot3");
    const QImage before = pictureOf(id);
    ASSERT_FALSE(before.isNull());
    EXPECT_FALSE(before.allGray());

    desk->editWidget(id);
    WidgetEditor* editor = desk->editor(id);
    ASSERT_NE(editor, nullptr);
    auto* fullColor = editor->findChild<QCheckBox*>("alwaysFullColor");
    ASSERT_NE(fullColor, nullptr);
    EXPECT_EQ(fullColor->text(), "始终全彩");
    EXPECT_TRUE(fullColor->isChecked());
    fullColor->click();
    QTest::mouseClick(editor->findChild<QPushButton*>("editorDone"), Qt::LeftButton);

    EXPECT_EQ(configurationOf(id), (QJsonObject {{"alwaysFullColor", false}}));
    EXPECT_TRUE(pictureOf(id).allGray());
    EXPECT_EQ(desk->editor(id), nullptr);

    // Cancel leaves it as it is; switching it back brings the colours back.
    desk->editWidget(id);
    desk->editor(id)->findChild<QCheckBox*>("alwaysFullColor")->click();
    QTest::mouseClick(desk->editor(id)->findChild<QPushButton*>("editorCancel"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(configurationOf(id), (QJsonObject {{"alwaysFullColor", false}}));
    desk->editWidget(id);
    desk->editor(id)->findChild<QCheckBox*>("alwaysFullColor")->click();
    desk->editor(id)->accept();
    EXPECT_EQ(configurationOf(id), (QJsonObject {{"alwaysFullColor", true}}));
    EXPECT_EQ(pictureOf(id), before);
}

TEST_F(HostDeskTest, LegacyWidgetsEditorPicksTheSlotFromTheIntentsChoices)
{
    makeDesk();
    const int id = add("PellowmarGallery");
    desk->editWidget(id);
    auto* slot = desk->editor(id)->findChild<QComboBox*>("slot");
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->count(), 9);
    EXPECT_EQ(slot->itemText(0), "01");
    EXPECT_EQ(slot->itemText(8), "09");
    EXPECT_EQ(slot->currentIndex(), 0);
    EXPECT_NE(desk->editor(id)->findChild<QCheckBox*>("alwaysFullColor"), nullptr);
    slot->setCurrentIndex(4);
    desk->editor(id)->accept();
    EXPECT_EQ(configurationOf(id), (QJsonObject {{"slot", 4}, {"alwaysFullColor", true}}));

    // Removed while its editor is open: the editor goes with it.
    desk->editWidget(id);
    QPointer<WidgetEditor> open = desk->editor(id);
    ASSERT_TRUE(control.answer(QJsonObject {{"request", "remove"}, {"id", id}}).value("ok").toBool());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(open.isNull());
}

TEST_F(HostDeskTest, AnExtensionWithoutIntentsGivesAnEditorWithNothingToEdit)
{
    test::TempDir other;
    makeDesk(QString::fromStdString((other / "no-plugin.so").string()));
    const int id = add("PellowmarGallerySlot1");
    desk->editWidget(id);
    EXPECT_TRUE(desk->editor(id)->findChildren<QCheckBox*>().isEmpty());
    bool said = false;
    for (QLabel* label : desk->editor(id)->findChildren<QLabel*>())
        said = said || label->text() == QStringLiteral("这个小组件没有可编辑的选项。");
    EXPECT_TRUE(said);
    desk->editor(id)->accept();
    EXPECT_EQ(configurationOf(id), (QJsonObject {{"alwaysFullColor", true}}));
}

TEST_F(HostDeskTest, TheHostSpeaksTheLanguageChosenInTheAppElseTheSessions)
{
    const test::ScopedEnv noList("LANGUAGE", std::nullopt);
    const test::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    makeDesk();
    const int id = add("PellowmarGallerySlot1");
    const auto shown = [&] {
        desk->showGallery();
        desk->openMenu(id, QPoint(10, 10));
        return QStringList {desk->gallery()->windowTitle(),
            desk->gallery()->addButton("PellowmarGallerySlot1", HostFamily::small)->text(),
            desk->menu()->actions().front()->text(), desk->menu()->actions().back()->text(),
            plugin.kinds().front().description};
    };

    choose(LanguagePreference::en);
    const auto widgetText = [](UILanguage language) {
        return QString::fromStdString(Copy::text("显示排列中第 01 格的场景。", language));
    };
    EXPECT_EQ(shown(), (QStringList {"pellowmar Widgets", "Small", "Edit Widget", "Add Widgets…", widgetText(UILanguage::en)}));
    EXPECT_EQ(hostLanguage(plugin), UILanguage::en);

    // Back to the system's language: the gallery made in English is made again.
    choose(LanguagePreference::system);
    EXPECT_EQ(shown(),
        (QStringList {"pellowmar-Widgets", "Klein", "Widget bearbeiten", "Widgets hinzufügen …", widgetText(UILanguage::de)}));
    EXPECT_EQ(hostLanguage(plugin), UILanguage::de);

    // Nothing stored at all is the system's language too.
    std::filesystem::remove(shared.preferencesURL());
    EXPECT_EQ(hostLanguage(plugin), UILanguage::de);
}

TEST_F(HostDeskTest, AnOpenGalleryTakesTheNewLanguageWhenTheAppReloadsTheWidgets)
{
    makeDesk();
    desk->showGallery();
    ASSERT_EQ(desk->gallery()->windowTitle(), "pellowmar 小组件");

    // The app changes its language, writes it to the shared preferences and
    // asks for a reload; the person keeps the gallery open meanwhile.
    choose(LanguagePreference::en);
    control.answer(QJsonObject {{"request", "reloadAllTimelines"}});
    ASSERT_NE(desk->gallery(), nullptr);
    EXPECT_TRUE(desk->gallery()->isVisible());
    EXPECT_EQ(desk->gallery()->windowTitle(), "pellowmar Widgets");
    EXPECT_EQ(desk->gallery()->addButton("PellowmarGallerySlot1", HostFamily::small)->text(), "Small");

    // A closed gallery is made again in the new language when it opens.
    desk->gallery()->close();
    choose(LanguagePreference::fr);
    control.answer(QJsonObject {{"request", "reloadAllTimelines"}});
    // Asked within a second of the last reload, this one runs when it is over.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(desk->gallery(), nullptr);
    desk->showGallery();
    EXPECT_EQ(desk->gallery()->windowTitle(), QString::fromStdString(Copy::text("pellowmar 小组件", UILanguage::fr)));
}

TEST_F(HostDeskTest, EveryTextShownHasItsRowInEveryLanguage)
{
    const auto before = Copy::missingKeys();
    for (UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        choose(*LanguagePreference::fromRawValue(language.rawValue()));
        desk.reset();
        makeDesk();
        const int numbered = add("PellowmarGallerySlot1");
        const int legacy = add("PellowmarGallery");
        desk->showGallery();
        desk->gallery()->searchField()->setText("weather");
        desk->openMenu(numbered, QPoint(10, 10));
        desk->editWidget(numbered);
        desk->editWidget(legacy);
        QTest::mouseClick(desk->gallery()->addButton("PellowmarGallerySlot1", HostFamily::large), Qt::LeftButton);
        if (language == UILanguage::de) {
            EXPECT_EQ(desk->menu()->actions().front()->text(), "Widget bearbeiten");
            EXPECT_EQ(desk->editor(numbered)->findChild<QCheckBox*>("alwaysFullColor")->text(), "Immer in Farbe");
            EXPECT_EQ(desk->gallery()->addButton("PellowmarGallerySlot1", HostFamily::small)->text(), "Klein");
        }
        desk->editor(numbered)->reject();
        desk->editor(legacy)->reject();
        control.answer(QJsonObject {{"request", "remove"}, {"id", numbered}});
        control.answer(QJsonObject {{"request", "remove"}, {"id", legacy}});
        // The widgets' texts are looked up as their pictures are drawn.
        test::waitForDrawingsToEnd();
    }
    EXPECT_EQ(Copy::missingKeys(), before);
}

// The running host asked for its gallery over its control socket, as the
// command line and the app ask. Drawing the gallery takes a loaded machine
// seconds, longer than a person's command waits for its answer.
class GalleryOverTheSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
    }
    void TearDown() override
    {
        server.reset();
        test::waitForDrawingsToEnd();
        test::drainEvents();
        EXPECT_EQ(plugin.drawnOnGuiThread, 0) << "the host drew a picture on its GUI thread";
    }

    void start(HostClock& clock)
    {
        server = std::make_unique<WidgetHostServer>(plugin, ConfigurationIntents {}, dir / "widgets.json", clock);
        ASSERT_TRUE(server->start().isEmpty());
        asker.connectToServer(widgetHostSocketPath());
        ASSERT_TRUE(asker.waitForConnected(10000)) << asker.errorString().toStdString();
    }
    void ask(const QByteArray& lines)
    {
        asker.write(lines);
        asker.flush();
    }
    // Whether an answer has reached the asker: read into its buffer already,
    // or waiting in the system's.
    bool answerArrived()
    {
        char byte = 0;
        return asker.bytesAvailable() > 0
            || ::recv(int(asker.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 1;
    }
    QJsonObject nextAnswer()
    {
        EXPECT_TRUE(test::runUntil([&] { return asker.canReadLine(); }, std::chrono::seconds(60)));
        return QJsonDocument::fromJson(asker.readLine()).object();
    }
    bool galleryShown() const { return server->desk().gallery() && server->desk().gallery()->isVisible(); }

    test::TempDir dir;
    test::ScopedEnv runtime {"XDG_RUNTIME_DIR", (dir / "runtime").string()};
    CountingExtension plugin {extension()};
    std::unique_ptr<WidgetHostServer> server;
    QLocalSocket asker;
};

TEST_F(GalleryOverTheSocket, IsAnsweredBeforeItsPreviewsAreDrawn)
{
    start(systemHostClock());
    int previews = 0;
    bool answeredFirst = true;
    plugin.drawingPreview = [&] {
        ++previews;
        answeredFirst = answeredFirst && answerArrived();
    };
    ask(R"({"request":"gallery"})" "\n");
    ASSERT_TRUE(test::runUntil([&] { return galleryShown(); }, std::chrono::seconds(60)));
    EXPECT_GT(previews, 0);
    EXPECT_TRUE(answeredFirst) << "a preview was drawn before the asker had its answer";
    EXPECT_EQ(nextAnswer(), (QJsonObject {{"ok", true}}));
}

TEST_F(GalleryOverTheSocket, RequestsAnsweredBeforeItComesUpBringItUpOnceInTheLastGridNamed)
{
    test::ManualHostClock clock;
    start(clock);
    int previews = 0;
    plugin.drawingPreview = [&] { ++previews; };
    ask(R"({"request":"gallery","rows":1,"columns":3})" "\n" R"({"request":"gallery"})" "\n"
        R"({"request":"gallery","rows":2,"columns":2})" "\n" R"({"request":"gallery","rows":5,"columns":5})" "\n");
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(nextAnswer(), (QJsonObject {{"ok", true}})) << n;
    EXPECT_FALSE(nextAnswer().value("ok").toBool());
    EXPECT_EQ(server->desk().gallery(), nullptr);
    EXPECT_EQ(previews, 0);

    // The host's loop comes to it: one gallery, a preview for each kind's
    // family, for the 2 x 2 asked last (the 5 x 5 was refused), whose third
    // widget starts the second row.
    clock.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(galleryShown());
    int onePresentation = 0;
    for (const WidgetKindDescription& kind : plugin.kinds())
        onePresentation += int(kind.families.size());
    EXPECT_EQ(previews, onePresentation);
    for (const QString& kind : allKinds().mid(0, 3))
        QTest::mouseClick(server->desk().gallery()->addButton(kind, HostFamily::small), Qt::LeftButton);
    const auto& widgets = server->control().widgets().widgets();
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[1].position, widgets[0].position + QPoint(180, 0));
    EXPECT_EQ(widgets[2].position, widgets[0].position + QPoint(0, 180));
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(previews, onePresentation);
}

} // namespace
} // namespace pellowmar
