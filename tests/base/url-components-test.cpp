#include "base/url-components.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

struct ParseCase {
    const char* name;
    const char* text;
    std::optional<std::string> scheme;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class UrlComponentsParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlComponentsParse, KeepsSchemeAndHostAsWritten)
{
    const ParseCase& c = GetParam();
    const auto url = parseUrlComponents(c.text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, c.scheme);
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlComponentsParse,
    ::testing::Values(
        ParseCase { "OwnLink", "pellowmar://account/return?transaction=t", "pellowmar", "account", {}, "/return" },
        ParseCase { "UpperCaseKept", "PELLOWMAR://Account/Return", "PELLOWMAR", "Account", {}, "/Return" },
        ParseCase { "PortWritten", "https://appleid.apple.com:443/auth/authorize", "https", "appleid.apple.com", 443, "/auth/authorize" },
        ParseCase { "EmptyPortIsNone", "https://h:/p", "https", "h", {}, "/p" },
        ParseCase { "PercentDecodedPath", "https://h/a%2Fb", "https", "h", {}, "/a/b" },
        ParseCase { "NoAuthority", "pellowmar:account/return", "pellowmar", {}, {}, "account/return" },
        ParseCase { "EmptyHost", "pellowmar:///return", "pellowmar", "", {}, "/return" },
        ParseCase { "Relative", "/v1/config", {}, {}, {}, "/v1/config" },
        ParseCase { "Ipv6", "https://[::1]:8443/x", "https", "[::1]", 8443, "/x" }),
    [](const auto& info) { return std::string(info.param.name); });

class UrlComponentsRefuse : public ::testing::TestWithParam<const char*> {};

TEST_P(UrlComponentsRefuse, IsNoUrl)
{
    EXPECT_FALSE(parseUrlComponents(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Cases, UrlComponentsRefuse,
    ::testing::Values("https://h/a b", "https://h/%zz", "https://h/%4", "https://h:99999/", "https://h:8x/",
        "1http://h/", "https://h/\xc3\xa9", "https://u@v@h/", "https://h/p?a=%", "https://h#a#b"));

TEST(UrlComponents, QueryItemsAreDecodedAndKeepTheirOrder)
{
    const auto url = parseUrlComponents("pellowmar://account/return?transaction=a%20b&handoff=&flag&transaction=c+d");
    ASSERT_TRUE(url.has_value());
    ASSERT_TRUE(url->queryItems.has_value());
    const std::vector<UrlQueryItem> expected {
        { "transaction", "a b" }, { "handoff", "" }, { "flag", std::nullopt }, { "transaction", "c+d" }
    };
    EXPECT_EQ(*url->queryItems, expected);
    EXPECT_EQ(url->queryItemsNamed("transaction").size(), 2u);
    EXPECT_TRUE(url->queryItemsNamed("missing").empty());
}

TEST(UrlComponents, UserAndPasswordAreTheirOwnParts)
{
    const auto url = parseUrlComponents("https://me:secret@appleid.apple.com/auth/authorize");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->user, "me");
    EXPECT_EQ(url->password, "secret");
    EXPECT_EQ(url->host, "appleid.apple.com");
    const auto bare = parseUrlComponents("https://appleid.apple.com/auth/authorize?x=1#frag");
    ASSERT_TRUE(bare.has_value());
    EXPECT_FALSE(bare->user.has_value());
    EXPECT_FALSE(bare->password.has_value());
    EXPECT_EQ(bare->fragment, "frag");
}

} // namespace
} // namespace pellowmar
