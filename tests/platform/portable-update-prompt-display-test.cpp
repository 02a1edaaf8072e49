// The question about a downloaded update as the user meets it: a window of its
// own that does not block the app, answered with Enter, Escape or a click.
#include "platform/portable-update-prompt.h"

#include "tests/support/async-test.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace pellowmar {
namespace {

// The statics make one QApplication on the first call, shared by every test case in the process
// and never deleted; argc and argv are static too, because QApplication keeps referring to them
// for its whole life.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "pellowmar-test";
    static char* argv[] = { name, nullptr };
    static QApplication* made = new QApplication(argc, argv);
    return *made;
}

// Returns the first visible message box among the top-level widgets, or nullptr when none shows,
// so the same call also tells that the question has closed.
QMessageBox* openQuestion()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// name becomes the suffix of each generated test's name; installNow is the one value the prompt
// must report for that answer.
struct AnswerCase {
    const char* name;
    // Answers the open question.
    void (*answer)(QMessageBox&);
    bool installNow;
};

class PortableUpdatePromptWindow : public testing::TestWithParam<AnswerCase> { };

TEST_P(PortableUpdatePromptWindow, AsksWithoutBlockingAndReportsTheAnswerOnce)
{
    application();
    // English is set so the texts below can be compared literally; the last step puts the language
    // back to Chinese for later tests.
    UILanguage::setCurrent(UILanguage::en);
    std::vector<bool> answers;
    messageBoxUpdatePrompt()({ "1.4.1", "1.4.0" }, [&](bool installNow) { answers.push_back(installNow); });
    // The call returned at once; the question shows on its own.
    ASSERT_TRUE(test::runUntil([] { return openQuestion() && openQuestion()->isActiveWindow(); }));
    QMessageBox& box = *openQuestion();
    EXPECT_EQ(box.text(), QStringLiteral("pellowmar 1.4.1 is ready to install"));
    EXPECT_TRUE(box.informativeText().contains(QStringLiteral("1.4.0")));
    // Only the install button and Later are expected, with install as the default so Enter chooses
    // it.
    ASSERT_EQ(box.buttons().size(), 2);
    EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Restart to Update"));

    GetParam().answer(box);
    ASSERT_TRUE(test::runUntil([&] { return !answers.empty() && !openQuestion(); }));
    // Runs the event loop a further 100 ms after the first answer, so a second report would arrive
    // before the check below; that is how "once" is tested.
    test::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(answers, std::vector<bool> { GetParam().installNow });
    UILanguage::setCurrent(UILanguage::zh);
}

INSTANTIATE_TEST_SUITE_P(Answers, PortableUpdatePromptWindow,
    testing::Values(AnswerCase { "Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true },
        AnswerCase { "Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false },
        AnswerCase { "ClickLater",
            [](QMessageBox& box) {
                // Finds Later by its English label, which holds because the test sets English
                // first.
                for (QAbstractButton* button : box.buttons())
                    if (button->text() == QStringLiteral("Later"))
                        QTest::mouseClick(button, Qt::LeftButton);
            },
            false },
        AnswerCase { "CloseTheWindow", [](QMessageBox& box) { box.close(); }, false }),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
