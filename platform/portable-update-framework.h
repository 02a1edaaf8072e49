#pragma once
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
    // The folder the portable build runs from, swapped whole by an install.
    std::filesystem::path installRoot;
    // The program inside an install, relative to its root.
    std::filesystem::path program = "bin/pellowmar";
    // The running build; only items with a larger build are offered.
    std::int64_t currentBuild = 0;
    std::string platform = std::string(currentUpdatePlatform());
    bool automaticChecks = true;
    std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    // Before the first scheduled check, so that the launch is not slowed.
    std::chrono::milliseconds firstCheckDelay = std::chrono::minutes(1);
};

// Framework error codes besides "no update" (1001).
enum class PortableUpdateErrorCode { notConfigured = 1, feedUnavailable = 2, downloadRefused = 3, installFailed = 4 };

// The update framework of the portable build: checks the signed feed on its
// schedule or when asked, downloads the newest allowed archive into a staging
// folder beside the install, checks its size and signature before unpacking,
// and installs it when the app quits by exchanging the install folder with the
// unpacked one in one step; then, when asked to restart, starts the new program.
// Main thread only.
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
    // the new version is in place. A failure leaves the old version and logs why.
    bool installOnQuit();

    // Runs one cycle; a background check when not interactive. Exposed so that
    // tests can await a cycle's end.
    QCoro::Task<> runCycle(bool interactive);

    bool hasReadyUpdate() const { return ready_.has_value(); }
    std::filesystem::path stagingRoot() const;
    void setInstallFault(std::function<void(InstallStep)> fault) { installFault_ = std::move(fault); }

private:
    QCoro::Task<std::optional<std::string>> fetchFeed();
    QCoro::Task<bool> download(const UpdateFeedItem& item, std::filesystem::path target);
    QCoro::Task<std::optional<std::filesystem::path>> unpack(std::filesystem::path archive, std::filesystem::path into);
    std::optional<UpdateFeedItem> newestOffered(const std::vector<UpdateFeedItem>& items) const;
    void presentReadyUpdate();
    void finishCycle(std::optional<UpdateError> error);
    UpdateError error(PortableUpdateErrorCode code, const char* source) const;

    PortableUpdateConfig config_;
    AppProcessControl& process_;
    QNetworkAccessManager* network_;
    UpdateFrameworkDelegate* delegate_ = nullptr;
    QTimer schedule_;
    bool busy_ = false;
    bool relaunchAfterInstall_ = false;
    bool installed_ = false;
    std::optional<UpdateFeedItem> ready_;
    std::filesystem::path readyFolder_;
    std::function<void(InstallStep)> installFault_;
};

// Whether a URL may carry update traffic: https, or http to a loopback host.
bool isAllowedUpdateUrl(const QUrl& url);

} // namespace pellowmar
