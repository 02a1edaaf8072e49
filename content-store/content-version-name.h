#pragma once
#include <string_view>

namespace pellowmar {

// Whether `name` may name a content version folder: 8 to 64 hexadecimal digits,
// either case, nothing else. Every pointer and folder lookup applies it before
// it touches the disk, so a stored name can never reach outside the store.
bool isContentVersionName(std::string_view name);

} // namespace pellowmar
