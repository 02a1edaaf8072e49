#pragma once
// The texts the model composes for notices, hints and status lines, in the
// given interface language.
#include "model/app-enums.h"
#include "text/ui-language.h"

#include <string>
#include <string_view>

namespace pellowmar {

// "已填 3 / 6", "3 / 6 filled".
std::string filledLabel(int filled, int total, UILanguage language);
// "补齐 2 个场景，再应用并按指引摆放。", "Fill 2 scenes, then apply and arrange the widgets."
std::string fillScenesHint(int count, UILanguage language);
// "场景已换成" + the localised scene name.
std::string sceneChangedNotice(std::string_view name, UILanguage language);
// "演出频率：" + the localised label of the frequency.
std::string frequencyNotice(std::string_view label, UILanguage language);
// "出演在休息 · {time} 开始下一轮", the time already formatted.
std::string restingStatusText(std::string_view time, UILanguage language);
// Why the Open at Login switch did not move: "登录时启动没有打开。请确认自动启动
// 文件夹（~/.config/autostart）可以写入，再试一次。", or "没有关闭" when it was
// being turned off; `folder` as the user types it.
std::string loginItemHint(bool turningOn, std::string_view folder, UILanguage language);

} // namespace pellowmar
