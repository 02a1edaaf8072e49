// The hand-over of a view's picture: asked for, it comes in the answer or
// after a later `decoded()` from the event loop, never signalled inside the
// request, whichever thread is quicker. The orders are made by design: a
// decoding that has ended before `take()` returns (the worker's start returns
// only once the job has ended), and one that ends after `take()` has returned
// but before the event loop runs (the decoding waits until the test releases
// it).
#include "model/view-pictures.h"

#include "base/async-worker.h"
#include "tests/support/async-test.h"
#include "tests/support/worker-order.h"

#include <QColor>
#include <QImage>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace pellowmar {
namespace {

QImage picture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 120, 200));
    return image;
}

// Watches the pictures' signal and tells whether it came inside a request.
struct Requests {
    explicit Requests(ViewPictures& pictures)
        : pictures(pictures)
    {
        QObject::connect(&pictures, &ViewPictures::decoded, [this] {
            ++decoded;
            if (asking)
                ++decodedInsideARequest;
        });
    }

    std::optional<QImage> take(const std::string& key, ViewPictures::Decode decode)
    {
        asking = true;
        std::optional<QImage> answer = pictures.take(key, std::move(decode));
        asking = false;
        return answer;
    }

    void prepare(const std::string& key, ViewPictures::Decode decode)
    {
        asking = true;
        pictures.prepare(key, std::move(decode));
        asking = false;
    }

    ViewPictures& pictures;
    bool asking = false;
    int decoded = 0;
    int decodedInsideARequest = 0;
};

// The decoding that the test runs: counts its runs.
ViewPictures::Decode counted(std::shared_ptr<std::atomic<int>> runs, QImage image)
{
    return [runs, image] {
        ++*runs;
        return image;
    };
}

TEST(ViewPictures, aDecodingEndedBeforeTakeReturnsIsHandedOverAfterADecodedFromTheLoop)
{
    test::coreApplication();
    ViewPictures pictures;
    Requests requests(pictures);
    auto runs = std::make_shared<std::atomic<int>>(0);
    std::optional<QImage> answer;
    {
        const test::WorkersEndBeforeTheAwait ordered;
        answer = requests.take("a", counted(runs, picture({40, 20})));
    }
    ASSERT_EQ(runs->load(), 1) << "the decoding had not ended when take() returned";
    EXPECT_FALSE(answer) << "no picture was at hand when it was asked for";
    EXPECT_EQ(requests.decoded, 0) << "decoded() inside the request";
    EXPECT_EQ(pictures.generation("a"), 0);
    EXPECT_TRUE(pictures.decoding("a"));
    // Asked again before the event loop ran: still none, and no second
    // decoding.
    EXPECT_FALSE(requests.take("a", counted(runs, picture({40, 20}))));
    EXPECT_EQ(runs->load(), 1);

    ASSERT_TRUE(test::runUntil([&] { return requests.decoded > 0; }));
    EXPECT_EQ(requests.decoded, 1);
    EXPECT_EQ(requests.decodedInsideARequest, 0);
    EXPECT_EQ(pictures.generation("a"), 1);
    EXPECT_FALSE(pictures.decoding("a"));
    // The view asks again for the new generation and is handed the picture,
    // once.
    const std::optional<QImage> handed = requests.take("a", counted(runs, picture({40, 20})));
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->size(), QSize(40, 20));
    EXPECT_EQ(requests.decodedInsideARequest, 0);
}

TEST(ViewPictures, aPreparedDecodingEndedBeforeThePrepareReturnsSignalsFromTheLoop)
{
    test::coreApplication();
    ViewPictures pictures;
    Requests requests(pictures);
    auto runs = std::make_shared<std::atomic<int>>(0);
    {
        const test::WorkersEndBeforeTheAwait ordered;
        requests.prepare("b", counted(runs, picture({10, 10})));
        ASSERT_EQ(runs->load(), 1);
        // Asked while nothing was delivered yet: none, and nothing started.
        EXPECT_FALSE(requests.take("b", counted(runs, picture({10, 10}))));
        EXPECT_EQ(runs->load(), 1);
    }
    EXPECT_EQ(requests.decoded, 0);
    ASSERT_TRUE(test::runUntil([&] { return requests.decoded > 0; }));
    EXPECT_EQ(requests.decodedInsideARequest, 0);
    const std::optional<QImage> handed = requests.take("b", counted(runs, picture({10, 10})));
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->size(), QSize(10, 10));
}

TEST(ViewPictures, aDecodingThatFindsNoPictureIsAnsweredNoneFromThenOn)
{
    test::coreApplication();
    ViewPictures pictures;
    Requests requests(pictures);
    auto runs = std::make_shared<std::atomic<int>>(0);
    {
        const test::WorkersEndBeforeTheAwait ordered;
        EXPECT_FALSE(requests.take("c", counted(runs, QImage())));
    }
    EXPECT_EQ(requests.decoded, 0);
    ASSERT_TRUE(test::runUntil([&] { return requests.decoded > 0; }));
    const std::optional<QImage> none = requests.take("c", counted(runs, QImage()));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isNull());
    EXPECT_EQ(runs->load(), 1);
    // The content changed: the key is decoded again when asked next.
    pictures.retryMissing();
    EXPECT_EQ(pictures.generation("c"), 2);
    {
        const test::WorkersEndBeforeTheAwait ordered;
        EXPECT_FALSE(requests.take("c", counted(runs, picture({5, 5}))));
    }
    EXPECT_EQ(runs->load(), 2);
    EXPECT_TRUE(test::runUntil([&] { return pictures.generation("c") == 3; }));
    EXPECT_EQ(requests.decodedInsideARequest, 0);
    EXPECT_EQ(requests.take("c", counted(runs, QImage()))->size(), QSize(5, 5));
}

// The other order: the decoding ends after take() has returned, before the
// event loop runs. Nothing is handed over or signalled until the loop runs.
TEST(ViewPictures, aDecodingEndedBeforeTheLoopRunsWaitsForTheLoop)
{
    test::coreApplication();
    ViewPictures pictures;
    Requests requests(pictures);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto decode = [released, ended] {
        released.wait();
        ended->store(true);
        return picture({12, 6});
    };
    EXPECT_FALSE(requests.take("d", decode));
    release->set_value();
    // The decoding and its notification are over once the content workers
    // are idle.
    ASSERT_TRUE(detail::contentWorkers()->waitForDone(30000));
    ASSERT_TRUE(ended->load());
    EXPECT_EQ(requests.decoded, 0);
    EXPECT_EQ(pictures.generation("d"), 0);
    EXPECT_FALSE(requests.take("d", decode)) << "handed over before the loop ran";
    ASSERT_TRUE(test::runUntil([&] { return requests.decoded > 0; }));
    EXPECT_EQ(requests.decodedInsideARequest, 0);
    EXPECT_EQ(requests.take("d", decode)->size(), QSize(12, 6));
}

} // namespace
} // namespace pellowmar
