// A selectable answer on the X11 display: the word joiners that keep its
// Chinese and Japanese words on one line stay in the layout. Copying it,
// selecting it (the X11 selection other programs paste with the middle
// button) and reading it aloud give the row's text, nothing more.
#include "tests/support/child-processes.h"
#include "tests/ui/view-fixture.h"
#include "text/copy.h"
#include "text/word-breaks.h"

#include <QAccessible>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

namespace pellowmar::test {
namespace {

class SelectableTextDisplay : public ViewFixture, public testing::WithParamInterface<UILanguage> {};

const char* const answer = R"(
Item {
    property string language: "en"
    property string answer: ""
    onLanguageChanged: Environment.language = language
    KitSelectableText { objectName: "answer"; width: 220; text: parent.answer }
}
)";

// Each wait below ends on its answer, which a sound run gets however busy the
// machine is; this bound only ends one that never comes.
constexpr int hangBoundMs = 25000;

// Lets events run until `done` holds; false only after a hang.
template <typename Condition>
bool waitFor(Condition done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < hangBoundMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// What another program pastes from the clipboard or the selection: xclip asks
// the X server for the text as UTF-8 and waits for the owner's answer for as
// long as it takes (a Tk client gives up after five seconds without one, which
// a busy machine can take). The owner is this test, which answers on its event
// loop, so the loop runs until the helper has ended with what it got.
QString pastedElsewhere(QClipboard::Mode mode)
{
    ChildProcesses helper(QStringLiteral("xclip"));
    QProcess& paste = helper.start(
        {"-o", "-selection", mode == QClipboard::Selection ? "primary" : "clipboard", "-target", "UTF8_STRING"});
    if (paste.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&paste, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(hangBoundMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_EQ(paste.state(), QProcess::NotRunning) << "the paste helper got no answer";
    EXPECT_EQ(paste.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(paste.exitCode(), 0) << paste.readAllStandardError().toStdString();
    return QString::fromUtf8(paste.readAllStandardOutput());
}

TEST_P(SelectableTextDisplay, CopiesSelectionsAndTheAccessibleNameAreTheRowsText)
{
    const UILanguage language = GetParam();
    const QString row = QString::fromStdString(
        Copy::text("右键小组件 → 编辑小组件，开启「始终全彩」以保留场景图片原色。若小组件仍变灰或显示空白，通常是它还没读到这次搭配：打开 "
                   "pellowmar，点「应用并检测」，小组件会重新绘制。",
            language));
    show(answer, {260, 400});
    root->setProperty("language", QString::fromLatin1(language.rawValue().data()));
    root->setProperty("answer", row);
    settle();
    QQuickItem* text = item("answer");
    ASSERT_TRUE(text);
    // The layout holds the joiners that keep the words whole, where the
    // widget host's labels have them too.
    ASSERT_TRUE(text->property("text").toString().contains(QChar(wordJoiner)));
    const std::u16string joined = withWordJoiners(
        std::u16string_view(reinterpret_cast<const char16_t*>(row.utf16()), std::size_t(row.size())), language);
    EXPECT_EQ(text->property("text").toString().toStdString(),
        QString::fromUtf16(joined.data(), qsizetype(joined.size())).toStdString());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(text);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), row.toStdString());

    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    text->forceActiveFocus();
    // Select all: the X11 selection takes the text.
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(text->property("selectedText").toString().size(), text->property("text").toString().size());
    ASSERT_TRUE(clipboard->supportsSelection());
    EXPECT_TRUE(waitFor([&] { return clipboard->text(QClipboard::Selection) == row; }))
        << clipboard->text(QClipboard::Selection).toStdString();
    EXPECT_EQ(pastedElsewhere(QClipboard::Selection).toStdString(), row.toStdString());

    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return clipboard->text(QClipboard::Clipboard) == row; }))
        << clipboard->text(QClipboard::Clipboard).toStdString();
    EXPECT_EQ(pastedElsewhere(QClipboard::Clipboard).toStdString(), row.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Languages, SelectableTextDisplay,
    testing::Values(UILanguage(UILanguage::zh), UILanguage(UILanguage::zhHant), UILanguage(UILanguage::ja)),
    [](const testing::TestParamInfo<UILanguage>& info) {
        std::string name(info.param.rawValue());
        std::erase(name, '-');
        return name;
    });

} // namespace
} // namespace pellowmar::test
