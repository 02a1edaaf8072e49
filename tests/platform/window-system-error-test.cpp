/*
 * Checks that a WindowSystemError built from a request name and a detail gives its description in
 * each of four interface languages, with both strings embedded, and that request() returns the
 * name unchanged.
 */
#include "platform/window-system.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(WindowSystemErrorTest, NamesTheRequestInTheInterfaceLanguage)
{
    const WindowSystemError error("GetImage", "short image data");
    const UILanguage saved = UILanguage::current();
    const struct {
        UILanguage language;
        const char* expected;
    } cases[] = {
        {UILanguage::zh, "窗口系统未能完成 GetImage 请求（short image data）。请稍后重试。"},
        {UILanguage::en, "The window system could not complete the GetImage request (short image data). Try again later."},
        {UILanguage::ja, "ウィンドウシステムがGetImage要求を完了できませんでした（short image data）。しばらくしてからもう一度お試しください。"},
        {UILanguage::de, "Das Fenstersystem konnte die Anfrage GetImage nicht ausführen (short image data). Versuchen Sie es später erneut."},
    };
    for (const auto& c : cases) {
        UILanguage::setCurrent(c.language);
        EXPECT_EQ(error.description(), c.expected) << c.language.rawValue();
    }
    // Restores the language that was current before the loop, so later tests see it; EXPECT_EQ
    // failures do not return early, so this always runs.
    UILanguage::setCurrent(saved);
    EXPECT_EQ(error.request(), "GetImage");
}

} // namespace
} // namespace pellowmar
