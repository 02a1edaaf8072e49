// The application's locale-change event reaching the watch.
#include "platform/locale-change-watch.h"

#include "tests/support/async-test.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(LocaleChangeWatch, reportsTheApplicationsLocaleChangeAndNothingElse)
{
    QCoreApplication& app = test::coreApplication();
    int changes = 0;
    {
        LocaleChangeWatch watch;
        QObject::connect(&watch, &LocaleChangeWatch::changed, [&] { ++changes; });
        QEvent other(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&app, &other);
        EXPECT_EQ(changes, 0);
        QEvent locale(QEvent::LocaleChange);
        QCoreApplication::sendEvent(&app, &locale);
        EXPECT_EQ(changes, 1);
    }
    // A watch that is gone hears nothing more.
    QEvent locale(QEvent::LocaleChange);
    QCoreApplication::sendEvent(&app, &locale);
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace pellowmar
