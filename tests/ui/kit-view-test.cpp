// The kit's controls in a window: clicks and the space bar, disabled looks,
// the palette and the symbol item.
#include "tests/ui/view-fixture.h"
#include "ui/logic/palette.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <QTest>

namespace pellowmar::test {
namespace {

// KitView adds nothing to the common fixture: each test shows its own QML and reads the fake
// model's calls.
class KitView : public ViewFixture {};

// A scope that counts the space presses that reach it, around three pills:
// one that takes the keyboard, one that does not, one disabled.
const char* const pills = R"(
FocusScope {
    property var appModel
    property int spaces: 0
    property int activations: 0
    Component.onCompleted: Clicks.model = appModel
    Keys.onSpacePressed: spaces++
    Column {
        Pill { objectName: "keyboard"; title: "A"; onActivated: activations++ }
        Pill { objectName: "mouseOnly"; title: "B"; keyboardFocus: false; tone: "select"; onActivated: activations++ }
        Pill { objectName: "disabled"; title: "C"; enabled: false; onActivated: activations++ }
    }
}
)";

TEST_F(KitView, AClickPlaysTheToneThenActs)
{
    show(pills, {300, 200});
    // The mouse-only pill has the select tone, so the click records playClick with that tone's
    // value and then runs its handler once.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("mouseOnly"));
    EXPECT_EQ(model.callNames(), QStringList {"playClick"});
    EXPECT_EQ(model.calls.value(0).arguments, QVariantList {int(ClickTone::Select)});
    EXPECT_EQ(root->property("activations").toInt(), 1);
}

TEST_F(KitView, ADisabledPillMakesNoSoundAndPassesSpaceOn)
{
    show(pills, {300, 200});
    QQuickItem* disabled = item("disabled");
    // A disabled pill is drawn at the palette's disabled opacity.
    EXPECT_DOUBLE_EQ(disabled->opacity(), palette::disabledOpacity);
    // Clicking the disabled pill neither plays a tone nor runs its handler.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("disabled"));
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_EQ(root->property("activations").toInt(), 0);

    // A disabled control cannot hold the focus; the key goes to its scope.
    disabled->forceActiveFocus();
    // The space press reaches the surrounding scope's counter instead, still with no tone.
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(root->property("spaces").toInt(), 1);
    EXPECT_TRUE(model.calls.isEmpty());
}

TEST_F(KitView, SpaceActsOnlyWithKeyboardFocus)
{
    show(pills, {300, 200});
    // With keyboard focus on the pill that takes the keyboard, space plays the tone and activates
    // the pill, and the scope never sees the key.
    item("keyboard")->forceActiveFocus();
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(model.callNames(), QStringList {"playClick"});
    EXPECT_EQ(root->property("activations").toInt(), 1);
    EXPECT_EQ(root->property("spaces").toInt(), 0);

    // The calls are cleared so the next checks see only the mouse-only pill's press.
    model.clearCalls();
    item("mouseOnly")->forceActiveFocus();
    // A pill with keyboardFocus off lets space pass on: the scope counts it, the activation count
    // stays at 1 and no tone plays.
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_EQ(root->property("activations").toInt(), 1);
    EXPECT_EQ(root->property("spaces").toInt(), 1);
}

TEST_F(KitView, OutsideTheRootViewClicksAreSilent)
{
    // With no scope setting Clicks.model, the pill still activates, but no call reaches the fake
    // model.
    show(R"(Pill { objectName: "pill"; title: "A"; property int activations: 0; onActivated: activations++ })",
        {200, 100});
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("pill"));
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_EQ(root->property("activations").toInt(), 1);
}

TEST_F(KitView, PillSizesAndWrapping)
{
    show(R"(
Column {
    width: 400
    Pill { objectName: "standard"; title: "Apply" }
    Pill { objectName: "compact"; title: "Apply"; compact: true }
    Pill { objectName: "wide"; title: "Apply"; minWidth: 200 }
    Pill { objectName: "wrapped"; title: "A title long enough to need more than one line here"; wrapTitle: true; width: 160 }
    Pill { objectName: "single"; title: "A title long enough to need more than one line here"; width: 160 }
}
)",
        {400, 400});
    // The heights are fixed by size, 36 standard and 27 compact; minWidth 200 sets the width of a
    // short title's pill exactly.
    EXPECT_EQ(item("standard")->height(), 36);
    EXPECT_EQ(item("compact")->height(), 27);
    EXPECT_LT(item("compact")->width(), item("standard")->width());
    EXPECT_EQ(item("wide")->width(), 200);
    // The same long title in a 160-wide pill grows taller only with wrapTitle; without it the pill
    // stays one line of 36.
    EXPECT_GT(item("wrapped")->height(), 36);
    EXPECT_EQ(item("single")->height(), 36);
}

TEST_F(KitView, StepHeadingNumbersAndCapitals)
{
    show(R"(
Column {
    StepHeading { objectName: "three"; number: 3; title: "Layout" }
    StepHeading { objectName: "twelve"; number: 12; title: "排列" }
    StepHeading { objectName: "bounded"; number: 1; title: "Personnage"; size: 13; maximumWidth: 80 }
}
)",
        {300, 100});
    const auto accessibleName = [&](const char* name) {
        QQuickItem* heading = item(name);
        return QQmlProperty::read(heading, "Accessible.name", qmlContext(heading)).toString();
    };
    // The accessible name pads the number to two digits and upper-cases the title; a title with no
    // case, as at 12, is left unchanged.
    EXPECT_EQ(accessibleName("three"), "03 / LAYOUT");
    EXPECT_EQ(accessibleName("twelve"), "12 / 排列");
    // Natural width unless bounded; bounded, the title is shortened but the
    // heading still reads whole.
    EXPECT_GT(item("three")->width(), 0);
    // maximumWidth caps the drawn heading at 80, while its accessible name keeps the whole title.
    EXPECT_LE(item("bounded")->width(), 80);
    EXPECT_EQ(accessibleName("bounded"), "01 / PERSONNAGE");
}

TEST_F(KitView, SwitchDoesNotFlipItself)
{
    show(R"(
SwitchToggle {
    objectName: "switch"
    property var appModel
    property int activations: 0
    Component.onCompleted: Clicks.model = appModel
    label: "Sound"
    onActivated: activations++
}
)",
        {100, 50});
    // The click emits activated once but isOn stays false: the switch does not flip itself, and
    // flipping is left to whatever handles activated.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("switch"));
    EXPECT_EQ(root->property("activations").toInt(), 1);
    EXPECT_FALSE(root->property("isOn").toBool());
    // No tone: silent.
    EXPECT_TRUE(model.calls.isEmpty());
    // The switch's natural size is 38 x 23.
    EXPECT_EQ(root->implicitWidth(), 38);
    EXPECT_EQ(root->implicitHeight(), 23);
}

TEST_F(KitView, PaletteMatchesItsTable)
{
    show(R"(Item { property color ink: Colors.ink; property color accent: Colors.accent; property color paper: Colors.paper })",
        {10, 10});
    // The QML Colors singleton must give these three colours; the remaining colours are checked on
    // the C++ palette.
    EXPECT_EQ(root->property("ink").value<QColor>(), QColor(25, 25, 25));
    EXPECT_EQ(root->property("accent").value<QColor>(), QColor(0xFF, 0x68, 0x27));
    EXPECT_EQ(root->property("paper").value<QColor>(), QColor(0xFD, 0xFD, 0xF9));
    EXPECT_EQ(palette::accentWash.rgb(), 0xFFF1E3u);
    EXPECT_EQ(palette::inkMuted.rgb(), 0x66645Du);
    EXPECT_EQ(palette::graphite.rgb(), 0x252521u);
    EXPECT_EQ(palette::rule.rgb(), 0xD9D5CAu);
    EXPECT_EQ(palette::accentDeep.rgb(), 0xB6400Bu);
    EXPECT_EQ(palette::green.rgb(), 0x2E7A4Cu);
    EXPECT_EQ(palette::sand.rgb(), 0xF3F1E9u);
    EXPECT_EQ(palette::peach.rgb(), 0xFFEBD6u);
    EXPECT_EQ(palette::linen.rgb(), 0xF4F2E9u);
}

TEST_F(KitView, SymbolsAreDrawnInTheirColour)
{
    show(R"(SymbolIcon { symbol: "xmark"; pointSize: 24; color: "#FF0000" })", {24, 24});
    // This counts strongly red pixels (red over 200, green under 60) in the grabbed 24 x 24
    // window; more than 20 show the symbol was drawn in its colour.
    const QImage image = window->grabWindow();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60)
                ++red;
        }
    }
    EXPECT_GT(red, 20);
}

} // namespace
} // namespace pellowmar::test
