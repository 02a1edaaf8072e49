#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// One item of a URL's query: its name and, when the item has an "=", its value;
// both percent-decoded ("+" stays "+").
struct UrlQueryItem {
    std::string name;
    std::optional<std::string> value;

    bool operator==(const UrlQueryItem&) const = default;
};

// A URL split into its parts as it is written, resolved against nothing. Scheme
// and host keep their case: QUrl lower-cases both, but links of our own scheme
// and the pages a token may be sent to are compared exactly. User, password,
// host and path are percent-decoded.
struct UrlComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // Present (possibly empty) whenever the URL has an authority ("//").
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    // None without "?"; an empty list for a bare "?".
    std::optional<std::vector<UrlQueryItem>> queryItems;
    std::optional<std::string> fragment;

    // The items of the query with this exact name, in their order.
    std::vector<UrlQueryItem> queryItemsNamed(std::string_view name) const;
};

// No value when the text is not a URL reference of the standard grammar: a
// character outside the URL character set (a space, a quote, anything
// non-ASCII), a malformed percent escape, a bad scheme or a port that is not a
// number from 0 to 65535.
std::optional<UrlComponents> parseUrlComponents(std::string_view text);

} // namespace pellowmar
