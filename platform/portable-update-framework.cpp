#include "platform/portable-update-framework.h"

#include "base/async-wakeup.h"
#include "base/base64.h"
#include "base/file.h"
#include "base/warning-log.h"
#include "platform/app-process-control.h"
#include "platform/ed25519-signature.h"
#include "platform/folder-swap.h"
#include "platform/portable-install-contents.h"
#include "platform/portable-update-archive.h"
#include "platform/portable-update-failed-install.h"
#include "platform/portable-update-install-root.h"
#include "platform/portable-update-signature.h"
#include "store/sha256-digest.h"
#include "text/copy.h"
#include "updater/release-version.h"
#include "updater/update-framework-error.h"
#include "updater/update-rules.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>

#include <algorithm>
#include <memory>
#include <system_error>

namespace pellowmar {

Q_LOGGING_CATEGORY(updateLog, "pellowmar.update")

namespace fs = std::filesystem;

namespace {

constexpr auto transferTimeout = std::chrono::seconds(60);
constexpr const char* installFailedText = "无法安装更新，当前版本保持不变。";
constexpr auto unpackTimeout = std::chrono::minutes(5);

// Waits until the reply has finished or `limit` has passed. The flow goes on
// from the event loop, never inside the reply's own signal (base/async-wakeup.h).
QCoro::Task<> replyFinished(QNetworkReply& reply, std::chrono::milliseconds limit)
{
    if (reply.isFinished())
        co_return;
    Wakeup wakeup;
    wakeup.wakeOn(&reply, &QNetworkReply::finished);
    wakeup.setTimeout(limit);
    co_await wakeup;
}

// Aborts the reply once the signal that its handler runs in is over: Qt goes
// on with the reply after the handler returns (a reply aborted inside the
// downloadProgress of its last data emits finished twice).
void abortAfterSignal(QNetworkReply* reply)
{
    QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
}

// Starts the process and waits until it has ended, could not start, or
// `limit` has passed; the flow goes on from the event loop.
QCoro::Task<> processEnded(QProcess& process, std::chrono::milliseconds limit)
{
    Wakeup wakeup;
    wakeup.wakeOn(&process, &QProcess::finished);
    const Wakeup::Notifier notify = wakeup.notifier();
    QObject::connect(&process, &QProcess::errorOccurred, &process, [notify](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            notify();
    });
    wakeup.setTimeout(limit);
    process.start();
    co_await wakeup;
}

QNetworkRequest updateRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    // A redirect could leave https; the feed and its archives are served where
    // the feed says.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(transferTimeout).count()));
    return request;
}

// Reads the status before the error: Qt reports 4xx and 5xx as errors too.
bool succeeded(QNetworkReply& reply, const char* what)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        qCWarning(updateLog).noquote() << what << "failed: HTTP status" << status << reply.errorString();
        return false;
    }
    if (reply.error() != QNetworkReply::NoError) {
        qCWarning(updateLog).noquote() << what << "failed:" << reply.errorString();
        return false;
    }
    return true;
}

bool isExecutableFile(const fs::path& path)
{
    std::error_code error;
    const auto status = fs::symlink_status(path, error);
    return !error && fs::is_regular_file(status)
        && (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

bool isAllowedUpdateUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

PortableUpdateFramework::PortableUpdateFramework(PortableUpdateConfig config, AppProcessControl& process, QObject* parent)
    : QObject(parent)
    , config_(std::move(config))
    , process_(process)
    , network_(new QNetworkAccessManager(this))
{
    // Checked, staged beside and exchanged: the install itself, never a link
    // on the way to it.
    if (!config_.installRoot.empty())
        config_.installRoot = resolvedInstallRoot(config_.installRoot);
    network_->setCookieJar(nullptr);
    schedule_.setSingleShot(true);
    connect(&schedule_, &QTimer::timeout, this, [this] {
        schedule_.start(config_.checkInterval);
        if (canCheckForUpdates())
            runCycle(false);
    });
}

PortableUpdateFramework::~PortableUpdateFramework() = default;

UpdateError PortableUpdateFramework::error(PortableUpdateErrorCode code, const char* source) const
{
    return UpdateError { updateFrameworkErrorDomain, static_cast<int>(code), Copy::text(source, UILanguage::current()) };
}

fs::path PortableUpdateFramework::stagingRoot() const
{
    // Beside the install, on the same file system, so that the two folders can
    // be exchanged in one step; under a name of ours, so that tidying it up never
    // takes a folder of someone else's.
    return config_.installRoot.parent_path() / ("." + config_.installRoot.filename().string() + ".pellowmar-update");
}

fs::path PortableUpdateFramework::failedInstallRecord() const
{
    return config_.installRoot.parent_path() / ("." + config_.installRoot.filename().string() + ".pellowmar-update-failed");
}

UpdateError PortableUpdateFramework::foreignContentError(const std::vector<std::string>& entries, bool more) const
{
    return UpdateError {updateFrameworkErrorDomain, static_cast<int>(PortableUpdateErrorCode::foreignContent),
        Copy {UILanguage::current()}.updateBlockedByForeignEntries(config_.installRoot.string(), entries, more)};
}

void PortableUpdateFramework::start(UpdateFrameworkDelegate& delegate)
{
    // The person who chose "Restart to Update" hears what came of it at the
    // start it led to, whatever else keeps this start from updating.
    takeFailedInstallRecord(delegate);

    const auto key = base64Decode(config_.publicKey);
    const auto refuse = [&](UpdateError refusal, const std::string& reason) {
        qCWarning(updateLog).noquote() << "update framework not started:" << QString::fromStdString(reason);
        throw UpdateFrameworkError(std::move(refusal));
    };
    const auto notConfigured = error(PortableUpdateErrorCode::notConfigured, "更新服务设置不完整。");
    if (!key || key->size() != 32)
        refuse(notConfigured, "the update key is not a 32-byte Ed25519 public key");
    if (!isAllowedUpdateUrl(config_.feedUrl))
        refuse(notConfigured, "the feed must be https (or http on a loopback host)");
    // An update replaces the whole install folder: anything but an install the
    // installer made would be lost with it.
    const auto notAnInstall = error(PortableUpdateErrorCode::notAnInstall,
        "pellowmar 不在自己的安装文件夹中运行，无法自动更新。请用安装脚本重新安装。");
    if (config_.installRoot.empty() || !isExecutableFile(config_.installRoot / config_.program))
        refuse(notAnInstall,
            "the app does not run from a portable install (" + (config_.installRoot / config_.program).string() + ")");
    if (const auto refusal = installRootRefusal(config_.installRoot, config_.home)) {
        // Its own install, with something of someone else's in it: that is
        // what the person can mend, by moving it out.
        refuse(refusal->foreignEntries.empty()
                ? notAnInstall
                : foreignContentError(refusal->foreignEntries, refusal->moreForeignEntries),
            "the folder " + config_.installRoot.string() + " may not be replaced: " + refusal->reason);
    }

    // What an earlier run left: an unfinished download, or the old version after
    // an install that was stopped before it could tidy up.
    removeQuietly(stagingRoot());
    delegate_ = &delegate;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PortableUpdateFramework::installOnQuit, Qt::UniqueConnection);
    if (config_.automaticChecks)
        schedule_.start(config_.firstCheckDelay);
}

void PortableUpdateFramework::takeFailedInstallRecord(UpdateFrameworkDelegate& delegate)
{
    // The record lies beside the folder the app runs from, whatever that is;
    // without one there is no place to look.
    if (!config_.installRoot.is_absolute() || !config_.installRoot.has_filename())
        return;
    const auto record = failedInstallRecord();
    std::optional<std::string> text;
    try {
        text = readFileIfExists(record, FollowLinks::no, longestFailedInstallRecord);
    } catch (const FileError& failure) {
        qCWarning(updateLog).noquote() << "the record of a failed update install is unreadable:" << failure.what();
    }
    // Told once: the record goes whatever it holds, and the update may be
    // offered and tried again.
    std::error_code removed;
    if (fs::remove(record, removed); removed && removed != std::errc::no_such_file_or_directory)
        qCWarning(updateLog).noquote() << "the record of a failed update install cannot be removed:"
                                       << QString::fromStdString(removed.message());
    const auto failure = text ? parseFailedInstallRecord(*text) : std::nullopt;
    // Unreadable, or this build is that update or a newer one: nothing to tell.
    if (!failure || updateBuild(failure->build) <= config_.currentBuild)
        return;
    qCWarning(updateLog).noquote() << "update" << QString::fromStdString(logExcerpt(failure->version))
                                   << "could not be installed when the app last quit";
    delegate.didFailToInstallOnQuit(UpdateItem {failure->version, failure->build, {}},
        failure->foreignEntries.empty()
            ? error(PortableUpdateErrorCode::installFailed, installFailedText)
            : foreignContentError(failure->foreignEntries, failure->moreForeignEntries));
}

void PortableUpdateFramework::recordFailedInstall(const UpdateFeedItem& item, const std::optional<InstallRefusal>& refusal)
{
    FailedInstall failed {item.item.displayVersion, item.item.buildString, item.sha256, {}, false};
    if (refusal) {
        failed.foreignEntries = refusal->foreignEntries;
        failed.moreForeignEntries = refusal->moreForeignEntries;
    }
    try {
        writeFileAtomically(failedInstallRecord(), failedInstallRecordText(failed));
    } catch (const FileError& failure) {
        qCWarning(updateLog).noquote() << "the failed update install cannot be recorded:" << failure.what();
    }
}

bool PortableUpdateFramework::canCheckForUpdates() const { return delegate_ && !busy_ && !installed_; }

void PortableUpdateFramework::checkForUpdates()
{
    if (!canCheckForUpdates())
        return;
    runCycle(true);
}

void PortableUpdateFramework::presentReadyUpdate()
{
    if (prompting_ || !ready_)
        return;
    const auto item = ready_->item;
    delegate_->willShowUpdate(item, UpdateItemStage::downloaded);
    if (!config_.prompt)
        return;
    prompting_ = true;
    QPointer<PortableUpdateFramework> self(this);
    config_.prompt({delegate_->formatUpdateVersion(item), delegate_->formatCurrentVersion()}, [self, item](bool installNow) {
        if (!self)
            return;
        self->prompting_ = false;
        self->answer(item, installNow);
    });
}

void PortableUpdateFramework::answer(const UpdateItem& item, bool installNow)
{
    if (!delegate_ || !ready_ || installed_)
        return;
    if (!installNow) {
        // Later: the update stays ready and installs when the app quits.
        delegate_->userMadeChoice(UpdateUserChoice::dismiss, item, UpdateItemStage::downloaded);
        return;
    }
    delegate_->userMadeChoice(UpdateUserChoice::install, item, UpdateItemStage::downloaded);
    relaunchAfterInstall_ = true;
    QPointer<PortableUpdateFramework> self(this);
    const auto quit = [self] {
        if (self)
            self->process_.requestQuit();
    };
    if (!delegate_->shouldPostponeRelaunch(item, quit))
        quit();
}

void PortableUpdateFramework::finishCycle(std::optional<UpdateError> failure)
{
    busy_ = false;
    if (delegate_)
        delegate_->didFinishUpdateCycle(failure);
}

std::optional<UpdateFeedItem> PortableUpdateFramework::firstQualifying(
    std::vector<UpdateFeedItem> items, std::optional<UpdateError>& appRefusal) const
{
    const auto name = [](const UpdateFeedItem& entry) {
        return QStringLiteral("update %1 (build %2)")
            .arg(QString::fromStdString(entry.item.displayVersion), QString::fromStdString(entry.item.buildString));
    };
    // Old releases and other channels are in every feed; a refusal is news.
    const auto skipped = [&](const UpdateFeedItem& entry, const QString& reason) {
        qCDebug(updateLog).noquote() << name(entry) << "skipped:" << reason;
    };
    const auto refused = [&](const UpdateFeedItem& entry, const QString& reason) {
        qCWarning(updateLog).noquote() << name(entry) << "refused:" << reason;
    };
    std::vector<std::pair<ReleaseVersion, UpdateFeedItem>> ordered;
    for (auto& entry : items) {
        if (const auto version = parseReleaseVersion(entry.item.displayVersion))
            ordered.emplace_back(*version, std::move(entry));
        else
            refused(entry, QStringLiteral("its version does not parse"));
    }
    // Newest first; a bad item does not hide the good ones behind it.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return b.first < a.first;
        return updateBuild(b.second.item.buildString) < updateBuild(a.second.item.buildString);
    });
    const auto channels = delegate_->allowedChannels();
    for (auto& [version, entry] : ordered) {
        const auto build = updateBuild(entry.item.buildString);
        if (build <= config_.currentBuild) {
            skipped(entry, QStringLiteral("not newer than the running build %1").arg(config_.currentBuild));
            continue;
        }
        if (!entry.item.channel.empty() && !channels.contains(entry.item.channel)) {
            skipped(entry, QStringLiteral("the channel %1 is not followed").arg(QString::fromStdString(entry.item.channel)));
            continue;
        }
        // The claims above are only the feed's word until the signature holds.
        if (!hasValidReleaseSignature(entry, config_.publicKey)) {
            refused(entry, QStringLiteral("its release signature does not match the update key"));
            continue;
        }
        if (auto refusal = delegate_->refusalOf(entry.item)) {
            refused(entry, QStringLiteral("the app's version rules do not allow it"));
            if (!appRefusal)
                appRefusal = std::move(refusal);
            continue;
        }
        return std::move(entry);
    }
    return std::nullopt;
}

QCoro::Task<> PortableUpdateFramework::runCycle(bool interactive)
{
    if (!delegate_ || busy_ || installed_)
        co_return;
    if (ready_) {
        if (interactive)
            presentReadyUpdate();
        co_return;
    }
    busy_ = true;
    QPointer<PortableUpdateFramework> self(this);

    const auto feed = co_await fetchFeed();
    if (!self)
        co_return;
    if (!feed) {
        finishCycle(error(PortableUpdateErrorCode::feedUnavailable, "无法连接更新服务，请稍后再试。"));
        co_return;
    }
    const auto noUpdate = UpdateError { updateFrameworkErrorDomain, noUpdateErrorCode, {} };
    if (feed->empty()) {
        finishCycle(noUpdate);
        co_return;
    }
    std::vector<std::string> log;
    auto items = parseUpdateFeed(*feed, config_.platform, log);
    for (const auto& line : log)
        qCWarning(updateLog).noquote() << QString::fromStdString(line);
    std::optional<UpdateError> appRefusal;
    const auto offered = items ? firstQualifying(std::move(*items), appRefusal) : std::nullopt;
    if (!offered) {
        // An item the app itself refused is reported as the app's refusal.
        finishCycle(appRefusal ? std::move(appRefusal) : noUpdate);
        co_return;
    }
    delegate_->didFindValidUpdate(offered->item);
    delegate_->willDownloadUpdate(offered->item);

    const auto staging = stagingRoot();
    removeQuietly(staging);
    std::error_code created;
    fs::create_directories(staging, created);
    const auto archive = staging / "update.tar.gz";
    const bool verified = !created && co_await download(*offered, archive);
    if (!self)
        co_return;
    if (!verified) {
        removeQuietly(staging);
        finishCycle(error(PortableUpdateErrorCode::downloadRefused, "更新文件未通过校验，已丢弃。"));
        co_return;
    }
    const auto folder = co_await unpack(archive, staging / "unpacked", *offered);
    if (!self)
        co_return;
    if (!folder) {
        removeQuietly(staging);
        finishCycle(error(PortableUpdateErrorCode::installFailed, installFailedText));
        co_return;
    }
    removeQuietly(archive);
    ready_ = offered;
    readyFolder_ = *folder;
    delegate_->didDownloadUpdate(offered->item);
    delegate_->willInstallUpdateOnQuit(offered->item);
    qCInfo(updateLog).noquote() << "update" << QString::fromStdString(offered->item.displayVersion)
                                << "verified; it installs when the app quits";
    finishCycle(std::nullopt);
    // The user asked: the answer is the question what to do with it.
    if (interactive)
        presentReadyUpdate();
}

QCoro::Task<std::optional<std::string>> PortableUpdateFramework::fetchFeed()
{
    std::unique_ptr<QNetworkReply> reply(network_->get(updateRequest(config_.feedUrl)));
    QNetworkReply* raw = reply.get();
    // Stops at once when the feed grows past what a feed may hold.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge](qint64 received, qint64 total) {
        if (!*tooLarge && (received > maximumUpdateFeedBytes || total > maximumUpdateFeedBytes)) {
            *tooLarge = true;
            abortAfterSignal(raw);
        }
    });
    co_await replyFinished(*raw, std::chrono::duration_cast<std::chrono::milliseconds>(transferTimeout));
    if (!raw->isFinished()) {
        raw->abort();
        qCWarning(updateLog) << "update feed failed: no answer in time";
        co_return std::nullopt;
    }
    if (*tooLarge) {
        // Not a feed of ours: ignored like a malformed one, not a failure to reach it.
        qCWarning(updateLog) << "update feed ignored: more than" << maximumUpdateFeedBytes << "bytes";
        co_return std::string();
    }
    if (!succeeded(*raw, "update feed"))
        co_return std::nullopt;
    co_return raw->readAll().toStdString();
}

QCoro::Task<bool> PortableUpdateFramework::download(const UpdateFeedItem& item, fs::path target)
{
    const QUrl url(QString::fromStdString(item.url));
    const auto version = QString::fromStdString(item.item.displayVersion);
    if (!isAllowedUpdateUrl(url)) {
        qCWarning(updateLog).noquote() << "update" << version << "refused: its download address is not https";
        co_return false;
    }
    auto file = std::make_shared<QFile>(QString::fromStdString(target.string()));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(updateLog).noquote() << "update" << version << "not downloaded:" << file->errorString();
        co_return false;
    }
    // The archive goes to disk as it arrives, hashed on the way; never more
    // than the signed size is taken.
    struct Progress {
        std::int64_t received = 0;
        bool tooLong = false;
        bool writeFailed = false;
        Sha256Stream digest;
    };
    auto progress = std::make_shared<Progress>();
    const auto limit = item.size;
    std::unique_ptr<QNetworkReply> reply(network_->get(updateRequest(url)));
    QNetworkReply* raw = reply.get();
    // What arrives once the download is refused is neither kept nor waited
    // for: the reply is aborted as soon as the signal that told is over.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, progress, limit](qint64, qint64 total) {
        if (total > limit && !progress->tooLong && !progress->writeFailed) {
            progress->tooLong = true;
            abortAfterSignal(raw);
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, file, progress, limit] {
        if (progress->tooLong || progress->writeFailed)
            return;
        const auto chunk = raw->readAll();
        progress->received += chunk.size();
        if (progress->received > limit) {
            progress->tooLong = true;
            abortAfterSignal(raw);
            return;
        }
        progress->digest.add(std::string_view(chunk.constData(), static_cast<std::size_t>(chunk.size())));
        if (file->write(chunk) != chunk.size()) {
            progress->writeFailed = true;
            abortAfterSignal(raw);
        }
    });
    co_await replyFinished(*raw, std::chrono::hours(1));
    const bool flushed = file->flush();
    file->close();
    if (progress->tooLong) {
        qCWarning(updateLog).noquote() << "update" << version << "refused: the download is larger than the signed"
                                       << limit << "bytes";
        co_return false;
    }
    if (progress->writeFailed || !flushed) {
        qCWarning(updateLog).noquote() << "update" << version << "not downloaded:" << file->errorString();
        co_return false;
    }
    if (!succeeded(*reply, "update download"))
        co_return false;
    if (progress->received != limit) {
        qCWarning(updateLog).noquote() << "update" << version << "refused:" << progress->received
                                       << "bytes received," << limit << "signed";
        co_return false;
    }
    if (progress->digest.finishHex() != item.sha256) {
        qCWarning(updateLog).noquote() << "update" << version << "refused: the download is not the signed archive";
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<fs::path>> PortableUpdateFramework::unpack(fs::path archive, fs::path into, UpdateFeedItem item)
{
    std::error_code created;
    fs::create_directories(into, created);
    if (created)
        co_return std::nullopt;
    QProcess tar;
    tar.setProgram(QStringLiteral("tar"));
    // GNU tar refuses members that climb out with ".." and drops leading "/".
    tar.setArguments({ QStringLiteral("-xzf"), QString::fromStdString(archive.string()), QStringLiteral("-C"),
        QString::fromStdString(into.string()), QStringLiteral("--no-same-owner") });
    co_await processEnded(tar, std::chrono::duration_cast<std::chrono::milliseconds>(unpackTimeout));
    if (tar.state() != QProcess::NotRunning || tar.error() == QProcess::FailedToStart
        || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
        tar.kill();
        qCWarning(updateLog).noquote() << "update not unpacked:" << tar.readAllStandardError().trimmed();
        co_return std::nullopt;
    }
    // The archive holds one folder, a complete install.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(into))
        entries.push_back(entry.path());
    if (entries.size() != 1 || !fs::is_directory(fs::symlink_status(entries.front()))
        || !isExecutableFile(entries.front() / config_.program)) {
        qCWarning(updateLog).noquote() << "update not installed: the archive is not one folder holding"
                                       << QString::fromStdString(config_.program.string());
        co_return std::nullopt;
    }
    // The signature vouched for the bytes; the archive must also be the
    // release the feed said it is.
    if (const auto mismatch = archiveReleaseMismatch(entries.front(), item)) {
        qCWarning(updateLog).noquote() << "update not installed:" << QString::fromStdString(*mismatch);
        co_return std::nullopt;
    }
    // The next update may replace this one only by what its list of files
    // tells, so an archive that cannot say what it holds is not installed.
    if (const auto unlisted = foreignInstallContent(entries.front())) {
        qCWarning(updateLog).noquote() << "update not installed: of the unpacked archive,"
                                       << QString::fromStdString(unlisted->reason);
        co_return std::nullopt;
    }
    co_return entries.front();
}

bool PortableUpdateFramework::installOnQuit()
{
    if (!ready_ || installed_)
        return installed_;
    const auto version = QString::fromStdString(ready_->item.displayVersion);
    // Why the folder may not be replaced, when that is why the install fails.
    std::optional<InstallRefusal> refusal;
    try {
        if ((refusal = installRootRefusal(config_.installRoot, config_.home)))
            throw std::runtime_error(
                "the folder " + config_.installRoot.string() + " may not be replaced: " + refusal->reason);
        if (resolvedInstallRoot(config_.installRoot) != config_.installRoot)
            throw std::runtime_error("the folder " + config_.installRoot.string() + " became a link since the start");
        if (!isExecutableFile(readyFolder_ / config_.program))
            throw std::runtime_error("the unpacked update is incomplete");
        // The new version is an install of ours like the one it replaces.
        writeInstallMarker(readyFolder_);
        if (installFault_)
            installFault_(InstallStep::unpackedChecked);
        exchangeFolders(config_.installRoot, readyFolder_);
        installed_ = true;
        if (installFault_)
            installFault_(InstallStep::exchanged);
    } catch (const std::exception& failure) {
        // Past the exchange only a test's stop gets here, standing for a kill:
        // nothing more happens.
        if (installed_)
            return true;
        qCWarning(updateLog).noquote() << "update" << version << "not installed; the current version stays:"
                                       << failure.what();
        // Told at the next start, which may offer it again.
        recordFailedInstall(*ready_, refusal);
        ready_.reset();
        removeQuietly(stagingRoot());
    }
    if (installed_) {
        // The old version now sits where the unpacked one was.
        removeQuietly(stagingRoot());
        removeQuietly(failedInstallRecord());
        ready_.reset();
        qCInfo(updateLog).noquote() << "update" << version << "installed";
    }
    // The user chose to restart: the app comes back, updated or, when the
    // install failed, as it was, and then tells why.
    if (relaunchAfterInstall_ && !process_.relaunch(QString::fromStdString((config_.installRoot / config_.program).string())))
        qCWarning(updateLog) << "the app could not be started again after the update";
    return installed_;
}

} // namespace pellowmar
