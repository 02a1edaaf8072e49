/*
 * Classifies exceptions into FailureCause values and turns them into user text. FileError and
 * system_error are read by errno, parser and decoder errors count as unreadable data, and anything
 * else is other. Both text functions log the full error first, then prefer a LocalizedError's own
 * description over the generic cause text.
 */
#include "model/error-description.h"

#include "base/error.h"
#include "base/file.h"
#include "base/json.h"
#include "content/performer-directory-file.h"
#include "performance/performance-document.h"
#include "stage/sprite-png-decoder.h"
#include "text/copy.h"

#include <QLoggingCategory>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <system_error>

namespace pellowmar {

namespace {

Q_LOGGING_CATEGORY(errorLog, "pellowmar.errors")

FailureCause causeOfErrno(int number)
{
    switch (number) {
    case EACCES:
    case EPERM:
    case EROFS:
        return FailureCause::permissionDenied;
    case ENOSPC:
    case EDQUOT:
        return FailureCause::diskFull;
    case ENOENT:
    case ENOTDIR:
        return FailureCause::fileMissing;
    case EIO:
    case EILSEQ:
        return FailureCause::unreadableData;
    default:
        return FailureCause::other;
    }
}

const char* causeText(FailureCause cause)
{
    switch (cause) {
    case FailureCause::permissionDenied:
        return "没有访问权限";
    case FailureCause::diskFull:
        return "磁盘空间不足";
    case FailureCause::fileMissing:
        return "找不到文件";
    case FailureCause::unreadableData:
        return "数据无法读取";
    case FailureCause::other:
        break;
    }
    // `other`, and any value outside the switch, get the general system-error text.
    return "系统出现意外错误";
}

} // namespace

FailureCause failureCause(const std::exception& error)
{
    if (const auto* file = dynamic_cast<const FileError*>(&error))
        return causeOfErrno(file->errorNumber());
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_code& code = system->code();
        // Only the generic and system categories carry errno values. Codes of other categories
        // mean something else, so they stay other.
        if (code.category() == std::generic_category() || code.category() == std::system_category())
            return causeOfErrno(code.value());
        return FailureCause::other;
    }
    // Parse, decode and validation failures of the app's formats all read to the user as
    // unreadable data.
    if (dynamic_cast<const JsonError*>(&error) || dynamic_cast<const nlohmann::json::exception*>(&error)
        || dynamic_cast<const PerformerDirectoryError*>(&error) || dynamic_cast<const SpritePNGError*>(&error)
        || dynamic_cast<const PerformanceDocument::ValidationError*>(&error))
        return FailureCause::unreadableData;
    return FailureCause::other;
}

namespace {

void logFailure(const std::exception& error, std::string_view operation)
{
    qCWarning(errorLog).noquote() << QString::fromUtf8(operation.data(), qsizetype(operation.size()))
                                  << "failed:" << QString::fromUtf8(error.what());
}

} // namespace

std::string errorDescription(const std::exception& error, UILanguage language, std::string_view operation)
{
    logFailure(error, operation);
    // A localized error's description is returned as it is, without going through causeOnItsOwn.
    if (const auto* localized = dynamic_cast<const LocalizedError*>(&error))
        return localized->description();
    return Copy {language}.causeOnItsOwn(causeText(failureCause(error)));
}

std::string failureText(std::string_view source, const std::exception& error, UILanguage language,
    std::string_view operation)
{
    logFailure(error, operation);
    const auto* localized = dynamic_cast<const LocalizedError*>(&error);
    // Either the localized description or the translated cause text becomes the cause that
    // withCause attaches to `source`.
    return Copy {language}.withCause(
        source, localized ? localized->description() : Copy::text(causeText(failureCause(error)), language));
}

} // namespace pellowmar
