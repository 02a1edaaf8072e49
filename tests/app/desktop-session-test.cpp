/*
 * Checks that isX11Session decides from environment variables read through a supplied reader, over
 * a table of named cases with their expected answers, and that the refusal reads as expected in
 * English.
 */
#include "app/desktop-session.h"
#include "tests/support/case-name.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace pellowmar {
namespace {

struct SessionCase {
    const char* name;
    std::map<std::string, std::string> variables;
    bool x11;
    friend void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }
};

class DesktopSession : public testing::TestWithParam<SessionCase> {};

TEST_P(DesktopSession, IsX11OnlyWithADisplayAndNoWayland)
{
    const auto& variables = GetParam().variables;
    // The reader answers from the case's map alone, so the real environment never matters; a name
    // absent from the map gives nullopt, as in "no display".
    const EnvironmentReader reader = [&variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    };
    EXPECT_EQ(isX11Session(reader), GetParam().x11);
}

// An empty DISPLAY counts as none, and either XDG_SESSION_TYPE of wayland or any WAYLAND_DISPLAY
// makes the answer false even with DISPLAY set.
INSTANTIATE_TEST_SUITE_P(Cases, DesktopSession,
    testing::Values(SessionCase {"an X11 display", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, true},
        SessionCase {"a display without a session type", {{"DISPLAY", ":5"}}, true},
        SessionCase {"no display", {}, false},
        SessionCase {"an empty display", {{"DISPLAY", ""}}, false},
        SessionCase {"a Wayland session with XWayland", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, false},
        SessionCase {"a Wayland display", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false}),
    test::NamedByContent());

TEST(DesktopSession, TheRefusalSaysWhatIsNeededInTheInterfaceLanguage)
{
    // The language is global, so it is put back afterwards for the tests that follow.
    const UILanguage before = UILanguage::current();
    UILanguage::setCurrent(UILanguage::en);
    EXPECT_EQ(nonX11SessionMessage(), "pellowmar needs an X11 desktop session. Log in to an X11 session, then open pellowmar again.");
    UILanguage::setCurrent(before);
}

} // namespace
} // namespace pellowmar
