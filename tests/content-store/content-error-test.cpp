/*
 * Tests that ContentError builds each message from a Chinese source text, looked up in the
 * interface language that is current when the message is asked for. Also tests that networkFailure
 * maps Qt network errors to one of the app's own causes while logging Qt's text.
 * InterfaceLanguageScope sets the language for one block. causeJoins and offlineText rebuild the
 * expected offline message for every language from the copy table. Only two messages are spelled
 * out in full.
 */
#include "content-store/content-error.h"
#include "content-store/network-failure.h"
#include "tests/support/interface-language-scope.h"
#include "tests/support/log-capture.h"
#include "tests/support/text-rows.h"
#include "text/copy.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace pellowmar;
using test::InterfaceLanguageScope;

TEST(ContentError, MessagesComeFromTheSourceTextsInTheCurrentLanguage)
{
    // Each factory is paired with the text its message must equal under Chinese; the same strings
    // are the keys passed to Copy::text.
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
        // The scope is made inside the loop, so each case is checked with the language set to
        // Chinese.
        InterfaceLanguageScope chinese(UILanguage::zh);
        EXPECT_EQ(c.error.description(), c.source);
        EXPECT_STREQ(c.error.what(), c.source);
    }
    // Offline is skipped here because its message is a heading plus a detail, not one looked-up
    // row; the tests below check how the two are joined.
    for (const auto& c : cases) {
        if (c.error.kind() == ContentError::Kind::offline)
            continue;
        InterfaceLanguageScope english(UILanguage::en);
        EXPECT_EQ(c.error.description(), Copy::text(c.source, UILanguage::en));
        // A message equal to the source would mean English shows the Chinese text.
        EXPECT_NE(c.error.description(), c.source) << "the interface table has an English row";
    }
}

// How each language puts the cause after "无法连接内容服务": a heading followed
// by a colon, or, in Japanese and Korean, whose message is a whole sentence,
// a sentence of its own.
struct CauseJoin {
    UILanguage language;
    // Text put between the heading and the cause.
    const char* before;
    // Text put after the cause; empty where the heading and colon already make the whole message.
    const char* after;
};

// French puts a narrow no-break space before its colon; Japanese and Korean close the cause as a
// sentence of its own.
const CauseJoin causeJoins[] {
    {UILanguage::zh, "：", ""}, {UILanguage::zhHant, "：", ""}, {UILanguage::en, ": ", ""},
    {UILanguage::fr, "\u202f: ", ""}, {UILanguage::de, ": ", ""}, {UILanguage::ja, "原因：", "。"},
    {UILanguage::ko, " 원인: ", "."}, {UILanguage::es, ": ", ""},
};

// For example, English gives the heading "Can't reach the content service", then ": ", then "HTTP
// 404", then nothing.
std::string offlineText(const CauseJoin& join, const std::string& cause)
{
    return Copy::text("无法连接内容服务", join.language) + join.before + cause + join.after;
}

// detail keeps the cause as given. Two languages are written out in full, so a wrong copy-table
// row still fails even where offlineText would agree with it.
TEST(ContentError, OfflineJoinsTheLocalisedTextAndTheDetailAsTheLanguageDoes)
{
    const ContentError error = ContentError::offline("HTTP 404");
    EXPECT_EQ(error.detail(), "HTTP 404");
    {
        InterfaceLanguageScope english(UILanguage::en);
        EXPECT_EQ(error.description(), "Can't reach the content service: HTTP 404");
    }
    {
        InterfaceLanguageScope japanese(UILanguage::ja);
        EXPECT_EQ(error.description(), "コンテンツサービスに接続できません。原因：HTTP 404。");
    }
    for (const CauseJoin& join : causeJoins) {
        InterfaceLanguageScope scope(join.language);
        EXPECT_EQ(error.description(), offlineText(join, "HTTP 404")) << join.language.rawValue();
    }
}

// timedOut is an offline error whose cause is one of the app's own texts, so the cause is
// translated along with the heading.
TEST(ContentError, OurOwnCausesOfOfflineAreLookedUpInEveryLanguage)
{
    const ContentError error = ContentError::timedOut();
    EXPECT_EQ(error.kind(), ContentError::Kind::offline);
    for (const CauseJoin& join : causeJoins) {
        InterfaceLanguageScope scope(join.language);
        EXPECT_EQ(error.description(), offlineText(join, Copy::text("传输超时", join.language)))
            << join.language.rawValue();
    }
}

// The description is looked up when asked for, not when the error is made, so switching to French
// after construction changes it.
TEST(ContentError, TheMessageFollowsALaterLanguageChange)
{
    InterfaceLanguageScope chinese(UILanguage::zh);
    const ContentError error = ContentError::damaged();
    const std::string before = error.description();
    UILanguage::setCurrent(UILanguage::fr);
    EXPECT_EQ(error.description(), Copy::text("下载的内容不完整，请重试。", UILanguage::fr));
    EXPECT_NE(error.description(), before);
}

// Each Qt code maps to a cause with a row in every language. Exactly one log line carries Qt's
// text, and no shown message contains it. Temporary and protocol failures share one general cause.
TEST(NetworkFailure, TheCommonFailuresAreWordedInEveryLanguageAndQtsTextIsLogged)
{
    const struct {
        QNetworkReply::NetworkError error;
        const char* qtText;
        const char* cause;
    } cases[] {
        {QNetworkReply::ConnectionRefusedError, "Connection refused", "连接被拒绝"},
        {QNetworkReply::HostNotFoundError, "Host content.example not found", "找不到服务器"},
        {QNetworkReply::TimeoutError, "Socket operation timed out", "传输超时"},
        {QNetworkReply::RemoteHostClosedError, "Connection closed", "连接中断"},
        {QNetworkReply::SslHandshakeFailedError, "SSL handshake failed: The certificate has expired",
            "安全连接失败"},
        {QNetworkReply::TemporaryNetworkFailureError, "Temporary network failure.", "网络出现错误"},
        {QNetworkReply::ProtocolFailure, "Error reading from the response", "网络出现错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qtText);
        EXPECT_EQ(test::languagesMissingFromInterfaceRow(c.cause), std::vector<std::string> {});
        // A fresh capture for each case, so the one-line check counts only this call's logging.
        test::LogCapture log;
        const ContentError error = networkFailure(c.error, QString::fromUtf8(c.qtText));
        EXPECT_EQ(error.kind(), ContentError::Kind::offline);
        EXPECT_EQ(error.detail(), c.cause);
        ASSERT_EQ(test::LogCapture::lines().size(), 1u);
        EXPECT_NE(test::LogCapture::lines()[0].find(c.qtText), std::string::npos) << test::LogCapture::lines()[0];
        for (const CauseJoin& join : causeJoins) {
            InterfaceLanguageScope scope(join.language);
            const std::string shown = error.description();
            EXPECT_EQ(shown, offlineText(join, Copy::text(c.cause, join.language)));
            EXPECT_EQ(shown.find(c.qtText), std::string::npos) << shown;
        }
    }
}
