#pragma once
// The main window's views: the root view with the pages of every view module
// ("MainWindowContent") and the first-download screen
// ("FirstDownloadContent"), in the module "Pellowmar.App".
class QQmlEngine;

namespace pellowmar {

class PellowmarModelSurface;

// Makes every view module available to `engine`, with the model's pictures
// from `model` (none while the first download runs). Call again when the
// model arrives.
void prepareAppViewEngine(QQmlEngine& engine, PellowmarModelSurface* model);

} // namespace pellowmar
