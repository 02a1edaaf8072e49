/*
 * Builds the picker's lists from plain vectors. pickerPerformers keeps the directory's order and
 * filters by id membership and category. matchingPerformers narrows that result by the search
 * text. categoryCount counts from the playable list alone.
 */
#include "ui/logic/performer-picker-lists.h"

#include <QString>

#include <algorithm>

namespace pellowmar {

std::vector<Performer> pickerPerformers(const std::vector<Performer>& directory,
    const std::vector<std::string>& playable, const std::vector<std::string>& awaiting,
    std::optional<PerformerCategory> category)
{
    // Linear search on each lookup, so listing costs the directory's size times the two id lists;
    // a duplicate id in playable or awaiting changes nothing.
    const auto among = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<Performer> listed;
    for (const Performer& performer : directory) {
        if (!among(playable, performer.id) && !among(awaiting, performer.id))
            continue;
        // With no category every performer found in either id list passes; a performer that
        // appears twice in the directory is listed twice.
        if (category && performer.category != *category)
            continue;
        listed.push_back(performer);
    }
    return listed;
}

std::vector<Performer> matchingPerformers(const std::vector<Performer>& listed, std::string_view query)
{
    std::vector<Performer> matching;
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(matching),
        [&](const Performer& performer) { return performer.matches(query); });
    return matching;
}

int categoryCount(const std::vector<Performer>& playable, std::optional<PerformerCategory> category)
{
    // An empty optional counts every entry, so the chip without a category shows playable.size().
    return static_cast<int>(std::count_if(playable.begin(), playable.end(),
        [&](const Performer& performer) { return !category || performer.category == *category; }));
}

std::string emptyPickerTitle(std::string_view query)
{
    // White space and line breaks of any script, as the search ignores them.
    const bool blank = QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size())).trimmed().isEmpty();
    return blank ? "暂无此类出演" : "没有匹配的出演";
}

} // namespace pellowmar
