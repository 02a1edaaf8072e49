/*
 * Turns each WidgetCenterError kind into its own user-facing message, looked up through Copy in
 * the current interface language.
 */
#include "platform/widget-center-error.h"

#include "text/copy.h"

namespace pellowmar {

std::string WidgetCenterError::description() const
{
    const Copy copy {UILanguage::current()};
    switch (kind_) {
    case Kind::hostNotRunning:
        return copy.text("小组件宿主没有运行。");
    case Kind::noAnswer:
        return copy.text("小组件宿主没有及时回应。");
    case Kind::unreadableAnswer:
        return copy.text("无法读取小组件宿主的回应。");
    case Kind::refused:
        return copy.text("小组件宿主没有接受请求。");
    }
    // Reached only for a value outside the four kinds.
    return {};
}

} // namespace pellowmar
