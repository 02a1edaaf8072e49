#pragma once
// Home page states of the recording fake model, shared by the view tests and
// the render program: one performer ("hel-rider") with nine scenes, each with
// a plain coloured picture, supporting every grid.
#include "tests/support/fake-model.h"

#include <optional>
#include <vector>

namespace pellowmar::test {

inline constexpr qint64 firstHomeScene = 101;

// The performer, the catalog, the pictures and a draft of rows x columns whose
// cells hold the given scenes (none: an empty cell). Published or not.
void setUpHome(FakePellowmarModel& model, int rows, int columns, const std::vector<std::optional<qint64>>& cells);

// rows x columns cells holding the first scenes in order.
std::vector<std::optional<qint64>> filledCells(int count);

// The performer picker open over a 3 x 3 draft of the built-in roster's second
// performer: the first six performers playable (with portraits), the seventh
// waiting for a newer app, the third picked.
void setUpPicker(FakePellowmarModel& model);

} // namespace pellowmar::test
