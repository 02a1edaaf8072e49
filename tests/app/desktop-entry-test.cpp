#include "app/desktop-entry.h"
#include "base/file.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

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

TEST(DesktopEntry, WrittenWhenMissingOrStaleOnly)
{
    test::TempDir folder;
    const QString path = QString::fromStdString((folder / "applications/dev.pellowmar.app.desktop").string());
    EXPECT_TRUE(installDesktopEntry(path, QStringLiteral("/opt/a/bin/pellowmar")));
    EXPECT_FALSE(installDesktopEntry(path, QStringLiteral("/opt/a/bin/pellowmar")));
    EXPECT_TRUE(installDesktopEntry(path, QStringLiteral("/opt/b/bin/pellowmar")));
    EXPECT_EQ(readFile(path.toStdString()), desktopEntryText(QStringLiteral("/opt/b/bin/pellowmar")).toStdString());
}

} // namespace
} // namespace pellowmar
