#include "platform/portable-update-framework.h"

#include "base/base64.h"
#include "base/file.h"
#include "platform/app-process-control.h"
#include "platform/ed25519-signature.h"
#include "platform/folder-swap.h"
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
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroProcess>

#include <memory>
#include <system_error>

namespace pellowmar {

Q_LOGGING_CATEGORY(updateLog, "pellowmar.update")

namespace fs = std::filesystem;

namespace {

constexpr auto transferTimeout = std::chrono::seconds(60);
constexpr auto unpackTimeout = std::chrono::minutes(5);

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
    // be exchanged in one step.
    auto root = config_.installRoot;
    root.replace_filename(root.filename().string() + ".update");
    return root;
}

void PortableUpdateFramework::start(UpdateFrameworkDelegate& delegate)
{
    const auto key = base64Decode(config_.publicKey);
    const auto notConfigured = [&](const char* reason) {
        qCWarning(updateLog) << "update framework not started:" << reason;
        throw UpdateFrameworkError(error(PortableUpdateErrorCode::notConfigured, "更新服务设置不完整。"));
    };
    if (!key || key->size() != 32)
        notConfigured("the update key is not a 32-byte Ed25519 public key");
    if (!isAllowedUpdateUrl(config_.feedUrl))
        notConfigured("the feed must be https (or http on a loopback host)");
    if (config_.installRoot.empty() || config_.installRoot.filename().empty()
        || !isExecutableFile(config_.installRoot / config_.program))
        notConfigured("the app does not run from a portable install");

    // What an earlier run left: an unfinished download, or the old version after
    // an install that was stopped before it could tidy up.
    removeQuietly(stagingRoot());
    delegate_ = &delegate;
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PortableUpdateFramework::installOnQuit, Qt::UniqueConnection);
    if (config_.automaticChecks)
        schedule_.start(config_.firstCheckDelay);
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
    const auto item = ready_->item;
    delegate_->willShowUpdate(item, UpdateItemStage::downloaded);
    // The restart button is the user's choice to install now.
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

std::optional<UpdateFeedItem> PortableUpdateFramework::newestOffered(const std::vector<UpdateFeedItem>& items) const
{
    const auto channels = delegate_->allowedChannels();
    std::optional<UpdateFeedItem> best;
    std::optional<ReleaseVersion> bestVersion;
    for (const auto& entry : items) {
        if (!entry.item.channel.empty() && !channels.contains(entry.item.channel))
            continue;
        if (updateBuild(entry.item.buildString) <= config_.currentBuild)
            continue;
        const auto version = parseReleaseVersion(entry.item.displayVersion);
        if (!version) {
            qCWarning(updateLog).noquote() << "update feed item skipped: version"
                                           << QString::fromStdString(entry.item.displayVersion) << "does not parse";
            continue;
        }
        if (!bestVersion || *bestVersion < *version) {
            best = entry;
            bestVersion = version;
        }
    }
    return best;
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
    const auto items = parseUpdateFeed(*feed, config_.platform, log);
    for (const auto& line : log)
        qCWarning(updateLog).noquote() << QString::fromStdString(line);
    const auto offered = items ? newestOffered(*items) : std::nullopt;
    if (!offered) {
        finishCycle(noUpdate);
        co_return;
    }
    if (auto refusal = delegate_->refusalOf(offered->item)) {
        qCInfo(updateLog).noquote() << "update" << QString::fromStdString(offered->item.displayVersion)
                                    << "refused by the app";
        finishCycle(std::move(refusal));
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
    const auto folder = co_await unpack(archive, staging / "unpacked");
    if (!self)
        co_return;
    if (!folder) {
        removeQuietly(staging);
        finishCycle(error(PortableUpdateErrorCode::installFailed, "无法安装更新，当前版本保持不变。"));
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
}

QCoro::Task<std::optional<std::string>> PortableUpdateFramework::fetchFeed()
{
    std::unique_ptr<QNetworkReply> reply(network_->get(updateRequest(config_.feedUrl)));
    QNetworkReply* raw = reply.get();
    // Stops at once when the feed grows past what a feed may hold.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, tooLarge](qint64 received, qint64 total) {
        if (received > maximumUpdateFeedBytes || total > maximumUpdateFeedBytes) {
            *tooLarge = true;
            raw->abort();
        }
    });
    co_await qCoro(raw).waitForFinished(std::chrono::duration_cast<std::chrono::milliseconds>(transferTimeout));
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
    std::unique_ptr<QNetworkReply> reply(network_->get(updateRequest(url)));
    auto received = std::make_shared<std::int64_t>(0);
    auto tooLong = std::make_shared<bool>(false);
    const auto limit = item.size;
    QNetworkReply* raw = reply.get();
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, file, received, tooLong, limit] {
        const auto chunk = raw->readAll();
        *received += chunk.size();
        if (*received > limit) {
            *tooLong = true;
            raw->abort();
            return;
        }
        file->write(chunk);
    });
    co_await qCoro(raw).waitForFinished(std::chrono::hours(1));
    file->close();
    if (*tooLong) {
        qCWarning(updateLog).noquote() << "update" << version << "refused: the download is larger than" << limit << "bytes";
        co_return false;
    }
    if (!succeeded(*reply, "update download"))
        co_return false;
    if (*received != limit || static_cast<std::int64_t>(fs::file_size(target)) != limit) {
        qCWarning(updateLog).noquote() << "update" << version << "refused:" << *received << "bytes received,"
                                       << limit << "expected";
        co_return false;
    }
    // Nothing of the archive is unpacked before its signature holds.
    const auto bytes = readFile(target);
    if (!verifyEd25519(config_.publicKey, bytes, item.signature)) {
        qCWarning(updateLog).noquote() << "update" << version << "refused: the signature does not match the update key";
        co_return false;
    }
    co_return true;
}

QCoro::Task<std::optional<fs::path>> PortableUpdateFramework::unpack(fs::path archive, fs::path into)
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
    co_await qCoro(tar).start();
    co_await qCoro(tar).waitForFinished(std::chrono::duration_cast<std::chrono::milliseconds>(unpackTimeout));
    if (tar.state() != QProcess::NotRunning || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0) {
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
    co_return entries.front();
}

bool PortableUpdateFramework::installOnQuit()
{
    if (!ready_ || installed_)
        return installed_;
    const auto version = QString::fromStdString(ready_->item.displayVersion);
    try {
        if (!isExecutableFile(readyFolder_ / config_.program))
            throw std::runtime_error("the unpacked update is incomplete");
        if (installFault_)
            installFault_(InstallStep::unpackedChecked);
        exchangeFolders(config_.installRoot, readyFolder_);
        installed_ = true;
        if (installFault_)
            installFault_(InstallStep::exchanged);
    } catch (const std::exception& failure) {
        qCWarning(updateLog).noquote() << "update" << version << "not installed; the current version stays:"
                                       << failure.what();
        if (!installed_) {
            ready_.reset();
            removeQuietly(stagingRoot());
        }
        return installed_;
    }
    // The old version now sits where the unpacked one was.
    removeQuietly(stagingRoot());
    ready_.reset();
    qCInfo(updateLog).noquote() << "update" << version << "installed";
    if (relaunchAfterInstall_ && !process_.relaunch(QString::fromStdString((config_.installRoot / config_.program).string())))
        qCWarning(updateLog) << "the updated app could not be started";
    return true;
}

} // namespace pellowmar
