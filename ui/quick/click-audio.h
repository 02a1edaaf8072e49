#pragma once
// The click sounds on the desktop's audio: the click feedback of ui/logic over
// a Qt audio sink fed by the voice mixer, with a main-thread idle timer. No
// output device, or one that refuses the format or fails to start, leaves the
// clicks silent and reports nothing.
#include <memory>

namespace pellowmar {

class ClickFeedback;

// The app's one click player; `enabled` follows the sound setting. Clicks play
// only while the application is active (one of its windows has focus).
std::shared_ptr<ClickFeedback> makeClickFeedback(bool enabled);

} // namespace pellowmar
