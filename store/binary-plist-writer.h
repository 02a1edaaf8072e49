#pragma once
#include "base/base64.h"
#include "store/property-list-value.h"

namespace pellowmar {

// Serialises a value as a binary property list ("bplist00"), the format the
// earlier product's settings are archived in. Text that is not valid UTF-8 has
// its broken sequences replaced by U+FFFD rather than being written as
// something no reader accepts.
Bytes writeBinaryPropertyList(const PropertyListValue& value);

} // namespace pellowmar
