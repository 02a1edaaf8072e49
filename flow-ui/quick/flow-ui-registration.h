#pragma once
// Makes the flow, settings and help views ("import Pellowmar.FlowUi")
// available to a QML engine. Call once per engine, after prepareViewEngine,
// before loading any of them.
class QQmlEngine;

namespace pellowmar {

void prepareFlowViewEngine(QQmlEngine& engine);

} // namespace pellowmar
