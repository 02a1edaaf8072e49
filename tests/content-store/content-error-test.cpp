#include "content-store/content-error.h"
#include "text/copy.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellowmar;

namespace {

// Puts the interface language back after a test changed it.
class LanguageScope {
public:
    explicit LanguageScope(UILanguage language)
        : previous_(UILanguage::current())
    {
        UILanguage::setCurrent(language);
    }
    ~LanguageScope() { UILanguage::setCurrent(previous_); }

private:
    UILanguage previous_;
};

} // namespace

TEST(ContentError, MessagesComeFromTheSourceTextsInTheCurrentLanguage)
{
    const struct {
        ContentError error;
        const char* source;
    } cases[] = {
        { ContentError::offline("HTTP 404"), "无法连接内容服务：HTTP 404" },
        { ContentError::timedOut(), "无法连接内容服务：传输超时" },
        { ContentError::redirectedAway(), "无法连接内容服务：请求被转到了其他地址" },
        { ContentError::refused(), "内容服务拒绝了这个版本的 pellowmar，请更新 App。" },
        { ContentError::damaged(), "下载的内容不完整，请重试。" },
        { ContentError::manifestChanged(), "内容已更新，请退出并重新打开 pellowmar 后重试。" },
    };
    for (const auto& c : cases) {
        LanguageScope chinese(UILanguage::zh);
        EXPECT_EQ(c.error.description(), c.source);
        EXPECT_STREQ(c.error.what(), c.source);
    }
    for (const auto& c : cases) {
        if (c.error.kind() == ContentError::Kind::offline)
            continue;
        LanguageScope english(UILanguage::en);
        EXPECT_EQ(c.error.description(), Copy::text(c.source, UILanguage::en));
        EXPECT_NE(c.error.description(), c.source) << "the interface table has an English row";
    }
}

TEST(ContentError, OfflineJoinsTheLocalisedTextAndTheDetailWithTheLanguagesSeparator)
{
    const ContentError error = ContentError::offline("HTTP 404");
    EXPECT_EQ(error.detail(), "HTTP 404");
    {
        LanguageScope english(UILanguage::en);
        const std::string text = Copy::text("无法连接内容服务", UILanguage::en);
        EXPECT_NE(text, "无法连接内容服务");
        EXPECT_EQ(error.description(), text + ": HTTP 404");
    }
    {
        LanguageScope japanese(UILanguage::ja);
        EXPECT_EQ(error.description(), Copy::text("无法连接内容服务", UILanguage::ja) + "：HTTP 404");
    }
}

TEST(ContentError, OurOwnCausesOfOfflineAreLookedUpAndFollowAColonInEveryLanguage)
{
    const ContentError error = ContentError::timedOut();
    EXPECT_EQ(error.kind(), ContentError::Kind::offline);
    const std::pair<UILanguage, const char*> colons[] {
        {UILanguage::zh, "："}, {UILanguage::zhHant, "："}, {UILanguage::en, ": "}, {UILanguage::fr, "\u202f: "},
        {UILanguage::de, ": "}, {UILanguage::ja, "："}, {UILanguage::ko, ": "}, {UILanguage::es, ": "},
    };
    for (const auto& [language, colon] : colons) {
        LanguageScope scope(language);
        const std::string cause = Copy::text("传输超时", language);
        EXPECT_EQ(error.description(), Copy::text("无法连接内容服务", language) + colon + cause) << language.rawValue();
        EXPECT_EQ(ContentError::offline("HTTP 404").description(), Copy::text("无法连接内容服务", language) + colon + "HTTP 404");
    }
}

TEST(ContentError, TheMessageFollowsALaterLanguageChange)
{
    LanguageScope chinese(UILanguage::zh);
    const ContentError error = ContentError::damaged();
    const std::string before = error.description();
    UILanguage::setCurrent(UILanguage::fr);
    EXPECT_EQ(error.description(), Copy::text("下载的内容不完整，请重试。", UILanguage::fr));
    EXPECT_NE(error.description(), before);
}
