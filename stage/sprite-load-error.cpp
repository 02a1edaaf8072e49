/*
 * Builds the shown text as a fixed lead-in followed by the stored message.
 */
#include "stage/sprite-load-error.h"

namespace pellowmar {

std::string SpriteLoadError::description() const
{
    return "人物序列帧无效：" + message_;
}

} // namespace pellowmar
