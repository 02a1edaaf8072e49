#pragma once
// The performer picker's lists: which performers it lists (the directory's, in
// its order, that the content can play or that wait for a newer app), narrowed
// by category and by the search text, and the counts of its category chips.
#include "content/performer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// Of `directory` (the installed directory's performers, or the built-in
// roster), in its order, those whose id is among `playable` or `awaiting`,
// of `category` when one is given.
std::vector<Performer> pickerPerformers(const std::vector<Performer>& directory,
    const std::vector<std::string>& playable, const std::vector<std::string>& awaiting,
    std::optional<PerformerCategory> category);

// Those of `listed` that the search text matches, in order (the content
// model's search: folded, without white space, transliterated).
std::vector<Performer> matchingPerformers(const std::vector<Performer>& listed, std::string_view query);

// A chip's count: the playable performers of `category` (all of them without
// one). Performers waiting for a newer app and the search text do not count.
int categoryCount(const std::vector<Performer>& playable, std::optional<PerformerCategory> category);

// The empty state's title: "暂无此类出演" when the search text is only white
// space, else "没有匹配的出演".
std::string emptyPickerTitle(std::string_view query);

} // namespace pellowmar
