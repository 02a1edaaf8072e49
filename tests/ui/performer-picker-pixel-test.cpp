// The performer picker's keyboard focus ring as it is drawn: every card's ring
// shows its full width on all four sides, in whichever column the card stands.
// And the site's portraits on the cards, from a fake site on loopback: a sound
// one decoded at the card's size in pixels and drawn there, the hostile ones
// (a body that keeps sending, a JPEG declaring 5600 x 5600 with ten thousand
// scans, an answer that never comes) leaving the placeholder.
// The program is built once for each device pixel ratio the picker is checked
// at (PELLOWMAR_TEST_SCALE), since the ratio is fixed when the application
// starts; at a ratio where the grid's cells fall between pixels a side of the
// ring can lose a pixel to the clip while every rectangle still fits.
#include "tests/content/picture-fixtures.h"
#include "tests/support/loopback-http-server.h"
#include "tests/ui/find-item.h"
#include "tests/ui/view-fixture.h"

#include "content/performer.h"
#include "model/model-state.h"
#include "ui/logic/palette.h"
#include "ui/quick/site-portrait-image.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <array>
#include <cmath>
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

TEST_F(PerformerPickerPixels, TheSitesPortraitsShowAtTheCardsSizeAndTheRefusedOnesShowThePlaceholder)
{
    const std::vector<Performer>& roster = Performer::builtIn();
    const QColor teal(0, 128, 128);
    QImage sound(400, 300, QImage::Format_RGB32);
    sound.fill(teal);
    QByteArray soundPng;
    QBuffer buffer(&soundPng);
    buffer.open(QIODevice::WriteOnly);
    sound.save(&buffer, "PNG");

    LoopbackHttpServer site;
    site.setHandler([&](const HttpRequest& request) {
        HttpResponse picture;
        picture.contentType = "image/png";
        if (request.target == "/assets/data.js") {
            picture.contentType = "text/javascript";
            picture.body = "window.PELLOWMAR = {\"performers\": [";
            const char* const kinds[] = {"sound", "endless", "scans", "held"};
            for (int i = 0; i < 4; ++i)
                picture.body += std::string(i ? ", " : "") + "{\"id\": \"" + roster[i].id
                    + "\", \"portrait\": \"/assets/performers/" + kinds[i] + ".png\"}";
            picture.body += "]};\n";
        } else if (request.target == "/assets/performers/sound.png") {
            picture.body = soundPng.toStdString();
        } else if (request.target == "/assets/performers/endless.png") {
            return HttpResponse::endless({});
        } else if (request.target == "/assets/performers/scans.png") {
            picture.body = emptyJpeg(JpegShape {5600, 5600, 3, 0xC2, 9999});
        } else {
            return HttpResponse::held();
        }
        return picture;
    });
    model.changeAnswers([](auto& a) { a.hasContentLibrary = true; });
    show(QStringLiteral("PerformerPicker { previewOrigin: \"%1\" }").arg(QString::fromStdString(site.origin())),
        {708, 568});
    const auto portraitOf = [&](int i) {
        return qobject_cast<SitePortraitImage*>(
            findItem(item(("card-" + roster[i].id).c_str()), QStringLiteral("sitePortrait")));
    };
    const auto placeholderOf = [&](int i) {
        return findItem(item(("card-" + roster[i].id).c_str()), QStringLiteral("portraitPlaceholder"));
    };
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(portraitOf(i) && placeholderOf(i)) << roster[i].id;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return portraitOf(0)->status() == SitePortraitImage::Ready
                && portraitOf(1)->status() == SitePortraitImage::Error
                && portraitOf(2)->status() == SitePortraitImage::Error;
        },
        30'000))
        << portraitOf(0)->status() << " " << portraitOf(1)->status() << " " << portraitOf(2)->status();
    settle();

    // Decoded to fit the portrait area in pixels, the height deciding.
    SitePortraitImage* shown = portraitOf(0);
    const QSize area(int(std::ceil(shown->width() * scale)), int(std::ceil(shown->height() * scale)));
    ASSERT_EQ(shown->height(), 88);
    EXPECT_EQ(shown->picture().size(), QSize(int(std::lround(400.0 * area.height() / 300)), area.height()));
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(placeholderOf(0)->isVisible());
    const QImage screen = window->grabWindow();
    const QPointF middle = shown->mapToScene(QPointF(shown->width() / 2, shown->height() / 2)) * scale;
    EXPECT_EQ(screen.pixelColor(middle.toPoint()), teal);

    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(portraitOf(i)->isVisible()) << roster[i].id;
        EXPECT_TRUE(placeholderOf(i)->isVisible()) << roster[i].id;
    }
    EXPECT_EQ(portraitOf(3)->status(), SitePortraitImage::Loading) << "the site never answers";
}

} // namespace
} // namespace pellowmar::test
