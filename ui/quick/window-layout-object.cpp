/*
 * Exposes the ui/logic layout and frequency-menu functions to QML by turning strings and ints into
 * their enums and packing the result structs into maps. Each method is a stateless pass-through.
 * The two helpers in the anonymous namespace turn QML's panel names and App.Frequency integers
 * into typed values before each call.
 */
#include "ui/quick/window-layout-object.h"

#include "ui/logic/frequency-menu.h"
#include "ui/logic/window-geometry.h"

namespace pellowmar {

namespace {

// Any name other than the four listed, including an empty string, falls through to clearData.
PanelKind panelNamed(const QString& name)
{
    if (name == QLatin1String("settings"))
        return PanelKind::settings;
    if (name == QLatin1String("performers"))
        return PanelKind::performers;
    if (name == QLatin1String("scenes"))
        return PanelKind::scenes;
    if (name == QLatin1String("layouts"))
        return PanelKind::layouts;
    return PanelKind::clearData;
}

std::optional<Frequency> frequencyValue(int value)
{
    // Matches against the values in frequencyRows, so -1 or any integer not among them yields no
    // frequency.
    for (Frequency f : frequencyRows) {
        if (static_cast<int>(f) == value)
            return f;
    }
    return std::nullopt;
}

} // namespace

double WindowLayoutObject::toolbarHeight(double windowHeight) const
{
    return pellowmar::toolbarHeight(windowHeight);
}

QVariantMap WindowLayoutObject::toolbar(double width, double height) const
{
    const ToolbarLayout t = toolbarLayout(width, height);
    return {{"brandWidth", t.brandWidth}, {"wordmarkWidth", t.wordmarkBox.width},
        {"wordmarkHeight", t.wordmarkBox.height}, {"taglineWidth", t.taglineBox.width},
        {"taglineHeight", t.taglineBox.height}, {"taglineTextWidth", t.taglineTextBox.width},
        {"closeButtonInset", t.closeButtonInset}, {"closeButtonSize", t.closeButtonSize},
        {"rightPadding", t.rightPadding}};
}

QVariantMap WindowLayoutObject::frequencyMenu(double toolbarHeight) const
{
    const FrequencyMenuPlacement p = frequencyMenuPlacement(toolbarHeight);
    return {{"top", p.top}, {"trailing", p.trailing}, {"width", p.width}};
}

double WindowLayoutObject::dialogTop(const QString& panel, double toolbarHeight) const
{
    return dialogLayerTop(panelNamed(panel), toolbarHeight);
}

QVariantMap WindowLayoutObject::panel(const QString& panel, double layerWidth, double layerHeight) const
{
    const PanelSize size = panelSize(panelNamed(panel), {layerWidth, layerHeight});
    // A panel without a fixed height comes back with height -1, which the views read as a panel
    // that takes its own height.
    return {{"width", size.width}, {"height", size.height.value_or(-1)}};
}

int WindowLayoutObject::frequencyFocus(const QString& key, int focused, int current) const
{
    // Any key other than "up", "home" or "end", unknown ones included, is handled as down.
    MenuKey menuKey = MenuKey::down;
    if (key == QLatin1String("up"))
        menuKey = MenuKey::up;
    else if (key == QLatin1String("home"))
        menuKey = MenuKey::home;
    else if (key == QLatin1String("end"))
        menuKey = MenuKey::end;
    // An unmatched focused value means no row has focus, while an unmatched current value falls
    // back to Loop.
    return static_cast<int>(
        frequencyFocusAfterKey(menuKey, frequencyValue(focused), frequencyValue(current).value_or(Frequency::Loop)));
}

} // namespace pellowmar
