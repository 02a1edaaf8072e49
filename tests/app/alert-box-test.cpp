// The app's alert shows its texts as they are: an informative text may name
// files of the person's, and a name that looks like markup or a link stays
// the name.
#include "app/alert-box.h"

#include "tests/support/async-test.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(AlertBox, ShowsMarkupInItsTextsAsPlainText)
{
    static int argc = 1;
    static char name[] = "pellowmar";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv); // lives as long as the test program

    const std::string message = "<b>Update</b> Could Not Complete";
    const std::string informative = "It holds “<a href=\"https://example.invalid\">notes</a>.txt”, “<img src=x>”.";
    bool closed = false;
    QMessageBox* box = showAlert(message, informative, {}, [&closed] { closed = true; });
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    for (const auto& [objectName, text] :
        {std::pair {"qt_msgbox_label", message}, std::pair {"qt_msgbox_informativelabel", informative}}) {
        auto* label = box->findChild<QLabel*>(QString::fromLatin1(objectName));
        ASSERT_NE(label, nullptr) << objectName;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << objectName;
        EXPECT_EQ(label->text().toStdString(), text) << objectName;
    }
    box->accept();
    EXPECT_TRUE(closed);
    test::drainEvents();
}

} // namespace
} // namespace pellowmar
