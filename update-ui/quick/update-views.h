#pragma once
// Registers the update views ("import Pellowmar.Update") for every QML engine
// of the process. Call once before loading a view that uses them.
namespace pellowmar {

void registerUpdateViews();

} // namespace pellowmar
