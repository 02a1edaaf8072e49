#pragma once
// The JSON value type as records name it in their declarations. Headers include
// this one; the sources that read or write JSON include base/json.h, so that the
// full JSON library is compiled only where it is used.

#include "base/base64.h"
#include "base/date.h"
#include "base/uuid.h"

#include <nlohmann/json_fwd.hpp>

namespace pellowmar {

using Json = nlohmann::ordered_json;

class JsonError;

template <class T>
struct JsonCoding;

} // namespace pellowmar
