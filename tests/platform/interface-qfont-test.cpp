/*
 * Checks how an interface font description becomes a QFont: for Chinese, Japanese and Korean the
 * system's fixed font comes first with the language's Noto CJK face behind it, for Latin languages
 * the fixed font stands alone, a face that is not installed is left out, and uiQFont follows the
 * process's current language. Qt's font database needs a QGuiApplication, so each test's SetUp
 * makes sure the single shared one exists.
 */
#include "platform/interface-qfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Made at the first call and never deleted, so every test in the program shares it; argc and argv
// are static because Qt keeps using them for the application's life.
QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "platform-tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

class InterfaceQFontTest : public testing::Test {
protected:
    void SetUp() override { application(); }
    // The family every expected list begins with, read from Qt rather than written down, so the
    // test holds on any machine.
    static QString fixedFamily() { return QFontDatabase::systemFont(QFontDatabase::FixedFont).family(); }
};

TEST_F(InterfaceQFontTest, ChineseTextsGetTheLanguagesFaceBehindTheFixedFont)
{
    ASSERT_TRUE(QFontDatabase::hasFamily("Noto Sans CJK SC")) << "the Noto CJK fonts are part of the set-up";
    // Each case pairs a language with the face expected behind the fixed font and a weight with
    // the QFont weight it must turn into.
    const struct {
        UILanguage language;
        FontWeight weight;
        const char* cascade;
        QFont::Weight qtWeight;
    } cases[] = {
        {UILanguage::zh, FontWeight::regular, "Noto Sans CJK SC", QFont::Normal},
        {UILanguage::zhHant, FontWeight::semibold, "Noto Sans CJK TC", QFont::DemiBold},
        {UILanguage::ja, FontWeight::ultraLight, "Noto Sans CJK JP", QFont::Thin},
        {UILanguage::ko, FontWeight::black, "Noto Sans CJK KR", QFont::Black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language.rawValue()));
        const QFont font = interfaceQFont(interfaceFont(c.language, 13.5, c.weight));
        // Exactly two families, in order: the fixed one, then the language's face.
        EXPECT_EQ(font.families(), QStringList({fixedFamily(), c.cascade}));
        EXPECT_EQ(font.weight(), c.qtWeight);
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 13.5);
        EXPECT_TRUE(font.fixedPitch());
    }
}

TEST_F(InterfaceQFontTest, LatinLanguagesKeepTheFixedFontAlone)
{
    const QFont font = interfaceQFont(interfaceFont(UILanguage::de, 11, FontWeight::bold));
    EXPECT_EQ(font.family(), fixedFamily());
    EXPECT_FALSE(font.families().contains("Noto Sans CJK SC"));
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
}

TEST_F(InterfaceQFontTest, AFaceThatCannotBeHadLeavesTheBaseFont)
{
    InterfaceFont description = interfaceFont(UILanguage::zh, 12, FontWeight::medium);
    description.cascade->family = "No Such Face Anywhere";
    const QFont font = interfaceQFont(description);
    // Without its face the Chinese font must equal the English one of the same size and weight,
    // that is, the base font with no cascade.
    EXPECT_EQ(font, interfaceQFont(interfaceFont(UILanguage::en, 12, FontWeight::medium)));
    EXPECT_FALSE(font.families().contains("No Such Face Anywhere"));
}

TEST_F(InterfaceQFontTest, UiFontFollowsTheProcessLanguage)
{
    // The current language is process-wide; it is put back at the end, and EXPECT does not stop
    // the test, so later tests see the saved language.
    const UILanguage saved = UILanguage::current();
    UILanguage::setCurrent(UILanguage::zhHant);
    EXPECT_TRUE(uiQFont(12, FontWeight::regular).families().contains("Noto Sans CJK TC"));
    UILanguage::setCurrent(UILanguage::fr);
    EXPECT_FALSE(uiQFont(12, FontWeight::regular).families().contains("Noto Sans CJK TC"));
    UILanguage::setCurrent(saved);
}

} // namespace
} // namespace pellowmar
