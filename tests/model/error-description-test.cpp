// What the user reads of a failure: the app's own error texts unchanged, a
// system or parser error only as its translated kind, the detail in the log.
#include "model/error-description.h"

#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content/performer-directory-file.h"
#include "stage/sprite-png-decoder.h"
#include "text/copy.h"

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>

namespace pellowmar {
namespace {

// Collects what the app writes to its log while it lives.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& message) {
            lines().push_back(std::string(context.category ? context.category : "") + ": " + message.toStdString());
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }

    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};

struct CauseCase {
    const char* name;
    std::function<void()> raise;
    FailureCause cause;
    const char* text; // in Simplified Chinese
};

void PrintTo(const CauseCase& c, std::ostream* out) { *out << c.name; }

const std::string homePath = "/home/someone/.local/share/pellowmar/draft.json";

class ErrorCauses : public testing::TestWithParam<CauseCase> {};

TEST_P(ErrorCauses, SayOnlyTheirKindAndLogTheDetail)
{
    LogCapture log;
    try {
        GetParam().raise();
        FAIL() << "nothing thrown";
    } catch (const std::exception& error) {
        EXPECT_EQ(failureCause(error), GetParam().cause);
        const std::string shown = errorDescription(error, UILanguage::zh, "saving the draft");
        EXPECT_EQ(shown, GetParam().text);
        ASSERT_EQ(LogCapture::lines().size(), 1u);
        EXPECT_EQ(LogCapture::lines()[0], std::string("pellowmar.errors: saving the draft failed: ") + error.what());
    }
}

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
    const FileError denied("write", homePath, EACCES);
    for (UILanguage language : UILanguage::allCases()) {
        const std::string shown = errorDescription(denied, language, "saving the draft");
        EXPECT_EQ(shown, Copy::text("没有访问权限", language)) << language.rawValue();
        EXPECT_EQ(shown.find("someone"), std::string::npos);
    }
    EXPECT_EQ(errorDescription(denied, UILanguage::de, "saving the draft"), "Zugriff verweigert");
}

TEST(ErrorDescription, InlineFailuresGiveTheCauseASentenceOrAColonInEveryLanguage)
{
    LogCapture log;
    const FileError full("write", homePath, ENOSPC);
    EXPECT_EQ(failureText("无法统计本地数据，请重试。", full, UILanguage::zh, "measuring"),
        "无法统计本地数据，请重试。原因：磁盘空间不足。");
    EXPECT_EQ(failureText("无法统计本地数据，请重试。", full, UILanguage::en, "measuring"),
        "Could not calculate local data. Try again. Cause: Not enough disk space.");

    // How each language puts a cause after a message that ends a sentence,
    // and after one that does not.
    struct Join {
        UILanguage language;
        const char* beforeCause;
        const char* afterCause;
        const char* colon;
    };
    const std::vector<Join> joins {
        {UILanguage::zh, "原因：", "。", "："},
        {UILanguage::zhHant, "原因：", "。", "："},
        {UILanguage::en, " Cause: ", ".", ": "},
        {UILanguage::fr, " Cause\u202f: ", ".", "\u202f: "},
        {UILanguage::de, " Ursache: ", ".", ": "},
        {UILanguage::ja, "原因：", "。", "："},
        {UILanguage::ko, " 원인: ", ".", ": "},
        {UILanguage::es, " Causa: ", ".", ": "},
    };
    // Every inline failure the model shows with a cause.
    const char* sentences[] = {"无法统计本地数据，请重试。", "数据清理未完成，请重试。演出已暂停。"};
    const char* headings[] = {"登录项设置未完成", "上次的搭配暂时无法读取"};
    for (const Join& join : joins) {
        SCOPED_TRACE(std::string(join.language.rawValue()));
        const std::string cause = Copy::text("磁盘空间不足", join.language);
        for (const char* source : sentences) {
            EXPECT_EQ(failureText(source, full, join.language, "measuring"),
                Copy::text(source, join.language) + join.beforeCause + cause + join.afterCause);
        }
        for (const char* source : headings) {
            EXPECT_EQ(failureText(source, full, join.language, "measuring"),
                Copy::text(source, join.language) + join.colon + cause);
        }
    }
}

} // namespace
} // namespace pellowmar
