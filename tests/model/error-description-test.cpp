// What the user reads of a failure: the app's own error texts unchanged, a
// system or parser error only as its translated kind, the detail in the log.
#include "model/error-description.h"

#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/network-failure.h"
#include "content/performer-directory-file.h"
#include "stage/sprite-png-decoder.h"
#include "tests/support/interface-language-scope.h"
#include "tests/support/log-capture.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QMetaEnum>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <system_error>

namespace pellowmar {
namespace {

using test::LogCapture;

struct CauseCase {
    const char* name;
    // Throws the error under test; the test fails if it returns.
    std::function<void()> raise;
    // The classification failureCause must give.
    FailureCause cause;
    const char* text; // in Simplified Chinese
};

void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }

// The path holds a user name, which the language test checks never reaches the shown text.
const std::string homePath = "/home/someone/.local/share/pellowmar/draft.json";

class ErrorCauses : public testing::TestWithParam<CauseCase> {};

TEST_P(ErrorCauses, SayOnlyTheirKindAndLogTheDetail)
{
    LogCapture log;
    try {
        GetParam().raise();
        FAIL() << "nothing thrown";
    } catch (const std::exception& error) {
        // Classification and wording are checked on the same caught exception.
        EXPECT_EQ(failureCause(error), GetParam().cause);
        // The third argument names the action and appears only in the log line.
        const std::string shown = errorDescription(error, UILanguage::zh, "saving the draft");
        EXPECT_EQ(shown, GetParam().text);
        // Each description writes exactly one log line, "pellowmar.errors: <action> failed: "
        // followed by what().
        ASSERT_EQ(LogCapture::lines().size(), 1u);
        EXPECT_EQ(LogCapture::lines()[0], std::string("pellowmar.errors: saving the draft failed: ") + error.what());
    }
}

// EACCES and a read-only file system both read as no access; ENOSPC and EDQUOT as disk full;
// ENOENT as file missing. Parse, directory, image and EIO errors are unreadable data. EMFILE and
// any other exception fall to the generic cause, while a ContentError is also other but keeps its
// own message.
INSTANTIATE_TEST_SUITE_P(Model, ErrorCauses,
    testing::Values(
        CauseCase {"fileNotWritable", [] { throw FileError("write", homePath, EACCES); },
            FailureCause::permissionDenied, "没有访问权限"},
        CauseCase {"readOnlyDisk", [] { throw std::filesystem::filesystem_error("rename", homePath,
                                            std::make_error_code(std::errc::read_only_file_system)); },
            FailureCause::permissionDenied, "没有访问权限"},
        CauseCase {"diskFull", [] { throw FileError("write", homePath, ENOSPC); }, FailureCause::diskFull,
            "磁盘空间不足"},
        CauseCase {"quota", [] { throw std::system_error(EDQUOT, std::generic_category()); },
            FailureCause::diskFull, "磁盘空间不足"},
        CauseCase {"fileGone", [] { throw FileError("read", homePath, ENOENT); }, FailureCause::fileMissing,
            "找不到文件"},
        CauseCase {"brokenJson", [] { parseJson("{\"draft\": sy"); }, FailureCause::unreadableData,
            "数据无法读取"},
        CauseCase {"directoryRefused", [] { throw PerformerDirectoryError::invalid("performer-directory.json"); },
            FailureCause::unreadableData, "数据无法读取"},
        CauseCase {"brokenPicture", [] { throw SpritePNGError::invalid("bad IHDR"); },
            FailureCause::unreadableData, "数据无法读取"},
        CauseCase {"deviceError", [] { throw FileError("read", homePath, EIO); }, FailureCause::unreadableData,
            "数据无法读取"},
        CauseCase {"tooManyFiles", [] { throw FileError("open", homePath, EMFILE); }, FailureCause::other,
            "系统出现意外错误"},
        CauseCase {"anythingElse", [] { throw std::runtime_error("vector::_M_range_check"); },
            FailureCause::other, "系统出现意外错误"},
        // The app's own errors keep their words.
        CauseCase {"contentError", [] { throw ContentError::damaged(); }, FailureCause::other,
            "下载的内容不完整，请重试。"}));

TEST(ErrorDescription, CausesAreWordedInTheInterfaceLanguage)
{
    LogCapture log;
    // One error worded in every interface language.
    const FileError denied("write", homePath, EACCES);
    for (UILanguage language : UILanguage::allCases()) {
        const std::string shown = errorDescription(denied, language, "saving the draft");
        // The shown text is the cause on its own, as the copy words it for that language.
        EXPECT_EQ(shown, Copy {language}.causeOnItsOwn("没有访问权限")) << language.rawValue();
        // The user part of the path never reaches the user.
        EXPECT_EQ(shown.find("someone"), std::string::npos);
    }
    EXPECT_EQ(errorDescription(denied, UILanguage::de, "saving the draft"), "Zugriff verweigert");
    EXPECT_EQ(errorDescription(denied, UILanguage::fr, "saving the draft"), "Accès refusé");
}

// Every cause the user can read, each with the message it follows: the
// system's after an inline failure, the network's after the content service.
struct ShownCause {
    // Label used in the failure trace.
    std::string what;
    std::function<std::string(UILanguage)> compose; // the message, a colon, the cause
    const char* message;                           // the message's source text
    std::function<std::string(UILanguage)> alone; // the cause as the whole message, if it is ever one
};

std::vector<ShownCause> everyShownCause()
{
    // Collects every cause a user can see, each with the message it follows.
    std::vector<ShownCause> causes;
    for (const auto& [name, number] : std::vector<std::pair<const char*, int>> {
             {"EACCES", EACCES}, {"ENOSPC", ENOSPC}, {"ENOENT", ENOENT}, {"EIO", EIO}, {"EMFILE", EMFILE}}) {
        const FileError error("write", homePath, number);
        causes.push_back({name, [error](UILanguage language) {
                              // These file causes follow the login-item message; errorDescription
                              // gives each cause as a whole message.
                              return failureText("登录项设置未完成", error, language, "changing the login item");
                          },
            "登录项设置未完成", [error](UILanguage language) {
                return errorDescription(error, language, "saving the draft");
            }});
    }
    // Every key of Qt's NetworkError enum is run through networkFailureCause.
    const QMetaEnum errors = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    // A set, because many network errors share one cause text.
    std::set<std::string> network;
    for (int i = 0; i < errors.keyCount(); ++i)
        network.insert(networkFailureCause(QNetworkReply::NetworkError(errors.value(i))));
    // Timeouts and redirects are causes too.
    for (const ContentError& error : {ContentError::timedOut(), ContentError::redirectedAway()})
        network.insert(error.detail());
    for (const std::string& cause : network) {
        const ContentError error = ContentError::offlineBecause(cause);
        causes.push_back({cause, [error](UILanguage language) {
                              // description() takes no language, so the scope sets the interface
                              // language around the call.
                              const test::InterfaceLanguageScope scope(language);
                              return error.description();
                          },
            "无法连接内容服务", nullptr});
    }
    return causes;
}

TEST(ErrorDescription, EveryCauseReadsAsAShortPhraseAfterTheColonAndBeginsWithACapitalOnItsOwn)
{
    LogCapture log;
    const struct {
        UILanguage language;
        const char* colon;
        bool lowerCase; // after the colon, unless a German noun
    } languages[] {{UILanguage::de, ": ", false}, {UILanguage::fr, "\u202f: ", true}, {UILanguage::es, ": ", true}};
    for (const ShownCause& shown : everyShownCause()) {
        for (const auto& language : languages) {
            SCOPED_TRACE(shown.what + " " + std::string(language.language.rawValue()));
            const std::string text = shown.compose(language.language);
            // Every composed text must begin with the translated message plus this language's
            // colon.
            const std::string head = Copy::text(shown.message, language.language) + language.colon;
            ASSERT_EQ(text.substr(0, head.size()), head) << text;
            const QString cause = QString::fromStdString(text.substr(head.size()));
            // A colon with nothing after it fails here.
            ASSERT_FALSE(cause.isEmpty());
            // A phrase, not a sentence: nothing ends a sentence inside it.
            for (const QChar stop : {QChar('.'), QChar('!'), QChar('?')})
                EXPECT_FALSE(cause.contains(stop)) << text;
            if (language.lowerCase) {
                // In French and Spanish the cause continues the sentence in lower case.
                EXPECT_TRUE(cause.front().isLower()) << text;
            }
            if (shown.alone) {
                const QString alone = QString::fromStdString(shown.alone(language.language));
                // Alone, the same words start with a capital, as "Accès refusé" in French.
                EXPECT_TRUE(alone.front().isUpper()) << alone.toStdString();
                // Apart from the first character, the alone form must equal the cause after the
                // colon.
                EXPECT_EQ(alone.mid(1), cause.mid(1));
            }
        }
    }
}

// How the finished sentence ends that `text` puts a colon straight after, or
// nothing. A sentence ends in a stop, and in Japanese and Korean also in a
// finished predicate that needs none (…でした, …ません, …습니다).
std::string colonAfterASentence(std::string_view text, UILanguage language)
{
    // Both full-width and ASCII stops end a sentence.
    std::vector<std::string_view> ends {"。", "．", ".", "！", "!", "？", "?"};
    // In Japanese a predicate ending in た, す or ん also finishes a sentence, as in …でした or …ません.
    if (language == UILanguage::ja)
        ends.insert(ends.end(), {"た", "す", "ん"});
    if (language == UILanguage::ko)
        ends.push_back("다");
    // Full-width colons are scanned first, then ASCII, each occurrence in turn; the first sentence
    // end found is returned.
    for (const std::string_view colon : {std::string_view("："), std::string_view(":")}) {
        for (std::size_t at = text.find(colon); at != std::string_view::npos; at = text.find(colon, at + 1)) {
            std::string_view before = text.substr(0, at);
            for (const std::string_view space : {std::string_view(" "), std::string_view("\u00a0"), std::string_view("\u202f")})
                while (before.ends_with(space))
                    before.remove_suffix(space.size());
            for (const std::string_view end : ends)
                if (before.ends_with(end))
                    return std::string(end);
        }
    }
    // An empty result means no colon follows a finished sentence.
    return {};
}

TEST(ErrorDescription, TheColonCheckFindsAColonAfterAFinishedSentence)
{
    EXPECT_EQ(colonAfterASentence("「ログイン時に起動」を設定できませんでした：ファイルが見つかりません", UILanguage::ja), "た");
    EXPECT_EQ(colonAfterASentence("설정하지 못했습니다: 파일", UILanguage::ko), "다");
    EXPECT_EQ(colonAfterASentence("Try again.\u202f: Accès refusé", UILanguage::fr), ".");
    EXPECT_EQ(colonAfterASentence("Couldn't change Open at Login: A file is missing", UILanguage::en), "");
    // "12:30" is not caught, since "um 12" has no end, and "Ursache:" follows a noun.
    EXPECT_EQ(colonAfterASentence("Nächste Runde um 12:30. Ursache: Zugriff verweigert.", UILanguage::de), "");
}

TEST(ErrorDescription, EveryMessageShownWithACauseJoinsItWithoutAColonAfterASentence)
{
    LogCapture log;
    const FileError full("write", homePath, ENOSPC);
    // A message that already ends in a full stop gets the cause as a separate sentence, "原因：…。",
    // instead of a colon.
    EXPECT_EQ(failureText("无法统计本地数据，请重试。", full, UILanguage::zh, "measuring"),
        "无法统计本地数据，请重试。原因：磁盘空间不足。");
    // A phrase message is joined straight to the cause with a full-width colon.
    EXPECT_EQ(failureText("登录项设置未完成", full, UILanguage::zh, "measuring"), "登录项设置未完成：磁盘空间不足");
    EXPECT_EQ(failureText("无法统计本地数据，请重试。", full, UILanguage::en, "measuring"),
        "Could not calculate local data. Try again. Cause: Not enough disk space.");
    EXPECT_EQ(failureText("登录项设置未完成", full, UILanguage::ja, "measuring"),
        "「ログイン時に起動」を設定できませんでした。原因：ディスクの空き容量が足りません。");

    // Every message the app shows with a cause, as its caller puts it together.
    struct Caller {
        const char* message;
        std::function<std::string(UILanguage)> compose;
    };
    // Captures full by reference; every caller is used inside this test while full is alive.
    const auto inline_ = [&full](const char* message) {
        return Caller {message, [&full, message](UILanguage language) {
                           return failureText(message, full, language, "measuring");
                       }};
    };
    const auto content = [](const char* what, ContentError error) {
        return Caller {what, [error](UILanguage language) {
                           const test::InterfaceLanguageScope scope(language);
                           return error.description();
                       }};
    };
    // Inline messages, with and without a closing stop, and content-service errors from an HTTP
    // status, a timeout and a refused connection.
    const std::vector<Caller> callers {
        inline_("无法统计本地数据，请重试。"),
        inline_("数据清理未完成，请重试。演出已暂停。"),
        inline_("登录项设置未完成"),
        inline_("上次的搭配暂时无法读取"),
        content("content service, HTTP", ContentError::offline("HTTP 404")),
        content("content service, timed out", ContentError::timedOut()),
        content("content service, refused", networkFailure(QNetworkReply::ConnectionRefusedError, "Connection refused")),
    };
    for (UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        for (const Caller& caller : callers) {
            const std::string text = caller.compose(language);
            // The colon check runs in every language, and any "{" left in the text shows a
            // placeholder that was never filled.
            EXPECT_EQ(colonAfterASentence(text, language), "") << caller.message << ": " << text;
            EXPECT_EQ(text.find("{"), std::string::npos) << text;
        }
    }
}

} // namespace
} // namespace pellowmar
