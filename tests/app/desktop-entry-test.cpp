#include "app/desktop-entry.h"
#include "base/file.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace pellowmar {
namespace {

TEST(DesktopEntry, HandlesTheSchemeAndQuotesTheProgram)
{
    const QString text = desktopEntryText(QStringLiteral("/opt/my apps/bin/pellowmar"));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/my apps/bin/pellowmar\" %u\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nMimeType=x-scheme-handler/pellowmar;\n")));
    // Characters the shell would read are escaped inside the quotes.
    EXPECT_TRUE(desktopEntryText(QStringLiteral("/a$b/pellowmar")).contains(QStringLiteral("Exec=\"/a\\\\$b/pellowmar\"")));
    // A plain path stays plain: xdg-open takes the first word of Exec as the
    // program, quotes and all.
    EXPECT_TRUE(desktopEntryText(QStringLiteral("/opt/pellowmar-1.2/bin/pellowmar"))
                    .contains(QStringLiteral("\nExec=/opt/pellowmar-1.2/bin/pellowmar %u\n")));
}

TEST(DesktopEntry, NamesAndDescribesTheAppInEveryLanguage)
{
    const QString keys = desktopEntryNameAndComment();
    for (const char* line : {"Name=pellowmar\n", "Comment=A performer plays across your desktop widgets\n",
             "Name[ja]=ペロウマー\n", "Name[de]=pellowmar\n", "Comment[zh]=出演在桌面小组件之间演出\n",
             "Comment[zh_TW]=出演在桌面小工具之間演出\n", "Comment[zh_HK]=出演在桌面小工具之間演出\n",
             "Comment[zh_MO]=出演在桌面小工具之間演出\n", "Comment[de]=Ein Charakter spielt zwischen Ihren Desktop-Widgets\n"}) {
        EXPECT_TRUE(keys.contains(QString::fromUtf8(line))) << line;
    }
    for (const char* code : {"fr", "ko", "es"}) {
        EXPECT_TRUE(keys.contains(QStringLiteral("\nName[%1]=").arg(QLatin1String(code)))) << code;
        EXPECT_TRUE(keys.contains(QStringLiteral("\nComment[%1]=").arg(QLatin1String(code)))) << code;
    }
    EXPECT_TRUE(desktopEntryText(QStringLiteral("/bin/pellowmar")).contains(keys));
}

TEST(DesktopEntry, TheInstalledEntryCarriesTheSameNamesAsTheOneTheAppWrites)
{
    // packaging/ holds the entry a package installs; it is kept by hand, so
    // this catches a translation that changed in the tables alone.
    const QString installed = QString::fromStdString(readFile(PELLOWMAR_SOURCE_DIR "/packaging/dev.pellowmar.app.desktop"));
    QStringList names;
    for (const QString& line : installed.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("Name")) || line.startsWith(QLatin1String("Comment")))
            names << line;
    }
    EXPECT_EQ(names.join(QLatin1Char('\n')) + QLatin1Char('\n'), desktopEntryNameAndComment());
}

TEST(DesktopEntry, WrittenWhenMissingOrStaleOnly)
{
    test::TempDir folder;
    const QString path = QString::fromStdString((folder / "applications/dev.pellowmar.app.desktop").string());
    EXPECT_TRUE(installDesktopEntry(path, QStringLiteral("/opt/a/bin/pellowmar")));
    EXPECT_FALSE(installDesktopEntry(path, QStringLiteral("/opt/a/bin/pellowmar")));
    EXPECT_TRUE(installDesktopEntry(path, QStringLiteral("/opt/b/bin/pellowmar")));
    EXPECT_EQ(readFile(path.toStdString()), desktopEntryText(QStringLiteral("/opt/b/bin/pellowmar")).toStdString());
    // A program that no entry can name leaves the entry there as it was.
    EXPECT_FALSE(installDesktopEntry(path, QStringLiteral("/opt/c\nExec=/bin/other/pellowmar")));
    EXPECT_EQ(readFile(path.toStdString()), desktopEntryText(QStringLiteral("/opt/b/bin/pellowmar")).toStdString());
}

// A FIFO in the entry's place is replaced as a damaged entry is, without
// waiting on it.
TEST(DesktopEntry, AFifoInItsPlaceIsReplaced)
{
    test::TempDir folder;
    const test::FifoTrap fifo(folder / "applications/dev.pellowmar.app.desktop");
    const QString path = QString::fromStdString(fifo.path().string());
    EXPECT_TRUE(installDesktopEntry(path, QStringLiteral("/opt/a/bin/pellowmar")));
    EXPECT_FALSE(fifo.heldAReader());
    EXPECT_EQ(readFile(fifo.path()), desktopEntryText(QStringLiteral("/opt/a/bin/pellowmar")).toStdString());
}

} // namespace
} // namespace pellowmar
