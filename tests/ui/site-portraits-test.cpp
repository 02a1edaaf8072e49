// A portrait of the web site on its way to a picker card, against a fake site
// on loopback: fetched within its limits and decoded by the budgeted reader on
// a content worker at the item's size, or refused (a body that keeps sending,
// pictures that declare more than the budget or hold thousands of scans, what
// is no picture), which leaves the card's placeholder; the deadline over a
// clock in the test's hand; and the view's end while a portrait is fetched
// and while it is decoded, which waits for neither.
#include "tests/content/picture-fixtures.h"
#include "tests/platform/manual-watch-clock.h"
#include "tests/support/loopback-http-server.h"
#include "tests/ui/view-fixture.h"

#include "content/content-file-limits.h"
#include "ui/quick/site-portrait-image.h"
#include "ui/quick/site-portraits.h"

#include <QBuffer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace pellowmar::test {
namespace {

using namespace std::chrono_literals;

// The card's portrait area inside its margins.
const char* const portraitView = R"(Item {
    property alias portraits: sitePortraits
    SitePortraits { id: sitePortraits }
    SitePortraitImage {
        objectName: "portrait"
        x: 12
        y: 12
        width: 236
        height: 88
        portraits: sitePortraits
    }
})";

std::string encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

HttpResponse picture(std::string bytes)
{
    HttpResponse r;
    r.body = std::move(bytes);
    r.contentType = "image/png";
    return r;
}

class SitePortraitLoading : public ViewFixture {
protected:
    SitePortraitLoading()
    {
        server.setHandler([this](const HttpRequest&) { return response; });
        show(portraitView, {260, 112});
        portraits = qobject_cast<SitePortraits*>(root->property("portraits").value<QObject*>());
        image = qobject_cast<SitePortraitImage*>(item("portrait"));
    }

    void load() { image->setUrl(QString::fromStdString(server.origin() + "/assets/performers/mira.png")); }
    bool endsWithin()
    {
        return QTest::qWaitFor([this] { return image->status() != SitePortraitImage::Loading; }, 30'000);
    }
    // The view goes, as it goes when the picker closes or the app quits.
    void closeView()
    {
        image = nullptr;
        root.reset();
        window.reset();
        engine.reset();
    }

    LoopbackHttpServer server;
    HttpResponse response;
    SitePortraits* portraits = nullptr;
    SitePortraitImage* image = nullptr;
};

struct PortraitAnswer {
    const char* name;
    HttpResponse (*response)();
    // The size decoded, or none when the placeholder stays.
    std::optional<QSize> shown;
};
void PrintTo(const PortraitAnswer& a, std::ostream* out)
{
    *out << a.name;
}

class SitePortraitAnswers : public SitePortraitLoading, public testing::WithParamInterface<PortraitAnswer> { };

TEST_P(SitePortraitAnswers, ShowsASoundPortraitAtTheItemsSizeAndRefusesTheRest)
{
    response = GetParam().response();
    EXPECT_EQ(image->status(), SitePortraitImage::Null);
    load();
    EXPECT_EQ(image->status(), SitePortraitImage::Loading);
    ASSERT_TRUE(endsWithin());
    const std::optional<QSize> shown = GetParam().shown;
    EXPECT_EQ(image->status(), shown ? SitePortraitImage::Ready : SitePortraitImage::Error);
    if (shown)
        EXPECT_EQ(image->picture().size(), *shown);
    else
        EXPECT_TRUE(image->picture().isNull());
}

INSTANTIATE_TEST_SUITE_P(Answers, SitePortraitAnswers,
    testing::Values(
        // 400 x 300 into 236 x 88: the height decides.
        PortraitAnswer {"SoundPng", [] { return picture(encoded(filled(400, 300, Qt::darkCyan), "PNG")); },
            QSize(117, 88)},
        PortraitAnswer {"SoundJpeg", [] { return picture(encoded(filled(400, 300, Qt::darkCyan), "JPEG")); },
            QSize(117, 88)},
        PortraitAnswer {"SmallPngKeepsItsPixels", [] { return picture(encoded(filled(50, 40, Qt::red), "PNG")); },
            QSize(50, 40)},
        PortraitAnswer {"KeepsSending", [] { return HttpResponse::endless({}); }, std::nullopt},
        PortraitAnswer {"LongerThanTheLimit",
            [] { return picture(std::string(maxSitePortraitBytes + 1, 'p')); }, std::nullopt},
        PortraitAnswer {"NotFound", [] { return HttpResponse::json(404, "{}"); }, std::nullopt},
        PortraitAnswer {"PngDeclaring120000Square", [] { return picture(zeroPng(120000, 120000)); }, std::nullopt},
        PortraitAnswer {"PngOneRowBeyondTheBudget", [] { return picture(zeroPng(4096, 4097, 1024)); }, std::nullopt},
        PortraitAnswer {"JpegDeclaring5600SquareWithTenThousandScans",
            [] { return picture(emptyJpeg(JpegShape {5600, 5600, 3, 0xC2, 9999})); }, std::nullopt},
        PortraitAnswer {"JpegWithinTheBudgetWithTooManyScans",
            [] { return picture(emptyJpeg(JpegShape {640, 480, 3, 0xC2, maxPictureScans})); }, std::nullopt},
        PortraitAnswer {"Gif", [] { return picture(std::string("GIF89a\x28\x00\x28\x00\x00\x00\x00", 13)); },
            std::nullopt},
        PortraitAnswer {"NoPicture", [] { return picture("<html>portrait</html>"); }, std::nullopt}),
    [](const testing::TestParamInfo<PortraitAnswer>& info) { return std::string(info.param.name); });

TEST_F(SitePortraitLoading, DecodesOnAContentWorkerNeverOnTheViewsThread)
{
    auto onViewThread = std::make_shared<std::atomic<int>>(-1);
    QThread* viewThread = QThread::currentThread();
    portraits->setDecode([onViewThread, viewThread](const QByteArray& bytes, QSize fitting) {
        onViewThread->store(QThread::currentThread() == viewThread ? 1 : 0);
        return SitePortraits::decodeSitePortrait(bytes, fitting);
    });
    response = picture(encoded(filled(400, 300, Qt::darkCyan), "PNG"));
    load();
    ASSERT_TRUE(endsWithin());
    EXPECT_EQ(image->status(), SitePortraitImage::Ready);
    EXPECT_EQ(onViewThread->load(), 0);
}

TEST_F(SitePortraitLoading, AnAnswerThatNeverComesLeavesThePlaceholderAndEndsAtTheDeadline)
{
    ManualWatchClock clock;
    portraits->setClock(clock);
    response = HttpResponse::held();
    load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 30'000));
    for (int step = 0; step < 299; ++step) {
        clock.advance(100ms);
        QCoreApplication::processEvents();
        ASSERT_EQ(image->status(), SitePortraitImage::Loading) << "at " << (step + 1) * 100 << " ms";
    }
    clock.advance(100ms);
    ASSERT_TRUE(endsWithin());
    EXPECT_EQ(image->status(), SitePortraitImage::Error);
    closeView();
}

// A new address abandons the load of the old one.
TEST_F(SitePortraitLoading, ANewAddressAbandonsTheOldLoad)
{
    bool closed = false;
    response = HttpResponse::endless("slow", 20ms, [&](std::int64_t) { closed = true; });
    load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 30'000));
    response = picture(encoded(filled(400, 300, Qt::darkCyan), "PNG"));
    image->setUrl(QString::fromStdString(server.origin() + "/assets/performers/yuzu.png"));
    ASSERT_TRUE(endsWithin());
    EXPECT_EQ(image->status(), SitePortraitImage::Ready);
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 30'000));
}

TEST_F(SitePortraitLoading, TheViewsEndDuringAFetchClosesItsConnection)
{
    bool closed = false;
    response = HttpResponse::endless("slow", 20ms, [&](std::int64_t) { closed = true; });
    load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 30'000));
    closeView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 30'000));
}

// The view goes while the portrait is decoded: its end returns with the
// decoding still running (a decoder cannot stop inside a picture), and the
// picture it then makes is dropped.
TEST_F(SitePortraitLoading, TheViewsEndDuringADecodingDoesNotWaitForIt)
{
    struct Decoding {
        std::atomic<bool> entered {false};
        std::atomic<bool> released {false};
        std::atomic<bool> ended {false};
    };
    auto decoding = std::make_shared<Decoding>();
    portraits->setDecode([decoding](const QByteArray& bytes, QSize fitting) {
        decoding->entered = true;
        // Bounded, so that a view that did wait would end the test, failed,
        // rather than hang it.
        for (int waited = 0; waited < 30'000 && !decoding->released; ++waited)
            std::this_thread::sleep_for(1ms);
        // Ended however it ends: the decoder stops early, throwing, once the
        // view that asked has gone.
        struct EndMark {
            std::atomic<bool>& ended;
            ~EndMark() { ended = true; }
        } mark {decoding->ended};
        return SitePortraits::decodeSitePortrait(bytes, fitting);
    });
    response = picture(encoded(filled(400, 300, Qt::darkCyan), "PNG"));
    load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoding->entered.load(); }, 30'000));
    closeView();
    EXPECT_FALSE(decoding->ended) << "the view's end waited for the decoding";
    decoding->released = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return decoding->ended.load(); }, 30'000));
    // The dropped picture reaches nobody.
    settle();
}

} // namespace
} // namespace pellowmar::test
