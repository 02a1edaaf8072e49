#pragma once
// Registers the account views ("import Pellowmar.Account") for every QML engine
// of the process. Call once before loading a view that uses them, after the
// engine is prepared for the main views.
namespace pellowmar {

void registerAccountViews();

} // namespace pellowmar
