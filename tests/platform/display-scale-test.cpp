// The scale rule: the factor Qt gives a screen from the same settings, as a
// Qt 6.4 program on an X server shows it.
#include "platform/display-scale.h"

#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// One row of the table: the settings, the factor expected, and the screen name and index handed to
// displayScale. Most rows keep the screen "screen" at index 0, which the name-based screen factor
// rows match or miss on purpose.
struct ScaleCase {
    const char* name;
    DisplayScaleSettings settings;
    double scale;
    const char* screen = "screen";
    std::size_t index = 0;
};

// Googletest prints a failing parameter with this, so only the case's name shows.
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class DisplayScaleRule : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DisplayScaleRule, GivesTheFactorQtGives)
{
    const ScaleCase& c = GetParam();
    EXPECT_DOUBLE_EQ(displayScale(c.settings, c.screen, c.index), c.scale);
}

// Settings with only Xft.dpi set, given as the text the resource database would hold; every other
// member stays as default-constructed.
DisplayScaleSettings xft(const char* dpi)
{
    DisplayScaleSettings settings;
    settings.xftDpi = dpi;
    return settings;
}
// Takes the settings by value, sets one optional text member through the member pointer and
// returns the copy, so calls nest: with(with(xft("192"), ...), ...) adds two settings on top of
// Xft.dpi.
DisplayScaleSettings with(DisplayScaleSettings settings, std::optional<std::string> DisplayScaleSettings::*member,
    const char* value)
{
    settings.*member = value;
    return settings;
}

using S = DisplayScaleSettings;
// Worked numbers: Xft.dpi 144 gives 144/96 = 1.5; QT_SCALE_FACTOR 1.5 times that of Xft.dpi 192
// (2) gives 3; "1;1.75" gives index 1 the factor 1.75; Floor takes 168/96 = 1.75 to 1, Ceil takes
// 120/96 = 1.25 to 2, and RoundPreferFloor takes 1.5 down to 1 but 1.75 up to 2.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayScaleRule,
    ::testing::Values(ScaleCase {"nothing set", {}, 1}, ScaleCase {"Xft.dpi 96", xft("96"), 1},
        ScaleCase {"Xft.dpi 144", xft("144"), 1.5}, ScaleCase {"Xft.dpi 192", xft("192"), 2},
        ScaleCase {"Xft.dpi with blanks", xft(" 168  "), 1.75},
        ScaleCase {"Xft.dpi with a fraction, rounded", xft("150.5"), 151.0 / 96},
        ScaleCase {"Xft.dpi below 96 never shrinks", xft("72"), 1}, ScaleCase {"Xft.dpi unreadable", xft("high"), 1},
        ScaleCase {"QT_FONT_DPI before Xft.dpi", with(xft("96"), &S::fontDpi, "192"), 2},
        ScaleCase {"dots per inch ignored", with(xft("192"), &S::enableHighDpiScaling, "0"), 1},
        ScaleCase {"a switch that is no number leaves it on", with(xft("192"), &S::enableHighDpiScaling, "no"), 2},
        ScaleCase {"QT_SCALE_FACTOR alone", with({}, &S::scaleFactor, "0.6"), 0.6},
        ScaleCase {"QT_SCALE_FACTOR times Xft.dpi", with(xft("192"), &S::scaleFactor, "1.5"), 3},
        ScaleCase {"QT_SCALE_FACTOR unreadable", with(xft("192"), &S::scaleFactor, "big"), 2},
        ScaleCase {"QT_SCALE_FACTOR with dots per inch ignored",
            with(with(xft("192"), &S::enableHighDpiScaling, "0"), &S::scaleFactor, "1.5"), 1.5},
        ScaleCase {"screen factor by name replaces Xft.dpi", with(xft("192"), &S::screenScaleFactors, "screen=1.25"), 1.25},
        ScaleCase {"screen factor of another screen", with(xft("192"), &S::screenScaleFactors, "other=1.25"), 2},
        ScaleCase {"screen factors in order", with({}, &S::screenScaleFactors, "1;1.75"), 1.75, "second", 1},
        ScaleCase {"screen factor times QT_SCALE_FACTOR",
            with(with({}, &S::screenScaleFactors, "1.25"), &S::scaleFactor, "2"), 2.5},
        ScaleCase {"rounded", with(xft("144"), &S::roundingPolicy, "Round"), 2},
        ScaleCase {"rounded, preferring down", with(xft("144"), &S::roundingPolicy, "RoundPreferFloor"), 1},
        ScaleCase {"rounded up from three quarters", with(xft("168"), &S::roundingPolicy, "RoundPreferFloor"), 2},
        ScaleCase {"floor", with(xft("168"), &S::roundingPolicy, "Floor"), 1},
        ScaleCase {"ceiling", with(xft("120"), &S::roundingPolicy, "Ceil"), 2}),
    test::NamedByContent());

// The database is text of "name:value" lines; the value comes back without the tabs and blanks
// around it, and a name not present, or an empty database, gives nullopt.
TEST(XResources, OneValueOfTheDatabase)
{
    const std::string resources = "Xft.antialias:\t1\nXft.dpi:\t 168  \nXcursor.size: 24\n";
    EXPECT_EQ(xResourceValue(resources, "Xft.dpi"), "168");
    EXPECT_EQ(xResourceValue(resources, "Xcursor.size"), "24");
    EXPECT_EQ(xResourceValue(resources, "Xft.rgba"), std::nullopt);
    EXPECT_EQ(xResourceValue("", "Xft.dpi"), std::nullopt);
}

} // namespace
} // namespace pellowmar
