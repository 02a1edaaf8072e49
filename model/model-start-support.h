#pragma once
// Pieces of the model's start that the shell uses too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class SharedStore;

// The performer the last session worked with, from the first of these that
// names one: "draft.json" when the performer directory knows its performer,
// the pending composition, the published desktop (both whatever the directory
// knows), "selected-performer.json" when the directory knows its performer.
// Read and decoding failures count as absence.
std::optional<std::string> savedPerformer(const SharedStore& store);

// Entries from..to-1 of the list taken cyclically (entry i is list[i mod n]);
// empty when from equals to. The list must not be empty when from < to.
std::vector<std::int64_t> cyclicSlice(const std::vector<std::int64_t>& list, std::size_t from, std::size_t to);

} // namespace pellowmar
