#pragma once
// The app's own "pellowmar:" links as they arrive, raw: a widget's slot link
// ("pellowmar://slot/4") and the account service's return
// ("pellowmar://account/return?performer=..."). Scheme, host and path are
// read from the raw text and compared exactly, case included: a parser that
// normalises would let "Slot" pass for "slot".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

struct LinkParts {
    std::string scheme;
    std::string host;
    std::string path;
    // Query items in their order, percent-decoded; an item without "=" has
    // no value.
    std::vector<std::pair<std::string, std::optional<std::string>>> query;
};

// The parts of an absolute "scheme://host/path?query#fragment" link; none
// when the text has no scheme or no "//" authority.
std::optional<LinkParts> splitLink(std::string_view raw);

// A link with the scheme "pellowmar", the host "account" and the path
// "/return".
bool isAccountReturn(const LinkParts& link);
// The performer an account return names: exactly one "performer" item that
// has a value.
std::optional<std::string> returnedPerformer(const LinkParts& link);

// The 0-based slot of a slot link ("pellowmar", host "slot"): its last path
// component as a decimal with an optional sign, from 0 to 8. None for any
// other link or value.
std::optional<int> slotOfLink(const LinkParts& link);

// What the single-instance channel carries besides links.
inline constexpr std::string_view showRequest = "show";

} // namespace pellowmar
