#pragma once
// The real app inside a display test: the delegate wired as the program wires
// it (live environment, live system services, the window and the status item
// on the session's X server), in the test's own process so that the test can
// press the window's controls with QTest and read the model it shows. Alerts
// are recorded instead of shown, and a quit ends the app's objects instead of
// the process. The widget host and the content service stay programs of their
// own, started by the test.
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace pellowmar {

class PellowmarDelegate;
class PellowmarModel;
class SetupWindow;
class SingleInstance;
class WindowSystem;

namespace test {

// The program's QApplication, made on first use and kept to the end.
void widgetApplication();

// Runs the event loop until `ready` holds; false when the deadline passes.
bool runUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline);

// A user's folders for one test: the environment variables the app, the widget
// host and the content service read point into a temporary folder, for this
// process and every program it starts, until the object goes.
class TestUser {
public:
    TestUser();

    const std::filesystem::path& home() const { return folder_.path(); }
    // The app's group container and its state folder.
    std::filesystem::path container() const;
    std::filesystem::path stateFolder() const;

private:
    TempDir folder_;
    std::vector<std::unique_ptr<ScopedEnv>> variables_;
};

// The programs a journey needs besides the app, each stopped with this object.
class Companions {
public:
    ~Companions();

    // Serves the published demo content on loopback, on a free port or on
    // `port`; its origin, which the app reads through PELLOWMAR_CONTENT_ENDPOINT
    // and PELLOWMAR_SITE_ORIGIN from now on. Empty when it did not start.
    QString serveContent(const std::filesystem::path& site, int port = 0);
    void stopContent();
    // Starts the widget host and waits until it answers.
    bool startWidgetHost();
    // Runs the host's command line ("add", "remove", "list" ...); its output,
    // or an empty optional when it failed.
    std::optional<QString> host(const QStringList& arguments);
    // The host's process when this object started it.
    QProcess* widgetHost() const { return host_.get(); }

private:
    std::unique_ptr<QProcess> content_;
    std::unique_ptr<QProcess> host_;
    std::unique_ptr<ScopedEnv> endpoint_;
    std::unique_ptr<ScopedEnv> site_;
};

class RunningApp {
public:
    // A language change starts `relaunchedProgram` in the new language, as
    // the app starts itself again; without one it fails (a journey does not
    // relaunch).
    explicit RunningApp(QString relaunchedProgram = {});
    ~RunningApp();

    // Finishes launching; true once the launch ended (model, first download,
    // relaunch or failure) within the deadline.
    bool launch(std::chrono::milliseconds deadline);
    // Asks the app to quit as its menus do and waits for it to be allowed to.
    bool quit(std::chrono::milliseconds deadline);

    PellowmarDelegate& delegate() const { return *delegate_; }
    PellowmarModel* model() const;
    SetupWindow* window() const;
    const std::vector<std::string>& alerts() const { return alerts_; }
    // The app asked to end its process.
    bool quitRequested() const { return quitAllowed_; }

    // The item of this object name in the window, or null.
    QQuickItem* item(const QString& objectName) const;
    // Presses the item in its centre with the left button; false when it is
    // not on screen.
    bool click(const QString& objectName);
    // Every visible text of the window with the item showing it.
    std::vector<std::pair<QString, QQuickItem*>> visibleTexts() const;
    // Saves what the window shows.
    void screenshot(const std::filesystem::path& file) const;

private:
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<PellowmarDelegate> delegate_;
    std::vector<std::string> alerts_;
    bool quitAllowed_ = false;
    bool launched_ = false;
};

// The published demo site the test fixture made, or empty.
std::filesystem::path demoSite();
// Where a test leaves its screenshots: its own folder in the build tree.
std::filesystem::path screenshotFolder(const std::string& test);
// The root screen's pixels in `area` (points, y down).
QImage screenPixels(const WindowSystem& windows, int x, int y, int width, int height);

} // namespace test
} // namespace pellowmar
