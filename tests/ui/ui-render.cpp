// Renders the views over the recording fake model into PNG files, one per
// state, so that people can look at them:
//   ui-render --out <folder> [--language en|all] [--only <state>] [--hold <ms>]
//   ui-render --view <file.qml> ...   draws that view alone, as state "view"
// With --check-fit it checks that every text fits (text-fit.h) and fails when
// one does not; pictures are then written only with --out. Either way it fails
// when Qt reports a binding loop while a state is made or drawn. Offscreen and
// with the software renderer, so it runs anywhere; QT_SCALE_FACTOR sets the
// scale it draws at.
#include "account-ui/quick/account-views.h"
#include "content-store/content-error.h"
#include "flow-ui/quick/content-download.h"
#include "flow-ui/quick/flow-ui-registration.h"
#include "tests/support/fake-model.h"
#include "tests/ui/account-states.h"
#include "tests/ui/find-item.h"
#include "tests/ui/home-states.h"
#include "tests/ui/laid-out-window.h"
#include "tests/ui/text-fit.h"
#include "content/content-text-bounds.h"
#include "content/performer.h"
#include "content/saved-desktop-draft.h"
#include "model/model-state.h"
#include "text/copy.h"
#include "ui/quick/site-portrait-image.h"
#include "ui/quick/ui-registration.h"
#include "update-ui/quick/update-views.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace pellowmar;
using test::FakePellowmarModel;

namespace {

// Counts the binding loops Qt reports and names the state each came from. A
// loop leaves a size to whichever evaluation happened to run last, so a view
// that draws right in one language or at one scale may not in another.
class BindingLoopWatch {
public:
    // Keeps the handler that was installed before, so every message still reaches it after being
    // counted.
    static void install() { previous = qInstallMessageHandler(&BindingLoopWatch::handle); }
    // From now on, reports belong to this state.
    static void enter(const char* state, UILanguage language)
    {
        // The label has the form "state [code]", for example "view [ja]", which is what the render
        // check test looks for before ": binding loop: ".
        const std::string code(language.rawValue());
        current = QStringLiteral("%1 [%2]").arg(QLatin1String(state), QString::fromStdString(code));
    }
    static int loops() { return count; }

private:
    // Runs for every Qt message. Only those containing the binding-loop text are counted and
    // printed to stdout with the current state's label. Stdout is flushed at once so the report
    // sits next to that state's other output.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("Binding loop detected"))) {
            ++count;
            std::printf("%s: binding loop: %s\n", qPrintable(current), qPrintable(message));
            std::fflush(stdout);
        }
        if (previous)
            previous(type, context, message);
    }

    // Process-wide state shared by the static members: enter() must run before a state is built so
    // that its loops carry its name.
    static inline QtMessageHandler previous = nullptr;
    static inline QString current;
    static inline int count = 0;
};

// Reads a brand image from the UI resources folder by its file name.
QImage brandPicture(const char* name)
{
    return QImage(QStringLiteral(PELLOWMAR_UI_RESOURCES "/Brand/") + QLatin1String(name));
}

// One rendered state: how to set the model, and the QML to show.
struct State {
    const char* name;
    std::function<void(FakePellowmarModel&)> setUp;
    QString qml;
    // Most states use this 760 by 640 window; the account and update states pass smaller or taller
    // sizes.
    QSize size {760, 640};
    // What a person does in the window before it is pictured.
    std::function<void(QQuickWindow&)> act = {};
};

// Maps each page and dialog name to a component built over the same appModel as the root view.
const char* const rootView = R"(
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi
RootView {
    id: rootView
    views: ({ settingsPage: settings, flowPage: flow, helpPage: help, clearDataDialog: clearData })
    Component {
        id: settings
        SettingsPage { appModel: rootView.appModel }
    }
    Component {
        id: flow
        FlowPage { appModel: rootView.appModel }
    }
    Component {
        id: help
        HelpPage { appModel: rootView.appModel }
    }
    Component {
        id: clearData
        ClearDataDialog { appModel: rootView.appModel }
    }
}
)";

// The root view with the toolbar's update card.
const char* const rootWithUpdateCard = R"(
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.Update
RootView {
    views: ({ updateCard: card })
    Component {
        id: card
        AppUpdateCard {}
    }
}
)";

// The account page as a host shows it, over the model's account.
QString accountPage(const char* titleKey, const char* section)
{
    // %1 is the title key, read as UTF-8 because the keys are Chinese source texts; %2 is the
    // section, read as Latin-1.
    return QString::fromUtf8(R"(
import QtQuick
import Pellowmar.Ui
import Pellowmar.Account
Rectangle {
    property var appModel
    color: Colors.paper
    Binding { target: Environment; property: "language"; value: appModel.language }
    AccountPage {
        anchors.fill: parent
        account: appModel.account
        titleKey: "%1"
        section: "%2"
    }
}
)").arg(QString::fromUtf8(titleKey), QString::fromLatin1(section));
}

// The settings' update panel as the updates category shows it.
const char* const updateSettings = R"(
import QtQuick
import Pellowmar.Ui
import Pellowmar.Update
Rectangle {
    property var appModel
    color: Colors.paper
    Binding { target: Environment; property: "language"; value: appModel.language }
    AppUpdateSettings {
        x: 26
        y: 30
        width: parent.width - 52
        appModel: parent.appModel
    }
}
)";

// The first-download screen over the object `download` of the engine.
const char* const downloadView = R"(
import QtQuick
import Pellowmar.FlowUi
ContentDownloadView {
    download: renderDownload
    brandFolder: renderBrandFolder
    language: renderLanguage
}
)";

// A first download whose attempt fails at once with `error`, or that shows
// `fraction` without an attempt.
std::unique_ptr<ContentDownload> renderedDownload(std::exception_ptr error, double fraction)
{
    // The sync step rethrows `error` when there is one and otherwise finishes without work.
    ContentDownload::Steps steps;
    steps.sync = [error](ContentDownload::Progress, CancellationToken) -> QCoro::Task<> {
        if (error)
            std::rethrow_exception(error);
        co_return;
    };
    // Housekeeping always yields no live content, so nothing is handed on to the callback below.
    steps.housekeeping = [](CancellationToken) -> QCoro::Task<std::optional<ContentLibrary::LiveContent>> {
        co_return std::nullopt;
    };
    auto download = std::make_unique<ContentDownload>(std::move(steps), [](ContentLibrary::LiveContent) {});
    // With an error, begin() starts the attempt that fails; without one, report(fraction) only
    // shows progress, and no attempt is made.
    if (error)
        download->begin();
    else
        download->report(fraction);
    return download;
}

// A failure of the last locate run.
FlowFailure alignmentFailure(GalleryAlignmentError::Case reason)
{
    // Wraps a gallery alignment error as the flow failure the locate error page shows.
    return FlowFailure {GalleryAlignmentError(std::move(reason))};
}

// Presses the first item and holds it over the second.
void holdCard(QQuickWindow& window, const char* from, const char* over)
{
    // A name that finds no item gives QPoint(), the window's top-left corner.
    const auto centre = [&](const char* name) {
        QQuickItem* item = test::findItem(window.contentItem(), QString::fromLatin1(name));
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint();
    };
    const QPoint start = centre(from);
    // The drag ends 18 pixels right of and 10 below the target's centre.
    const QPoint end = centre(over) + QPoint(18, 10);
    QTest::mousePress(&window, Qt::LeftButton, {}, start);
    // Twelve moves of equal size: step 6 is halfway between the two points. The button is never
    // released, so the picture shows the card still held.
    for (int step = 1; step <= 12; ++step)
        QTest::mouseMove(&window, start + (end - start) * step / 12);
    QTest::qWait(300);
}

// What becomes of each rendered state.
struct Output {
    // Empty means no picture is written.
    QString folder; // where its picture goes; none when empty
    UILanguage language = UILanguage::en;
    bool checkFit = false;
    int holdMs = 0;
};

// Builds the state's view over `model` in its own window, waits until it is laid out, runs the
// state's action, then checks the texts and/or writes the picture. Fit problems are added to
// `problems`. It returns false only when the view cannot be made, shown, settled or saved.
bool render(QQmlEngine& engine, FakePellowmarModel& model, const State& state, const Output& output, int& problems)
{
    QQmlComponent component(&engine);
    // A "file:" string is loaded from its URL. Anything else is inline QML, given a local file URL
    // as its base.
    if (state.qml.startsWith("file:"))
        component.loadUrl(QUrl(state.qml));
    else
        component.setData(state.qml.toUtf8(), QUrl::fromLocalFile("/ui-render/view.qml"));
    // The object is created in two steps so appModel can be set as an initial property before
    // completeCreate() evaluates the remaining bindings.
    QObject* made = component.beginCreate(engine.rootContext());
    if (!made) {
        std::fprintf(stderr, "%s: %s\n", state.name, qPrintable(component.errorString()));
        return false;
    }
    // Only when the root declares appModel; views such as the download screen have none.
    if (made->metaObject()->indexOfProperty("appModel") >= 0)
        component.setInitialProperties(made, {{"appModel", QVariant::fromValue<QObject*>(&model)}});
    component.completeCreate();
    // Declared before the window, so the item is destroyed after it.
    std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(made));
    QQuickWindow window;
    window.resize(state.size);
    item->setParentItem(window.contentItem());
    item->setSize(state.size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "%s: the window was never shown\n", state.name);
        return false;
    }
    // A check or a picture of a page half laid out shows texts running into
    // each other that the settled page keeps apart.
    if (!test::waitUntilLaidOut(window)) {
        std::fprintf(stderr, "%s: the view never settled\n", state.name);
        return false;
    }
    if (state.act) {
        state.act(window);
        if (!test::waitUntilLaidOut(window)) {
            std::fprintf(stderr, "%s: the view never settled after its action\n", state.name);
            return false;
        }
    }
    // Each problem is printed with the state and language codes, and counted for the exit status.
    if (output.checkFit) {
        const QStringList found = test::textFitProblems(window, output.language);
        for (const QString& problem : found)
            std::printf("%s [%s]: %s\n", state.name, std::string(output.language.rawValue()).c_str(), qPrintable(problem));
        problems += int(found.size());
    }
    if (!output.folder.isEmpty()) {
        // One picture per state, named after it, for example "home-full.png" in the output folder.
        const QString path = QDir(output.folder).filePath(QString::fromLatin1(state.name) + ".png");
        if (!window.grabWindow().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
    }
    // Flushed so this state's lines are written before the next state's and before any hold.
    std::fflush(stdout);
    // Time for a screenshot of the whole display, when on one.
    if (output.holdMs > 0)
        QTest::qWait(output.holdMs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; otherwise drawing is offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Must be set before the application and any window exist.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Installed before any QML is loaded, so loops during setup are counted too.
    BindingLoopWatch::install();
    QCommandLineParser parser;
    parser.addOption({"out", "Folder of the pictures.", "folder", "."});
    parser.addOption({"language", "Interface language code.", "code", "en"});
    parser.addOption({"hold", "Keep each window this many milliseconds after it is pictured.", "ms", "0"});
    parser.addOption({"only", "Render only the state of this name.", "name"});
    parser.addOption({"site", "Show the performer picker's portraits from this site origin.", "origin"});
    parser.addOption({"check-fit", "Check that every text fits its box (see text-fit.h); list those that do not."});
    parser.addOption({"view", "Draw this QML file (a view that may have `appModel`) in place of the states.", "file"});
    parser.addHelpOption();
    parser.process(app);
    // Defaults to the current folder.
    const QString folder = parser.value("out");
    // "all" renders every state in each interface language, one folder each.
    const QStringList languages = parser.value("language") == QLatin1String("all")
        ? QStringList {"zh-Hans", "zh-Hant", "en", "fr", "de", "ja", "ko", "es"}
        : QStringList {parser.value("language")};
    const bool checkFit = parser.isSet("check-fit");
    bool ok = true;
    int problems = 0;
    for (const QString& language : languages) {
        // The check alone writes no pictures unless it is given a folder.
        Output output;
        // Without --check-fit, pictures always go to the folder. With it, they go there only when
        // --out was given. With "all", each language writes to a subfolder named by its code, for
        // example <folder>/fr.
        output.folder = !checkFit || parser.isSet("out") ? (languages.size() > 1 ? QDir(folder).filePath(language) : folder) : QString();
        // An unknown code falls back to English.
        output.language = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::en);
        output.checkFit = checkFit;
        output.holdMs = parser.value("hold").toInt();
        // Error descriptions and other texts without a model at hand read the
        // process's language.
        UILanguage::setCurrent(output.language);
        // Creates the folder and its parents when missing.
        if (!output.folder.isEmpty())
            QDir().mkpath(output.folder);

        // Every desktop-based state starts here: the desktop page, live, with the brand images and
        // the apply hint in this pass's language.
        const auto desktop = [language](FakePellowmarModel& m) {
            const UILanguage uiLanguage = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::en);
            m.setLanguage(uiLanguage);
            m.setPage(AppPage::Desktop);
            m.setLiveValue(true);
            m.changeAnswers([uiLanguage](auto& a) {
                a.brand = {{BrandImage::Wordmark, brandPicture("wordmark.png")},
                    {BrandImage::JapaneseWordmark, brandPicture("wordmark-ja.png")},
                    {BrandImage::ChineseTagline, brandPicture("tagline-zh.png")},
                    {BrandImage::JapaneseTagline, brandPicture("tagline-ja.png")},
                    {BrandImage::Symbol, brandPicture("symbol.png")}};
                // Copy::text gives the hint in the pass's language from its Chinese source text.
                a.applyHint = QString::fromStdString(Copy::text("点击「应用并检测」，再按指引摆放小组件。", uiLanguage));
            });
        };
        // With a site, the picker asks it for portraits as it does over downloaded
        // content, and the picture waits for them.
        const QString site = parser.value("site");
        // Set in the environment for the rest of the process, so every later pass and state sees
        // the same site.
        if (!site.isEmpty())
            qputenv("PELLOWMAR_SITE_ORIGIN", site.toUtf8());
        const auto pickerWithSite = [&](FakePellowmarModel& m) {
            desktop(m);
            test::setUpPicker(m);
            // The picker is told it has a content library only when a site was given.
            m.changeAnswers([&](auto& a) { a.hasContentLibrary = !site.isEmpty(); });
        };
        const auto waitForPortraits = [](QQuickWindow& window) {
            QQuickItem* picker = test::findItem(window.contentItem(), QStringLiteral("performerPicker"));
            QObject* previews = picker ? picker->property("previews").value<QObject*>() : nullptr;
            // Polls the previews' loading flag every 50 ms, up to 100 times (about 5 seconds).
            for (int i = 0; previews && i < 100 && previews->property("loading").toBool(); ++i)
                QTest::qWait(50);
            // Then the cards' portraits, fetched and decoded off this thread.
            const std::function<bool(QQuickItem*)> loading = [&loading](QQuickItem* item) {
                const auto* portrait = qobject_cast<SitePortraitImage*>(item);
                if (portrait && portrait->status() == SitePortraitImage::Loading)
                    return true;
                const QList<QQuickItem*> children = item->childItems();
                return std::any_of(children.begin(), children.end(), loading);
            };
            QTest::qWait(200);
            (void)QTest::qWaitFor([&] { return !picker || !loading(picker); }, 10'000);
            QTest::qWait(200);
        };
        // Returns a setUp that shows an account page built from `inputs` in this pass's language.
        const auto account = [language](AccountPageInputs inputs) {
            return [language, inputs](FakePellowmarModel& m) {
                m.setLanguage(UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::en));
                QObject* shown = test::shownAccount(inputs, &m);
                m.changeAnswers([shown](auto& a) { a.account = shown; });
            };
        };
        // The credential follows whether an account is signed in, and all three providers are
        // offered and enabled.
        const auto accountIn = [](AccountStore::Page page, std::optional<PellowmarAccount> signedIn, bool pending) {
            AccountPageInputs in;
            in.page = page;
            in.account = std::move(signedIn);
            in.hasCredential = in.account.has_value();
            in.hasPendingFlow = pending;
            in.providers = {{"apple", true}, {"google", true}, {"passkey", true}};
            return in;
        };
        // Each variant below starts from a page built by accountIn and changes only the fields its
        // state is about.
        auto busyWithFailure = accountIn(AccountStore::Page::account, test::renderedAccount({"apple"}, 1), false);
        busyWithFailure.busy = true;
        busyWithFailure.failureCode = "NETWORK_UNKNOWN";
        auto unconfigured = accountIn(AccountStore::Page::account, std::nullopt, false);
        // No providers at all, for the unconfigured sign-in page.
        unconfigured.providers.clear();
        auto credentialHeld = accountIn(AccountStore::Page::account, std::nullopt, false);
        credentialHeld.hasCredential = true;
        credentialHeld.failureCode = "KEYCHAIN_UNAVAILABLE";
        auto noKeyringService = accountIn(AccountStore::Page::account, std::nullopt, false);
        noKeyringService.failureCode = "KEYCHAIN_UNAVAILABLE";
        // The same keychain failure as credentialHeld, with the missing-service problem attached
        // and no credential.
        noKeyringService.keychainProblem = KeychainProblem::noService;
        auto linking = accountIn(AccountStore::Page::linkConfirm, test::renderedAccount({"google"}), true);
        // Linking offers the apple identity to an account signed in with google.
        linking.providerIdentity = "apple";
        const auto update = [language](test::ShownUpdate stage) {
            return [language, stage](FakePellowmarModel& m) {
                // The updater words its version in the process's language.
                UILanguage::setCurrent(UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::en));
                // The model then takes the language just set as current.
                m.setLanguage(UILanguage::current());
                QObject* updater = test::shownUpdater(stage, &m);
                m.changeAnswers([updater](auto& a) { a.appUpdater = updater; });
            };
        };
        // The key is the Chinese source title, the same one used to look up its translation.
        const QString accountCentre = accountPage("账户中心", "all");
        // A file URL, so render() loads it by URL instead of as inline text.
        const QString gallery = QUrl::fromLocalFile(QStringLiteral(PELLOWMAR_UI_TESTS "/KitGallery.qml")).toString();
        const auto flowPage = [&](AppPage page, int rows, int columns) {
            // The page is set last, because desktop() sets the desktop page first. The grid is
            // filled in every cell, for example 3 by 3 gives nine scenes.
            return [=](FakePellowmarModel& m) {
                desktop(m);
                test::setUpHome(m, rows, columns, test::filledCells(rows * columns));
                m.changeAnswers([=](auto& a) { a.placementGrid = GridSizeRecord {rows, columns}; });
                m.setPage(page);
            };
        };
        const auto settings = [&](FakePellowmarModel& m, SettingsCategory category) {
            desktop(m);
            // Every settings state has the same filled 3 by 3 home behind it.
            test::setUpHome(m, 3, 3, test::filledCells(9));
            m.setPage(AppPage::Settings);
            m.setSettingsCategory(category);
        };
        const auto measuredUsage = [](FakePellowmarModel& m) {
            LocalDataUsage usage;
            // Sizes are in bytes: 48.2 MB for the first performer's animations, 3.4 MB of other
            // data and 12.6 MB for one retired performer.
            usage.animations = {{m.state().performers.front(), 48'200'000}};
            usage.otherBytes = 3'400'000;
            usage.retired = {{"lumen", "Lumen", 12'600'000}};
            return usage;
        };
        const auto locating = [&](FakePellowmarModel& m) {
            flowPage(AppPage::Locating, 2, 3)(m);
            // Six detections for the 2 by 3 grid, all six slots identified, two scenes confirmed,
            // shown at the receipts step.
            m.setDetectionTotal(6);
            m.setDetectionStep(DetectionStep::Receipts);
            m.setDetectionIdentities({0, 1, 2, 3, 4, 5});
            m.setIdentifiedSlots({0, 1, 2, 3, 4, 5});
            m.setConfirmedScenes({0, 1});
        };
        // Each entry gives a name (also the picture's file name and the --only key), its model
        // setup, its QML, an optional window size and an optional action.
        std::vector<State> states = {
            {"kit", desktop, gallery, {760, 640}},
            {"root-desktop", desktop, rootView},
            {"root-frequency-menu", [&](auto& m) { desktop(m); m.setFrequencyValue(Frequency::FiveMinutes); m.setFrequencyMenu(true); }, rootView},
            {"root-paused", [&](auto& m) { desktop(m); m.setLiveValue(false); }, rootView},
            {"root-review", [&](auto& m) { desktop(m); m.setLayoutReviewRequired(true); }, rootView},
            {"root-settings-panel", [&](auto& m) { desktop(m); m.setPage(AppPage::Settings); }, rootView},
            {"root-scenes-dialog", [&](auto& m) { desktop(m); m.setDialog(AppDialog::Scenes); }, rootView},
            {"root-help", [&](auto& m) { desktop(m); m.setPage(AppPage::Help); }, rootView},
            {"root-onboarding", [&](auto& m) { desktop(m); m.setPage(AppPage::Place); }, rootView},
            {"root-narrow-tall", desktop, rootView, {700, 900}},
            {"home-empty", [&](auto& m) { desktop(m); test::setUpHome(m, 2, 2, {}); }, rootView},
            {"home-full", [&](auto& m) { desktop(m); test::setUpHome(m, 3, 3, test::filledCells(9)); }, rootView},
            {"home-dragging", [&](auto& m) { desktop(m); test::setUpHome(m, 3, 3, test::filledCells(9)); }, rootView,
                {760, 640}, [](QQuickWindow& window) { holdCard(window, "slot0", "slot4"); }},
            {"home-custom-partly-filled", [&](auto& m) {
                desktop(m);
                // Three rows by two columns with only four cells listed, two of them empty, and
                // slot 2 highlighted.
                test::setUpHome(m, 3, 2, {test::firstHomeScene, std::nullopt, test::firstHomeScene + 4, std::nullopt});
                m.setHighlightedSlot(2);
            }, rootView},
            {"home-wide", [&](auto& m) { desktop(m); test::setUpHome(m, 2, 3, test::filledCells(6)); }, rootView, {1100, 760}},
            {"home-loading", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 3, 3, test::filledCells(9));
                m.changeAnswers([](auto& a) { a.sceneFilesReady = false; });
                m.setLoadingPerformer(m.state().performers.front());
                m.setPerformerProgress(0.427);
            }, rootView},
            {"home-unavailable", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 2, 2, {});
                m.changeAnswers([](auto& a) { a.currentPerformerUnavailable = true; a.sceneFilesReady = false; });
            }, rootView},
            {"home-unavailable-scene", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 2, 3, {test::firstHomeScene, std::nullopt, test::firstHomeScene + 2});
                DesktopDraft draft = m.state().draft;
                // Slot 1 is unavailable with a named performer's scene and slot 3 with a number
                // only.
                draft.unavailable[1] = SavedDesktopDraft::Scene {std::string("hel-rider/old-bridge"), 7};
                draft.unavailable[3] = SavedDesktopDraft::Scene {std::nullopt, 8};
                m.setDraft(draft);
            }, rootView},
            {"home-applied", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 2, 2, test::filledCells(4));
                m.changeAnswers([](auto& a) { a.canApply = true; a.hasUnappliedChanges = true; });
            }, rootView},
            // Placed and playing, but the desktop could not show the stage:
            // the action bar says why it is paused.
            {"home-stage-not-shown", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 2, 2, test::filledCells(4));
                // A published 2 by 2 composition that is located but whose overlay failed.
                m.setPublication(PublishedDesktop {Uuid(), DesktopComposition {"hel-rider", {2, 2}, {101, 102, 103, 104}}, Date(), 3, {}});
                m.setLocated(true);
                m.setOverlayFailed(true);
            }, rootView},
            {"scene-picker", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 3, 3, {test::firstHomeScene, std::nullopt, test::firstHomeScene + 2});
                m.changeAnswers([](auto& a) { a.placeableScenes = {104, 105, 106, 107, 108, 109}; });
                m.setPickerSlot(0);
                m.setDialog(AppDialog::Scenes);
            }, rootView},
            {"performer-picker", pickerWithSite, rootView, {760, 640}, waitForPortraits},
            {"performer-picker-update", pickerWithSite, rootView, {760, 640}, [&](QQuickWindow& window) {
                // The performer that waits for a newer app, searched for by its
                // name as a person would type it.
                QQuickItem* picker = test::findItem(window.contentItem(), QStringLiteral("performerPicker"));
                if (picker)
                    picker->setProperty("query", QString::fromStdString(Copy::text(Performer::builtIn()[6].name, output.language)));
                waitForPortraits(window);
            }},
            {"performer-picker-empty", [&](auto& m) {
                desktop(m);
                test::setUpPicker(m);
                m.setPickerPerformer(std::nullopt);
            }, rootView, {760, 640}, [](QQuickWindow& window) {
                QQuickItem* picker = test::findItem(window.contentItem(), QStringLiteral("performerPicker"));
                if (picker)
                    picker->setProperty("query", QStringLiteral("nobody"));
            }},
            {"flow-place-first", flowPage(AppPage::Place, 2, 2), rootView},
            {"flow-place-more", [&](auto& m) {
                flowPage(AppPage::Place, 3, 3)(m);
                m.setPublication(PublishedDesktop {Uuid(), DesktopComposition {"hel-rider", {2, 2}, {101, 102, 103, 104}}, Date(), 3, {}});
            }, rootView},
            {"flow-place-short", flowPage(AppPage::Place, 3, 3), rootView, {760, 420}},
            {"flow-permission", [&](auto& m) {
                flowPage(AppPage::Permission, 2, 2)(m);
                m.setPermissionDenied(true);
            }, rootView},
            {"flow-locating", locating, rootView},
            {"flow-locate-error", [&](auto& m) {
                locating(m);
                m.setPage(AppPage::LocateError);
                // A layout error comparing the two grid sizes given.
                m.setFailure(alignmentFailure(GalleryAlignmentError::Layout {{2, 3}, {3, 2}}));
            }, rootView},
            {"flow-locate-duplicates", [&](auto& m) {
                locating(m);
                m.setPage(AppPage::LocateError);
                m.setFailure(alignmentFailure(GalleryAlignmentError::DuplicateNumbers {{1, 4}}));
            }, rootView},
            // A performer's own refusal that was too long to use.
            {"flow-locate-refused", [&](auto& m) {
                locating(m);
                m.setPage(AppPage::LocateError);
                // The refusal text is taken in the pass's language, as the performer would have
                // sent it.
                m.setFailure(FlowFailure {FlowFailure::Other {Copy::text(unnamedGeometryRefusal, output.language)}});
            }, rootView},
            {"flow-locate-unnumbered", [&](auto& m) {
                locating(m);
                m.setPage(AppPage::LocateError);
                m.setFailure(alignmentFailure(GalleryAlignmentError::Unnumbered {2}));
            }, rootView},
            {"flow-sync-error", [&](auto& m) {
                locating(m);
                m.setPage(AppPage::SyncError);
                m.setFailure(FlowFailure {FlowFailure::NotRead {{2, 5}}});
            }, rootView},
            {"flow-ready", flowPage(AppPage::Ready, 3, 3), rootView},
            {"flow-resume", flowPage(AppPage::Resume, 3, 3), rootView},
            {"settings-general", [&](auto& m) { settings(m, SettingsCategory::General); }, rootView},
            {"settings-general-restart", [&](auto& m) {
                settings(m, SettingsCategory::General);
                m.changeAnswers([](auto& a) { a.languageRestartNeeded = true; });
                m.setLanguageRestartPrompt(true);
            }, rootView},
            {"settings-general-no-tray", [&](auto& m) {
                settings(m, SettingsCategory::General);
                m.setSystemTrayAvailable(false);
            }, rootView},
            {"settings-desktop", [&](auto& m) {
                settings(m, SettingsCategory::Desktop);
                m.setPermission(true);
                m.setNotice(Copy::text("还没有布置小组件", m.state().language));
            }, rootView},
            {"settings-desktop-no-capture", [&](auto& m) { settings(m, SettingsCategory::Desktop); }, rootView},
            {"settings-data", [&](auto& m) {
                settings(m, SettingsCategory::Data);
                m.setLocalDataUsage(measuredUsage(m));
            }, rootView},
            {"settings-data-measuring", [&](auto& m) {
                settings(m, SettingsCategory::Data);
                m.setMeasuringLocalData(true);
            }, rootView},
            {"settings-data-failed", [&](auto& m) {
                settings(m, SettingsCategory::Data);
                m.setLocalDataError(Copy {m.state().language}.withCause(
                    "无法统计本地数据，请重试。", Copy::text("没有访问权限", m.state().language)));
            }, rootView},
            {"settings-account-slot", [&](auto& m) { settings(m, SettingsCategory::Account); }, rootView},
            // Opened on the account category, then another chosen with the mouse.
            {"settings-chosen-by-click", [&](auto& m) { settings(m, SettingsCategory::Account); }, rootView,
                {760, 640}, [](QQuickWindow& window) {
                    // Clicks 20 by 10 pixels inside the third category row, if it is found.
                    QQuickItem* row = test::findItem(window.contentItem(), QStringLiteral("category_2"));
                    if (row)
                        QTest::mouseClick(&window, Qt::LeftButton, {}, row->mapToScene(QPointF(20, 10)).toPoint());
                }},
            {"clear-data-all", [&](auto& m) {
                settings(m, SettingsCategory::Data);
                m.setLocalDataUsage(measuredUsage(m));
                m.setDialog(AppDialog::ClearData);
            }, rootView},
            {"clear-data-performer", [&](auto& m) {
                settings(m, SettingsCategory::Data);
                m.setLocalDataUsage(measuredUsage(m));
                m.setCleanupPerformer(m.state().performers.front());
                m.changeAnswers([](auto& a) { a.performersInUse = {"hel-rider"}; });
                m.setDialog(AppDialog::ClearData);
            }, rootView},
            {"help", [&](auto& m) { desktop(m); m.setPage(AppPage::Help); }, rootView},
            {"help-open", [&](auto& m) { desktop(m); m.setPage(AppPage::Help); }, rootView, {760, 640},
                [](QQuickWindow& window) {
                    // Opens the two questions in order, waiting after each so the second is
                    // clicked where it has moved to.
                    for (const char* name : {"question2", "question3"}) {
                        QQuickItem* item = test::findItem(window.contentItem(), QString::fromLatin1(name));
                        if (item)
                            QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(QPointF(20, 8)).toPoint());
                        // The next question moves down when this answer opens.
                        test::waitUntilLaidOut(window);
                    }
                }},
            {"download-progress", desktop, downloadView},
            {"download-failed", desktop, downloadView},
            {"download-refused", desktop, downloadView},
            {"custom-layouts", [&](auto& m) {
                desktop(m);
                test::setUpHome(m, 1, 5, test::filledCells(5));
                m.setDialog(AppDialog::Layouts);
            }, rootView},
        };
        // Built from the account and update helpers and appended after the other states.
        const std::vector<State> accountStates = {
            {"account-signed-out", account(accountIn(AccountStore::Page::account, std::nullopt, false)), accountCentre, {600, 640}},
            {"account-signed-out-unconfigured", account(unconfigured), accountCentre, {600, 640}},
            {"account-credential-held", account(credentialHeld), accountCentre, {600, 640}},
            {"account-no-keyring-service", account(noKeyringService), accountCentre, {600, 640}},
            {"account-signed-in", account(accountIn(AccountStore::Page::account, test::renderedAccount({"apple"}, 2), false)),
                accountCentre, {600, 900}},
            {"account-settings-security", account(accountIn(AccountStore::Page::account, test::renderedAccount({"apple", "google"}), false)),
                accountPage("登录与安全", "security"), {559, 640}},
            {"account-busy-with-failure", account(busyWithFailure), accountCentre, {600, 900}},
            {"account-sign-out-confirmation", account(accountIn(AccountStore::Page::account, test::renderedAccount({"apple"}), false)),
                accountCentre, {600, 900}, [](QQuickWindow& window) {
                    QQuickItem* page = test::findItem(window.contentItem(), QStringLiteral("accountPage"));
                    if (page)
                        page->setProperty("logoutConfirmation", true);
                }},
            {"account-provider-choice", account(accountIn(AccountStore::Page::providerChoice, std::nullopt, true)), accountCentre, {600, 640}},
            {"account-reauth", account(accountIn(AccountStore::Page::reauth, test::renderedAccount({"apple", "google"}, 1), true)),
                accountCentre, {600, 640}},
            {"account-link-confirm", account(linking), accountCentre, {600, 640}},
            {"account-delete-confirm", account(accountIn(AccountStore::Page::deleteConfirm, test::renderedAccount({"apple"}), true)),
                accountCentre, {600, 640}},
            {"account-passkey-remove-confirm",
                account(accountIn(AccountStore::Page::passkeyRemoveConfirm, test::renderedAccount({"apple"}, 1), true)),
                accountCentre, {600, 640}},
            {"update-local-build", update(test::ShownUpdate::localBuild), updateSettings, {559, 240}},
            {"update-not-checked", update(test::ShownUpdate::notChecked), updateSettings, {559, 240}},
            {"update-checking", update(test::ShownUpdate::checking), updateSettings, {559, 240}},
            {"update-downloading", update(test::ShownUpdate::downloading), updateSettings, {559, 240}},
            {"update-ready", update(test::ShownUpdate::ready), updateSettings, {559, 240}},
            {"update-failed", update(test::ShownUpdate::failed), updateSettings, {559, 240}},
            {"update-up-to-date", update(test::ShownUpdate::upToDate), updateSettings, {559, 240}},
            {"update-blocked-by-entries", update(test::ShownUpdate::blockedByEntries), updateSettings, {559, 240}},
            {"root-update-card", [&](auto& m) { desktop(m); update(test::ShownUpdate::ready)(m); }, rootWithUpdateCard},
        };
        states.insert(states.end(), accountStates.begin(), accountStates.end());
        // A view of one's own, over the desktop page's model, and nothing else.
        if (parser.isSet("view"))
            states = {
                {"view", desktop, QUrl::fromLocalFile(QFileInfo(parser.value("view")).absoluteFilePath()).toString()}};
        for (const State& state : states) {
            // Exact name match. A name that matches no state renders nothing and still exits with
            // success.
            if (parser.isSet("only") && parser.value("only") != QLatin1String(state.name))
                continue;
            // Entered before setUp, so loops raised while the model or view is built count against
            // this state.
            BindingLoopWatch::enter(state.name, output.language);
            // A new model and engine for each state keep one state's objects from reaching the
            // next.
            FakePellowmarModel model;
            // Every state is drawn in the language of the run, whatever it sets up.
            model.setLanguage(output.language);
            state.setUp(model);
            QQmlEngine engine;
            // The engine is prepared and the account, update and flow views are registered before
            // the view is created, since its QML imports them.
            prepareViewEngine(engine, &model);
            registerAccountViews();
            registerUpdateViews();
            prepareFlowViewEngine(engine);
            const QString name = QString::fromLatin1(state.name);
            std::unique_ptr<ContentDownload> download;
            if (name.startsWith("download-")) {
                // failed gives a damaged-content error, refused a refused one, any other download
                // state no error and progress 0.456.
                download = renderedDownload(name == "download-failed" ? std::make_exception_ptr(ContentError::damaged())
                        : name == "download-refused"                ? std::make_exception_ptr(ContentError::refused())
                                                                    : nullptr,
                    0.456);
                // These names are the context properties the download view's QML reads. `download`
                // outlives render() because both live in this loop body.
                engine.rootContext()->setContextProperty("renderDownload", download.get());
                engine.rootContext()->setContextProperty("renderLanguage", language);
                engine.rootContext()->setContextProperty("renderBrandFolder",
                    QUrl::fromLocalFile(QStringLiteral(PELLOWMAR_UI_RESOURCES "/Brand")));
            }
            // render() is called before ok is read, so every remaining state is still drawn after
            // one fails.
            ok = render(engine, model, state, output, problems) && ok;
        }
    }
    if (checkFit)
        std::printf("%d texts do not fit\n", problems);
    // The render check test reads this line, for example "1 binding loops" or "0 binding loops".
    std::printf("%d binding loops\n", BindingLoopWatch::loops());
    // Exits 0 only when every state rendered, no text failed the check and no binding loop was
    // reported; otherwise 1.
    return ok && problems == 0 && BindingLoopWatch::loops() == 0 ? 0 : 1;
}
