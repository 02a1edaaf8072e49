/*
 * Words the refusal in the current interface language through Copy.
 */
#include "model/wind-down-error.h"

#include "text/copy.h"

namespace pellowmar {

std::string WindDownError::description() const
{
    return Copy::text("无法存储文件。", UILanguage::current());
}

} // namespace pellowmar
