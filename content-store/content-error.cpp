/*
 * Builds the message of a ContentError in the interface language current when it is asked for, and
 * decides from a captured exception whether another try could help.
 */
#include "content-store/content-error.h"

#include "text/copy.h"

namespace pellowmar {

std::string ContentError::description() const
{
    const Copy copy { UILanguage::current() };
    switch (kind_) {
    case Kind::offline:
        // Our own causes are looked up in the interface table, while network-stack details pass
        // through unchanged.
        return copy.withCause("无法连接内容服务", detailIsSourceText_ ? copy.text(detail_) : detail_);
    case Kind::refused:
        return copy.text("内容服务拒绝了这个版本的 pellowmar，请更新 App。");
    case Kind::damaged:
        return copy.text("下载的内容不完整，请重试。");
    case Kind::manifestChanged:
        return copy.text("内容已更新，请退出并重新打开 pellowmar 后重试。");
    }
    // Reached only for a kind_ outside the enumerators, which gives an empty message.
    return {};
}

bool retryCannotMend(const std::exception_ptr& failure)
{
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const ContentError& error) {
        // Any other exception type, such as a file error, falls through to false.
        return error.kind() == ContentError::Kind::damaged || error.kind() == ContentError::Kind::refused;
    } catch (...) {
    }
    return false;
}

} // namespace pellowmar
