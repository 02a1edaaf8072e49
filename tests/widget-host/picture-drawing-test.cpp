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

// One wanted picture is drawn at a time; a superseded one that still runs
// leaves its turn to the next but keeps its worker. A drawing superseded
// while it waits its turn is never drawn.
TEST_F(PictureDrawingTest, OneIsDrawnAtATimeAndOneSupersededWhileItWaitsIsNeverDrawn)
{
    static_assert(PictureDrawing::mostWantedAtOnce == 1 && PictureDrawing::mostAtOnce == 2,
        "the owners below fill the room and wait beyond it");
    PictureDrawing first, second, third;
    first.start(held("first, superseded while it is drawn"), noted());
    second.start(held("second"), noted());
    third.start(held("third, superseded while it waits"), noted());
    third.start(held("third"), noted());
    ASSERT_TRUE(gate.waitForArrived(1));
    test::drainEvents();
    EXPECT_EQ(gate.arrived(), 1) << "two wanted pictures were drawn at once";

    // The first asks again: the second takes its turn beside the superseded
    // one, and the first's newer drawing waits behind the third.
    first.start(held("first"), noted());
    ASSERT_TRUE(gate.waitForArrived(2));
    test::drainEvents();
    EXPECT_EQ(gate.arrived(), 2);
    // The superseded one ends: no room for more while the second runs.
    gate.release(0);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(1));
    EXPECT_EQ(gate.arrived(), 2);
    EXPECT_TRUE(delivered.empty());
    gate.release(1);
    ASSERT_TRUE(gate.waitForArrived(3));

    gate.releaseAll();
    ASSERT_TRUE(settled({&first, &second, &third}));
    // The third superseded while it waited never reached a worker.
    EXPECT_EQ(gate.arrived(), 4);
    EXPECT_EQ(delivered, (std::vector<QString> {"second", "third", "first"}));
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
