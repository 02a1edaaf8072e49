#pragma once
#include "platform/portable-install-contents.h"
#include "platform/portable-update-prompt.h"
#include "platform/update-feed.h"
#include "updater/update-framework.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace pellowmar {

class AppProcessControl;

// Where the portable build's updates come from and where they go.
struct PortableUpdateConfig {
    // The feed: https, or http on a loopback host for local runs and tests.
    QUrl feedUrl;
    // The Ed25519 public key that signs the archives, 32 raw bytes in Base64.
    std::string publicKey;
    // The folder the portable build runs from, replaced whole by an install; it
    // must be an install of ours (portable-update-install-root.h). The
    // framework works on it with its links resolved.
    std::filesystem::path installRoot;
    // The user's home folder, which an install never is nor holds.
    std::filesystem::path home;
    // The program inside an install, relative to its root.
    std::filesystem::path program = "bin/pellowmar";
    // The running build; only items with a larger build are offered.
    std::int64_t currentBuild = 0;
    std::string platform = std::string(currentUpdatePlatform());
    bool automaticChecks = true;
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    // Before the first scheduled check, so that the launch is not slowed.
    std::chrono::milliseconds firstCheckDelay = std::chrono::minutes(1);
    // Asks the user about a downloaded update; without one, a downloaded
    // update waits for the quit.
    PortableUpdatePrompt prompt;
};

// Framework error codes besides "no update" (1001).
enum class PortableUpdateErrorCode {
    notConfigured = 1,
    feedUnavailable = 2,
    downloadRefused = 3,
    installFailed = 4,
    notAnInstall = 5,
    // Its own install, holding something that is not the app's.
    foreignContent = 6,
};

// The update framework of the portable build: checks the feed on its schedule
// or when asked and offers the newest item whose release signature holds and
// that the app may install; downloads its archive to a staging folder beside
// the install, checking size and digest as it arrives, and unpacks it only when
// both match what was signed; checks that the archive is the signed release;
// then asks the user, and installs when the app quits by exchanging the install
// folder with the unpacked one in one step, starting the new program when the
// user chose to restart. It only ever replaces an install the portable installer
// marked as ours. Main thread only.
class PortableUpdateFramework : public QObject, public UpdateFramework {
    Q_OBJECT

public:
    // Installation steps a test may stop after, as a kill would.
    enum class InstallStep { unpackedChecked, exchanged };

    PortableUpdateFramework(PortableUpdateConfig config, AppProcessControl& process, QObject* parent = nullptr);
    ~PortableUpdateFramework() override;

    void start(UpdateFrameworkDelegate& delegate) override;
    bool canCheckForUpdates() const override;
    void checkForUpdates() override;
    bool sessionInProgress() const override { return busy_; }

    // Installs a ready update; the app's quit runs this once it has wound down
    // (start() connects it to the application's aboutToQuit). Returns whether
    // the new version is in place. A failure leaves the old version, logs why
    // and records it for the next start to tell. After the user's restart the
    // app is started again either way.
    bool installOnQuit();

    // Runs one cycle; a background check when not interactive. Exposed so that
    // tests can await a cycle's end.
    QCoro::Task<> runCycle(bool interactive);

    bool hasReadyUpdate() const { return ready_.has_value(); }
    // The sibling of the install that holds a download until it is installed.
    std::filesystem::path stagingRoot() const;
    // The sibling of the install that names the update whose install failed
    // at a quit, until the next start has told it.
    std::filesystem::path failedInstallRecord() const;
    void setInstallFault(std::function<void(InstallStep)> fault) { installFault_ = std::move(fault); }

private:
    QCoro::Task<std::optional<std::string>> fetchFeed();
    QCoro::Task<bool> download(const UpdateFeedItem& item, std::filesystem::path target);
    QCoro::Task<std::optional<std::filesystem::path>> unpack(
        std::filesystem::path archive, std::filesystem::path into, UpdateFeedItem item);
    std::optional<UpdateFeedItem> firstQualifying(
        std::vector<UpdateFeedItem> items, std::optional<UpdateError>& appRefusal) const;
    void presentReadyUpdate();
    // Reads what an earlier quit left about a failed install, tells
    // `delegate` unless this build is that update or newer, and forgets it.
    void takeFailedInstallRecord(UpdateFrameworkDelegate& delegate);
    // `refusal`: why the install folder could not be replaced, when it could not.
    void recordFailedInstall(const UpdateFeedItem& item, const std::optional<InstallRefusal>& refusal);
    UpdateError foreignContentError(const std::vector<std::string>& entries, bool more) const;
    void answer(const UpdateItem& item, bool installNow);
    void finishCycle(std::optional<UpdateError> error);
    UpdateError error(PortableUpdateErrorCode code, const char* source) const;

    PortableUpdateConfig config_;
    AppProcessControl& process_;
    QNetworkAccessManager* network_;
    UpdateFrameworkDelegate* delegate_ = nullptr;
    QTimer schedule_;
    bool busy_ = false;
    bool prompting_ = false;
    bool relaunchAfterInstall_ = false;
    bool installed_ = false;
    std::optional<UpdateFeedItem> ready_;
    std::filesystem::path readyFolder_;
    std::function<void(InstallStep)> installFault_;
};

// Whether a URL may carry update traffic: https, or http to a loopback host.
bool isAllowedUpdateUrl(const QUrl& url);

} // namespace pellowmar
