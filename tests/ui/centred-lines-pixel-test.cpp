// Wrapped texts that end a line early to keep a Chinese or Japanese word whole,
// as drawn: the shorter line still stands in the middle of its column (or at
// its right edge), at every width the window is given. The program is built
// once for each device pixel ratio (PELLOWMAR_TEST_SCALE), where text is
// measured and placed afresh.
#include "tests/flow-ui/flow-view-fixture.h"
#include "tests/support/case-name.h"
#include "tests/ui/home-states.h"
#include "tests/ui/line-placement.h"

#include "detection/gallery-alignment-error.h"
#include "model/model-state.h"

#include <ostream>
#include <utility>

namespace pellowmar::test {
namespace {

constexpr int scale = PELLOWMAR_TEST_SCALE;

// A view that follows the model's language, as the root view makes it.
QString inLanguage(const char* view)
{
    return QStringLiteral(R"(import Pellowmar.FlowUi
Item {
    id: shown
    property var appModel
    Binding { target: Environment; property: "language"; value: shown.appModel.language }
    %1
})")
        .arg(QString::fromUtf8(view));
}

const char* const processPage = "ProcessPage { anchors.fill: parent; appModel: shown.appModel }";
const char* const scenePreparation = "ScenePreparation { anchors.fill: parent; appModel: shown.appModel }";
const char* const rightAligned = R"(KitText {
        objectName: "rightAligned"
        x: 20
        width: parent.width - 40
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        size: 13
        text: Texts.text("草稿中的出演已不可用，原选择已保留。", Environment.language)
    })";

void locateFailed(FakePellowmarModel& model, GalleryAlignmentError::Case reason)
{
    model.setPage(AppPage::LocateError);
    model.setFailure(FlowFailure {GalleryAlignmentError(std::move(reason))});
}

void duplicates(FakePellowmarModel& model)
{
    locateFailed(model, GalleryAlignmentError::DuplicateNumbers {{1, 4}});
}

void unnumbered(FakePellowmarModel& model)
{
    locateFailed(model, GalleryAlignmentError::Unnumbered {2});
}

void performerUnavailable(FakePellowmarModel& model)
{
    setUpHome(model, 2, 2, {});
    model.changeAnswers([](auto& a) {
        a.currentPerformerUnavailable = true;
        a.sceneFilesReady = false;
    });
}

void nothing(FakePellowmarModel&) {}

struct WrappedText {
    const char* name;
    UILanguage language;
    const char* view;
    void (*setUp)(FakePellowmarModel&);
    const char* text; // its object name
    friend void PrintTo(const WrappedText& c, std::ostream* out)
    {
        *out << c.name << " " << c.language.rawValue();
    }
};

class CentredLines : public FlowViewFixture, public testing::WithParamInterface<WrappedText> {
protected:
    static void SetUpTestSuite()
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        FlowViewFixture::SetUpTestSuite();
    }

    // The alignment hints read the process's language.
    CentredLines() { UILanguage::setCurrent(GetParam().language); }
    ~CentredLines() override { UILanguage::setCurrent(previous); }

    const UILanguage previous = UILanguage::current();
};

TEST_P(CentredLines, EveryLineStandsWhereItsAlignmentPutsIt)
{
    const WrappedText& param = GetParam();
    model.setLanguage(param.language);
    param.setUp(model);
    // The window as wide as the view gets; the view narrows inside it.
    ASSERT_TRUE(show(inLanguage(param.view), {1000, 640}));
    ASSERT_EQ(window->effectiveDevicePixelRatio(), double(scale));
    QQuickItem* text = item(param.text);
    ASSERT_TRUE(text);
    // Across the widths the view may take. Only where a line ends early does
    // the text place lines itself; the width after such a one, where the text
    // leaves them to Qt again, is looked at too.
    bool shortened = false;
    bool shortenedBefore = false;
    for (int width = 200; width <= 1000; width += 4) {
        root->setSize(QSizeF(width, 640));
        const bool shortenedNow = !text->property("wordLines").toList().isEmpty();
        shortened = shortened || shortenedNow;
        if (!std::exchange(shortenedBefore, shortenedNow) && !shortenedNow)
            continue;
        const std::vector<DrawnLine> lines = drawnLines(*text);
        if (text->property("lineCount").toInt() < 2)
            continue;
        ASSERT_FALSE(lines.empty()) << width << " points wide: a line has no ink where it should be drawn";
        const bool right = text->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight;
        for (const DrawnLine& line : lines)
            EXPECT_NEAR(line.right, right ? 0.0 : line.left, linePlacementTolerance)
                << width << " points wide, \"" << line.text.toStdString() << "\": " << line.left << " free on the left";
    }
    EXPECT_TRUE(shortened) << "no width ended a line early";
}

INSTANTIATE_TEST_SUITE_P(Texts, CentredLines,
    testing::Values(WrappedText {"duplicate numbers hint", UILanguage::ja, processPage, duplicates, "processLine0"},
        WrappedText {"duplicate numbers hint", UILanguage::zhHant, processPage, duplicates, "processLine0"},
        WrappedText {"unnumbered hint", UILanguage::ja, processPage, unnumbered, "processLine0"},
        WrappedText {"unnumbered hint", UILanguage::zhHant, processPage, unnumbered, "processLine0"},
        WrappedText {"performer unavailable note", UILanguage::ja, scenePreparation, performerUnavailable,
            "unavailableNote"},
        WrappedText {"performer unavailable note", UILanguage::zhHant, scenePreparation, performerUnavailable,
            "unavailableNote"},
        WrappedText {"right aligned note", UILanguage::ja, rightAligned, nothing, "rightAligned"}),
    NamedByContent());

} // namespace
} // namespace pellowmar::test
