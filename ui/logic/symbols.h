#pragma once
// The window's symbol images: our own line drawings, looked up by the symbol
// names the views use ("chevron.down", "xmark", ...). Each symbol is drawn in a
// 24 x 24 unit box scaled to the symbol's point size; strokes are as heavy as
// the asked weight.
#include "text/interface-font.h"
#include "ui/logic/cursor-shapes.h"

#include <string_view>
#include <vector>

namespace pellowmar {

struct SymbolPart {
    // stroke: drawn with round caps and joins; fill: filled (non-zero);
    // cut: stroked through what is already drawn, leaving it transparent;
    // clear: filled the same way (a gap around what is drawn next).
    enum Paint { stroke, fill, cut, clear } paint = stroke;
    Outline outline;
};

inline constexpr double symbolBox = 24;

// The parts of a symbol, in painting order; empty for a name the table lacks.
const std::vector<SymbolPart>& symbolParts(std::string_view name);
bool hasSymbol(std::string_view name);
// Every name of the table.
std::vector<std::string_view> symbolNames();

// Stroke width in box units for a weight.
double symbolStrokeWidth(FontWeight weight);

// The stroke of a symbol drawn `side` points wide, in points: the weight's
// share of the box, but never thinner than in a symbol of
// `symbolFullStrokeSide` points. Like a type face's small sizes, a small
// symbol keeps the weight of the text beside it: scaled down with the rest,
// an 11-point check mark would be a faint line under one pixel wide.
inline constexpr double symbolFullStrokeSide = 17.5;
double symbolStrokePoints(FontWeight weight, double side);

// Reads an outline written in a compact path notation, absolute coordinates
// only: M x y, L x y, H x, V y, C x1 y1 x2 y2 x y, Q x1 y1 x y, Z, plus
// O cx cy r (a full circle) and R x y w h r (a rounded rectangle). Unknown
// letters end the reading.
Outline parseOutline(std::string_view path);

} // namespace pellowmar
