#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace pellowmar {

// An error as the update framework and its delegate pass it: a domain, a code
// and the text shown to the user.
struct UpdateError {
    std::string domain;
    int code = 0;
    std::string description;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};

// The framework's own domain and its code for "no update is available", which
// ends a cycle without being a failure.
inline constexpr const char* updateFrameworkErrorDomain = "dev.pellowmar.update-framework";
inline constexpr int noUpdateErrorCode = 1001;

// One update the feed offers, as the delegate sees it.
struct UpdateItem {
    // The version shown to the user, a release version ("1.4.1", "1.5.0-rc.1").
    std::string displayVersion;
    // The build number as the feed writes it; not necessarily a number.
    std::string buildString;
    // Empty for the default channel, else "beta" or "rc".
    std::string channel;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// How far the framework has got with an update it shows or asks about.
enum class UpdateItemStage : std::uint8_t { notDownloaded, downloaded, installing };

// What the user chose when an update was shown.
enum class UpdateUserChoice : std::uint8_t { skip, install, dismiss };

// The questions the framework asks the app and the events it reports, all on the
// main thread.
class UpdateFrameworkDelegate {
public:
    virtual ~UpdateFrameworkDelegate() = default;

    // Channels besides the default one whose items may be offered.
    virtual std::set<std::string> allowedChannels() const = 0;
    // An error refuses the update; the framework then treats it as not found.
    virtual std::optional<UpdateError> refusalOf(const UpdateItem& item) const = 0;

    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void willDownloadUpdate(const UpdateItem& item) = 0;
    virtual void didDownloadUpdate(const UpdateItem& item) = 0;
    virtual void userMadeChoice(UpdateUserChoice choice, const UpdateItem& item, UpdateItemStage stage) = 0;
    virtual void userDidCancelDownload() = 0;
    // The framework will install the downloaded update when the app quits. The
    // answer says whether the app installs it itself right away.
    virtual bool willInstallUpdateOnQuit(const UpdateItem& item) = 0;
    // The framework is about to install and relaunch. Answering true postpones
    // the relaunch: the framework then waits for `resume` to be called, which
    // may never happen.
    virtual bool shouldPostponeRelaunch(const UpdateItem& item, std::function<void()> resume) = 0;
    // The update the framework was to install when the app last quit could
    // not be installed; told once, when the framework starts.
    virtual void didFailToInstallOnQuit(const UpdateItem& item, const UpdateError& error) = 0;
    // A cycle (check, download, waiting) ended; no error when it simply ran out.
    virtual void didFinishUpdateCycle(const std::optional<UpdateError>& error) = 0;
    virtual bool supportsGentleScheduledUpdateReminders() const = 0;
    // The framework is about to show an update to the user.
    virtual void willShowUpdate(const UpdateItem& item, UpdateItemStage stage) = 0;

    // Versions as the framework's interface shows them.
    virtual std::string formatCurrentVersion() const = 0;
    virtual std::string formatUpdateVersion(const UpdateItem& item) const = 0;
};

// The self-update framework's controller: what the app's updater drives. One
// implementation serves the portable build (platform/); tests script a fake.
class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;

    // Starts the framework's updater with its delegate, which must outlive it;
    // scheduled background checks begin when automatic checks are on. Throws
    // UpdateFrameworkError when the framework cannot start.
    virtual void start(UpdateFrameworkDelegate& delegate) = 0;
    // False while a check or download runs, or before a successful start.
    virtual bool canCheckForUpdates() const = 0;
    // A user-initiated check; with an update already downloaded it presents that
    // update for installation instead.
    virtual void checkForUpdates() = 0;
    // A check, a download or an install is under way.
    virtual bool sessionInProgress() const = 0;
};

// Makes the framework's controller. Called once, when the updater starts.
using UpdateFrameworkFactory = std::function<std::unique_ptr<UpdateFramework>()>;

} // namespace pellowmar
