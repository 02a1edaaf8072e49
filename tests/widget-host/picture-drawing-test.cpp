// The host's pictures drawn off its GUI thread: each comes back from the event
// loop, a newer one always wins over an older one, only a few are drawn at
// once, and an owner that ends waits for nothing and is handed nothing.
#include "tests/support/async-test.h"
#include "tests/widget-host/drawing-gate.h"
#include "widget-host/picture-drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pellowmar {
namespace {

class PictureDrawingTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApplication(); }
    void TearDown() override
    {
        gate.releaseAll();
        test::waitForDrawingsToEnd();
        test::drainEvents();
        EXPECT_EQ(gate.onGuiThread, 0);
    }

    // A drawing that waits at the gate and then gives a picture named `name`.
    PictureDrawing::Work held(const QString& name)
    {
        return [this, name] {
            gate.hold();
            return RenderedWidget {{}, name, {}, {}};
        };
    }
    // Notes what it is handed.
    PictureDrawing::Done noted()
    {
        return [this](std::optional<RenderedWidget> drawn) {
            delivered.push_back(drawn ? drawn->link : QStringLiteral("none"));
        };
    }
    // Whether the drawings came or were dropped, and their workers are done.
    static bool settled(std::initializer_list<const PictureDrawing*> drawings)
    {
        const bool ended = test::runUntil([&] {
            return std::none_of(drawings.begin(), drawings.end(), [](const PictureDrawing* d) { return d->isRunning(); });
        });
        test::waitForDrawingsToEnd();
        test::drainEvents();
        return ended;
    }

    test::DrawingGate gate;
    std::vector<QString> delivered;
};

TEST_F(PictureDrawingTest, ThePictureComesFromTheEventLoopNeverInsideTheCall)
{
    PictureDrawing drawing;
    drawing.start([] { return RenderedWidget {{}, QStringLiteral("drawn"), {}, {}}; }, noted());
    EXPECT_TRUE(drawing.isRunning());
    EXPECT_TRUE(delivered.empty());
    ASSERT_TRUE(test::runUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<QString> {QStringLiteral("drawn")});
    EXPECT_FALSE(drawing.isRunning());
}

struct Supersession {
    const char* name;
    bool olderEndsFirst;
};

class NewerPicture : public PictureDrawingTest, public ::testing::WithParamInterface<Supersession> {};

TEST_P(NewerPicture, WinsWhicheverDrawingEndsFirst)
{
    PictureDrawing drawing;
    drawing.start(held("older"), noted());
    ASSERT_TRUE(gate.waitForArrived(1));
    drawing.start(held("newer"), noted());
    ASSERT_TRUE(gate.waitForArrived(2));
    gate.release(GetParam().olderEndsFirst ? 0 : 1);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(1));
    EXPECT_EQ(delivered, GetParam().olderEndsFirst ? std::vector<QString> {} : std::vector<QString> {"newer"})
        << "the older picture was shown";
    EXPECT_EQ(drawing.isRunning(), GetParam().olderEndsFirst);
    gate.release(GetParam().olderEndsFirst ? 1 : 0);
    ASSERT_TRUE(settled({&drawing}));
    EXPECT_EQ(delivered, std::vector<QString> {QStringLiteral("newer")});
    EXPECT_FALSE(drawing.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Orders, NewerPicture,
    ::testing::Values(Supersession {"olderEndsFirst", true}, Supersession {"newerEndsFirst", false}),
    [](const auto& info) { return std::string(info.param.name); });

// As many wanted pictures are drawn at once as the host allows, the others
// wait their turn; a superseded one that still runs leaves its turn to the
// next but keeps its worker, up to the limit of all drawings. A drawing
// superseded while it waits its turn is never drawn.
TEST_F(PictureDrawingTest, AsManyAreDrawnAtOnceAsAllowedAndOneSupersededWhileItWaitsIsNeverDrawn)
{
    const int wanted = PictureDrawing::mostWantedAtOnce();
    const int all = PictureDrawing::mostAtOnce();
    ASSERT_LE(wanted, all);
    // Owners that fill the room, then one that waits and one that asks again
    // while it waits.
    std::vector<std::unique_ptr<PictureDrawing>> runners;
    for (int n = 0; n < wanted; ++n) {
        runners.push_back(std::make_unique<PictureDrawing>());
        runners.back()->start(held(QStringLiteral("runner %1, superseded while it is drawn").arg(n)), noted());
    }
    PictureDrawing waiting, again;
    waiting.start(held("waiting"), noted());
    again.start(held("again, superseded while it waits"), noted());
    again.start(held("again"), noted());
    ASSERT_TRUE(gate.waitForArrived(wanted));
    test::drainEvents();
    EXPECT_EQ(gate.arrived(), wanted) << "more wanted pictures were drawn at once than allowed";

    // The runners ask again: their superseded drawings keep their workers,
    // and those that waited take their turn beside them, as far as all the
    // drawings' room goes.
    for (const auto& runner : runners)
        runner->start(held("runner"), noted());
    const int besideTheSuperseded = std::min(wanted, all - wanted);
    ASSERT_TRUE(gate.waitForArrived(wanted + besideTheSuperseded));
    test::drainEvents();
    EXPECT_EQ(gate.arrived(), wanted + besideTheSuperseded);
    // The superseded ones end: nothing is handed on for them, and no more
    // start while as many wanted ones run as allowed.
    for (int n = 0; n < wanted; ++n)
        gate.release(n);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(besideTheSuperseded));
    EXPECT_TRUE(delivered.empty());
    if (besideTheSuperseded == wanted) {
        EXPECT_EQ(gate.arrived(), wanted + besideTheSuperseded);
    }

    gate.releaseAll();
    std::vector<const PictureDrawing*> owners {&waiting, &again};
    for (const auto& runner : runners)
        owners.push_back(runner.get());
    ASSERT_TRUE(test::runUntil([&] {
        return std::none_of(owners.begin(), owners.end(), [](const PictureDrawing* d) { return d->isRunning(); });
    }));
    test::waitForDrawingsToEnd();
    test::drainEvents();
    // Each owner was handed its newest picture once; the drawing superseded
    // while it waited never reached a worker.
    EXPECT_EQ(gate.arrived(), 2 * wanted + 2);
    std::vector<QString> expected(std::size_t(wanted), QStringLiteral("runner"));
    expected.insert(expected.end(), {QStringLiteral("waiting"), QStringLiteral("again")});
    std::ranges::sort(expected);
    std::ranges::sort(delivered);
    EXPECT_EQ(delivered, expected);
}

TEST_F(PictureDrawingTest, AnOwnerThatEndsWaitsForNoDrawingAndIsHandedNothing)
{
    auto drawing = std::make_unique<PictureDrawing>();
    drawing->start(held("dropped"), noted());
    ASSERT_TRUE(gate.waitForArrived(1));
    drawing.reset();
    // Still held: the end did not wait for it.
    EXPECT_EQ(gate.finished(), 0);
    gate.releaseAll();
    test::waitForDrawingsToEnd();
    test::drainEvents();
    EXPECT_TRUE(delivered.empty());

    // Its room is free again once its worker is.
    PictureDrawing next;
    next.start(held("next"), noted());
    ASSERT_TRUE(settled({&next}));
    EXPECT_EQ(delivered, std::vector<QString> {QStringLiteral("next")});
}

TEST_F(PictureDrawingTest, ADrawingThatFailsHandsNoPictureAndEnds)
{
    PictureDrawing drawing;
    drawing.start([]() -> RenderedWidget { throw std::runtime_error("the plug-in failed"); }, noted());
    ASSERT_TRUE(settled({&drawing}));
    EXPECT_EQ(delivered, std::vector<QString> {QStringLiteral("none")});
    gate.releaseAll();
    drawing.start(held("after"), noted());
    ASSERT_TRUE(settled({&drawing}));
    EXPECT_EQ(delivered, (std::vector<QString> {"none", "after"}));
}

} // namespace
} // namespace pellowmar
