/*
 * Maps each ProductError kind to its Simplified Chinese source text.
 */
#include "content/product-error.h"

#include "text/copy.h"

namespace pellowmar {

const char* ProductError::sourceText(Kind kind)
{
    switch (kind) {
    case Kind::invalidContent:
        return "内容资源不完整，请重新安装 pellowmar。";
    case Kind::storageUnavailable:
        return "暂时无法访问小组件共享空间，请重新打开 App 后再试。";
    case Kind::invalidComposition:
        return "搭配数据无效，已保留原来的桌面。";
    }
    return "";
}

std::string ProductError::description() const
{
    // The language is read on every call, so one stored error follows a later change of interface
    // language.
    return Copy::text(sourceText(kind_), UILanguage::current());
}

} // namespace pellowmar
