#pragma once
// Sets up a QML engine for the views: the model's enumerations and type
// ("import Pellowmar.Model": `App.AppPage.Desktop`, ...), the view module
// ("import Pellowmar.Ui") and the model's image providers. Call once per
// engine, before loading any view.
class QQmlEngine;

namespace pellowmar {

class PellowmarModelSurface;

void prepareViewEngine(QQmlEngine& engine, PellowmarModelSurface* model);

} // namespace pellowmar
