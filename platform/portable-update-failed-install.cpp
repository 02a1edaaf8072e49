/*
 * Turns a failed-install record into text and back: three lines of version, build and digest,
 * then, only when foreign entries are named, a marker line and at most namedForeignEntries names.
 * Both directions pass names through shownFileName.
 */
#include "platform/portable-update-failed-install.h"

#include "platform/portable-install-contents.h"
#include "text/shown-file-name.h"

namespace pellowmar {

namespace {

constexpr std::string_view foreignLine = "foreign-entries";
constexpr std::string_view moreForeignLine = "foreign-entries-and-more";

} // namespace

std::string failedInstallRecordText(const FailedInstall& failure)
{
    // Every line ends in a newline, the last one too, because the parser keeps only text that one
    // follows.
    std::string text = failure.version + "\n" + failure.build + "\n" + failure.digest + "\n";
    if (failure.foreignEntries.empty())
        return text;
    text += failure.moreForeignEntries ? moreForeignLine : foreignLine;
    text += '\n';
    for (std::size_t i = 0; i < failure.foreignEntries.size() && i < namedForeignEntries; ++i)
        text += shownFileName(failure.foreignEntries[i]) + "\n";
    return text;
}

std::optional<FailedInstall> parseFailedInstallRecord(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (lines.size() < 3)
        return std::nullopt;
    FailedInstall failure {std::string(lines[0]), std::string(lines[1]), std::string(lines[2]), {}, false};
    if (lines.size() == 3)
        return failure;
    const bool named = lines[3] == foreignLine || lines[3] == moreForeignLine;
    // A marker with no names, an unknown fourth line, or more than 4 + 3 = 7 lines drops the
    // reason but keeps the three fields.
    if (!named || lines.size() == 4 || lines.size() > 4 + namedForeignEntries)
        return failure;
    for (std::size_t i = 4; i < lines.size(); ++i)
        failure.foreignEntries.push_back(shownFileName(lines[i]));
    failure.moreForeignEntries = lines[3] == moreForeignLine;
    return failure;
}

} // namespace pellowmar
