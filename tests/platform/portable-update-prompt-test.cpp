/*
 * Checks the update prompt's wording in every interface language. The Chinese source strings for
 * the two templates and two button labels must each have a row in every language. Then, for each
 * UILanguage, portableUpdatePromptTexts must put the new version in the message, and the running
 * version and the Later label's own text in the informative text. English is also pinned word for
 * word.
 */
#include "platform/portable-update-prompt.h"

#include "tests/support/text-rows.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(PortableUpdatePrompt, NamesBothVersionsInEveryLanguage)
{
    // These two carry a {0} placeholder, so they are looked up as template rows, while the button
    // labels are plain interface rows.
    for (const char* source : { "pellowmar {0} 已准备好安装",
             "当前版本为 {0}。现在重启以完成更新，或选择“稍后”，在退出 pellowmar 时安装。" })
        EXPECT_EQ(test::languagesMissingFromTemplateRow(source), std::vector<std::string> {}) << source;
    for (const char* source : { "重启以更新", "稍后" })
        EXPECT_EQ(test::languagesMissingFromInterfaceRow(source), std::vector<std::string> {}) << source;

    for (UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        // The first version is the update on offer and the second the running one, which is why
        // each is looked for in a different text.
        const auto texts = portableUpdatePromptTexts({ "1.4.1", "1.4.0" }, language);
        EXPECT_NE(texts.message.find("1.4.1"), std::string::npos) << texts.message;
        EXPECT_NE(texts.informative.find("1.4.0"), std::string::npos) << texts.informative;
        // The informative text names the "Later" button as the button reads.
        EXPECT_NE(texts.informative.find(texts.laterButton), std::string::npos) << texts.informative;
    }
    const auto english = portableUpdatePromptTexts({ "1.4.1", "1.4.0" }, UILanguage::en);
    EXPECT_EQ(english.message, "pellowmar 1.4.1 is ready to install");
    EXPECT_EQ(english.installButton, "Restart to Update");
}

} // namespace
} // namespace pellowmar
