// The performer picker's keyboard focus ring as it is drawn: every card's ring
// shows its full width on all four sides, in whichever column the card stands.
// The program is built once for each device pixel ratio the picker is checked
// at (PELLOWMAR_TEST_SCALE), since the ratio is fixed when the application
// starts; at a ratio where the grid's cells fall between pixels a side of the
// ring can lose a pixel to the clip while every rectangle still fits.
#include "tests/ui/find-item.h"
#include "tests/ui/view-fixture.h"

#include "content/performer.h"
#include "model/model-state.h"
#include "ui/logic/palette.h"

#include <QImage>

#include <array>
#include <cstdlib>

namespace pellowmar::test {
namespace {

constexpr int scale = PELLOWMAR_TEST_SCALE;

enum class Side { left, top, right, bottom };

class PerformerPickerPixels : public ViewFixture {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        ViewFixture::SetUpTestSuite();
    }

    PerformerPickerPixels()
    {
        // Two rows of two cards, none of them picked, so that every card has
        // its plain grey border and the ring is the only accent around it.
        const std::vector<Performer>& roster = Performer::builtIn();
        model.setPerformers({roster[0], roster[1], roster[2], roster[3]});
        DesktopDraft draft;
        draft.performer = roster[0].id;
        draft.grid = {3, 3};
        model.setDraft(draft);
        model.setDialog(AppDialog::Performers);
        model.changeAnswers([](auto& a) { a.hasContentLibrary = false; });
    }

    static bool isAccent(QColor c)
    {
        constexpr PaletteColor accent = palette::accent;
        return std::abs(c.red() - accent.red) + std::abs(c.green() - accent.green)
            + std::abs(c.blue() - accent.blue) < 60;
    }

    // The accent pixels on the line through the middle of one side of the
    // card, from a few pixels inside its edge to well outside the ring.
    static int ringPixels(const QImage& image, const QRectF& card, Side side)
    {
        const int reach = 6 * scale;
        const int middleX = int(card.center().x());
        const int middleY = int(card.center().y());
        int count = 0;
        for (int step = -reach; step <= reach; ++step) {
            QPoint p;
            switch (side) {
            case Side::left: p = {int(card.left()) - step, middleY}; break;
            case Side::right: p = {int(card.right()) + step, middleY}; break;
            case Side::top: p = {middleX, int(card.top()) - step}; break;
            case Side::bottom: p = {middleX, int(card.bottom()) + step}; break;
            }
            count += image.rect().contains(p) && isAccent(image.pixelColor(p)) ? 1 : 0;
        }
        return count;
    }
};

// At the panel's full size the grid column is 531 points wide, so two cells
// of half that would fall on half points; the narrower panel leaves 500.
TEST_F(PerformerPickerPixels, EveryCardShowsItsWholeFocusRing)
{
    for (const QSize size : {QSize(708, 568), QSize(677, 568)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " points wide");
        show("PerformerPicker {}", size);
        ASSERT_EQ(window->effectiveDevicePixelRatio(), double(scale));
        const std::vector<Performer>& roster = Performer::builtIn();
        for (int i = 0; i < 4; ++i) {
            const std::string name = "card-" + roster[i].id;
            QQuickItem* button = findItem(item(name.c_str()), QStringLiteral("pickerCardButton"));
            ASSERT_TRUE(button) << name;
            button->forceActiveFocus(Qt::TabFocusReason);
            settle();
            const QImage image = window->grabWindow();
            ASSERT_EQ(image.width(), size.width() * scale);
            const QRectF points = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            const QRectF card(points.topLeft() * scale, points.size() * scale);
            const std::array<std::pair<Side, const char*>, 4> sides {
                {{Side::left, "left"}, {Side::top, "top"}, {Side::right, "right"}, {Side::bottom, "bottom"}}};
            for (const auto& [side, sideName] : sides)
                EXPECT_EQ(ringPixels(image, card, side), 2 * scale)
                    << name << " (" << (i % 2 ? "right" : "left") << " column), " << sideName << " side";
        }
    }
}

} // namespace
} // namespace pellowmar::test
