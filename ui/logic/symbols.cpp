/*
 * Holds a fixed table of named symbols, each a list of parts with a paint mode, built once on
 * first use from compact path strings by parseOutline. The path language takes absolute uppercase
 * commands only, plus O for a circle and R for a rounded rectangle. O and R expand into move,
 * line, curve and close steps. Lookups go through table(), and the stroke width follows a font
 * weight and is scaled against symbolBox.
 */
#include "ui/logic/symbols.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace pellowmar {

namespace {

// A quarter circle as a cubic: the control points lie this far along the
// tangents, relative to the radius.
constexpr double kappa = 0.5522847498;

void addCircle(Outline& out, double cx, double cy, double r)
{
    // Four quarter arcs, starting and ending at the rightmost point, then a close.
    const double k = r * kappa;
    out.push_back({OutlineStep::move, {cx + r, cy}, {}, {}});
    out.push_back({OutlineStep::curve, {cx, cy + r}, {cx + r, cy + k}, {cx + k, cy + r}});
    out.push_back({OutlineStep::curve, {cx - r, cy}, {cx - k, cy + r}, {cx - r, cy + k}});
    out.push_back({OutlineStep::curve, {cx, cy - r}, {cx - r, cy - k}, {cx - k, cy - r}});
    out.push_back({OutlineStep::curve, {cx + r, cy}, {cx + k, cy - r}, {cx + r, cy - k}});
    out.push_back({OutlineStep::close, {}, {}, {}});
}

void addRoundedRect(Outline& out, double x, double y, double w, double h, double r)
{
    // The radius is clamped so opposite corners never overlap: a 10 by 4 rectangle with radius 3
    // uses radius 2.
    r = std::min({r, w / 2, h / 2});
    const double k = r * kappa;
    out.push_back({OutlineStep::move, {x + r, y}, {}, {}});
    out.push_back({OutlineStep::line, {x + w - r, y}, {}, {}});
    out.push_back({OutlineStep::curve, {x + w, y + r}, {x + w - r + k, y}, {x + w, y + r - k}});
    out.push_back({OutlineStep::line, {x + w, y + h - r}, {}, {}});
    out.push_back({OutlineStep::curve, {x + w - r, y + h}, {x + w, y + h - r + k}, {x + w - r + k, y + h}});
    out.push_back({OutlineStep::line, {x + r, y + h}, {}, {}});
    out.push_back({OutlineStep::curve, {x, y + h - r}, {x + r - k, y + h}, {x, y + h - r + k}});
    out.push_back({OutlineStep::line, {x, y + r}, {}, {}});
    out.push_back({OutlineStep::curve, {x + r, y}, {x, y + r - k}, {x + r - k, y}});
    out.push_back({OutlineStep::close, {}, {}, {}});
}

// A gear wheel of `teeth` flat-topped teeth around (cx, cy).
Outline gear(double cx, double cy, double outer, double inner, int teeth)
{
    using std::numbers::pi;
    Outline out;
    // Each tooth fills one slice. Its base covers 60% of the slice on the inner radius and its
    // flat top 36% on the outer radius. The first tooth is centred at angle −π/2.
    const double slice = 2 * pi / teeth;
    auto at = [&](double radius, double angle) {
        return Point {cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
    };
    for (int i = 0; i < teeth; ++i) {
        const double a = i * slice - pi / 2;
        const Point points[] = {at(inner, a - slice * 0.30), at(outer, a - slice * 0.18), at(outer, a + slice * 0.18),
            at(inner, a + slice * 0.30)};
        for (int j = 0; j < 4; ++j)
            out.push_back({i == 0 && j == 0 ? OutlineStep::move : OutlineStep::line, points[j], {}, {}});
    }
    out.push_back({OutlineStep::close, {}, {}, {}});
    return out;
}

SymbolPart part(SymbolPart::Paint paint, std::string_view path)
{
    // A malformed path string yields the steps parsed before the error, not a failure.
    return {paint, parseOutline(path)};
}

using Table = std::map<std::string, std::vector<SymbolPart>, std::less<>>;

Table buildTable()
{
    const auto S = SymbolPart::stroke;
    const auto F = SymbolPart::fill;
    const auto X = SymbolPart::cut;
    const auto G = SymbolPart::clear;
    const char* shoulders = "M6.6 18.6C7.6 15.9 9.6 14.6 12 14.6C14.4 14.6 16.4 15.9 17.4 18.6";
    Table t;
    t["checkmark"] = {part(S, "M4.5 12.5L9.5 17.5L19.5 6")};
    t["xmark"] = {part(S, "M5.5 5.5L18.5 18.5M18.5 5.5L5.5 18.5")};
    t["chevron.down"] = {part(S, "M5 8.5L12 15.5L19 8.5")};
    t["chevron.left"] = {part(S, "M15.5 4.5L8 12L15.5 19.5")};
    t["chevron.right"] = {part(S, "M8.5 4.5L16 12L8.5 19.5")};
    t["play"] = {part(S, "M7 4.5L19.5 12L7 19.5Z")};
    t["pause"] = {part(S, "M8.5 5V19M15.5 5V19")};
    t["triangle.fill"] = {part(F, "M12 4.5L21 19.5H3Z")};
    t["circle"] = {part(S, "O12 12 9.5")};
    t["person.crop.circle"] = {part(S, "O12 12 9.8"), part(S, "O12 9.6 3.3"), part(S, shoulders)};
    t["person.crop.square.badge.exclamationmark"] = {part(S, "R2.5 2.5 16 16 3.5"), part(S, "O10.5 8.6 3"),
        part(S, "M5.6 17.2C6.5 14.8 8.3 13.6 10.5 13.6C12.7 13.6 14.5 14.8 15.4 17.2"), part(G, "O18 18 6"),
        part(F, "O18 18 5"), part(X, "M18 15V18.4"), part(X, "M18 20.8V20.9")};
    t["exclamationmark.circle"] = {part(S, "O12 12 9.5"), part(S, "M12 6.8V13.2"), part(F, "O12 16.7 1.2")};
    t["checkmark.circle.fill"] = {part(F, "O12 12 10"), part(X, "M7.4 12.4L10.7 15.6L16.6 8.6")};
    t["magnifyingglass"] = {part(S, "O10.4 10.4 6.4"), part(S, "M15.2 15.2L20.5 20.5")};
    t["photo"] = {part(S, "R2.5 4.5 19 15 2.2"), part(F, "O8.5 9.5 1.7"),
        part(S, "M3.5 17.5L9 12.5L12.5 15.5L15.8 12.5L20.5 16.8")};
    t["lock"] = {part(S, "R5 10.5 14 10 2"), part(S, "M8.2 10.5V7.8C8.2 5.6 9.8 4 12 4C14.2 4 15.8 5.6 15.8 7.8V10.5")};
    t["lock.fill"] = {part(F, "R5 10.5 14 10 2"),
        part(S, "M8.2 10.5V7.8C8.2 5.6 9.8 4 12 4C14.2 4 15.8 5.6 15.8 7.8V10.5")};
    t["arrow.left.arrow.right"] = {
        part(S, "M4 8H19.5M15.5 4L19.5 8L15.5 12"), part(S, "M20 16H4.5M8.5 12L4.5 16L8.5 20")};
    t["display"] = {part(S, "R2.5 4 19 12.5 1.8"), part(S, "M12 16.5V20M8 20H16")};
    t["slider.horizontal.3"] = {part(S, "M3.5 6H20.5M3.5 12H20.5M3.5 18H20.5"), part(G, "O9 6 2.6"),
        part(F, "O9 6 2"), part(G, "O15.5 12 2.6"), part(F, "O15.5 12 2"), part(G, "O7 18 2.6"), part(F, "O7 18 2")};
    t["rectangle.3.group"] = {
        part(S, "R3 3.5 8 7.5 1.3"), part(S, "R13 3.5 8 7.5 1.3"), part(S, "R3 13 18 7.5 1.3")};
    t["internaldrive"] = {part(S, "R2.5 7 19 10 2"), part(F, "O17.2 12 1.2"), part(S, "M5.8 12H11")};
    t["arrow.triangle.2.circlepath"] = {part(S, "M4.8 11C5.3 7.3 8.3 4.8 12 4.8C14.6 4.8 16.8 6.1 18.1 8.1"),
        part(F, "M19.6 4.4L19.4 9.9L14.2 8.3Z"), part(S, "M19.2 13C18.7 16.7 15.7 19.2 12 19.2C9.4 19.2 7.2 17.9 5.9 15.9"),
        part(F, "M4.4 19.6L4.6 14.1L9.8 15.7Z")};
    t["arrow.clockwise"] = {part(S, "M19 12C19 15.9 15.9 19 12 19C8.1 19 5 15.9 5 12C5 8.1 8.1 5 12 5C14.3 5 16.3 6.1 17.6 7.8"),
        part(F, "M19.3 3.6L19.1 9.2L13.8 7.4Z")};
    // The gear is built in code rather than parsed, since the path language has no repetition.
    t["gearshape"] = {SymbolPart {S, gear(12, 12, 10, 7.6, 8)}, part(S, "O12 12 3.2")};
    return t;
}

const Table& table()
{
    // Built on the first call only; function-local static initialization runs once even with
    // concurrent callers.
    static const Table t = buildTable();
    return t;
}

// A cursor over one path string; spaces and commas are the only separators.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text_(text)
    {
    }

    // The next command letter, or 0 at the end.
    char command()
    {
        skip();
        if (at_ >= text_.size())
            return 0;
        const char c = text_[at_];
        // A digit or sign where a letter is expected ends the parse, so numbers cannot repeat the
        // previous command implicitly.
        if (!std::isalpha(static_cast<unsigned char>(c)))
            return 0;
        ++at_;
        return c;
    }

    bool number(double& value)
    {
        skip();
        const char* begin = text_.data() + at_;
        // from_chars accepts no leading '+', and on failure at_ stays where it was.
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
        if (error != std::errc())
            return false;
        at_ += static_cast<std::size_t>(end - begin);
        return true;
    }

private:
    void skip()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ','))
            ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

Outline parseOutline(std::string_view path)
{
    Outline out;
    Reader reader(path);
    Point current;
    double v[6];
    // v holds up to six numbers; a short read makes parseOutline return the steps gathered so far.
    auto read = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (!reader.number(v[i]))
                return false;
        }
        return true;
    };
    // Stops at the end of the text, at a non-letter, or at an unknown letter through the default
    // case.
    for (char c = reader.command(); c != 0; c = reader.command()) {
        switch (c) {
        case 'M':
        case 'L':
            if (!read(2))
                return out;
            current = {v[0], v[1]};
            // M and L both set current, which H, V and Q build on.
            out.push_back({c == 'M' ? OutlineStep::move : OutlineStep::line, current, {}, {}});
            break;
        case 'H':
            if (!read(1))
                return out;
            current.x = v[0];
            out.push_back({OutlineStep::line, current, {}, {}});
            break;
        case 'V':
            if (!read(1))
                return out;
            current.y = v[0];
            out.push_back({OutlineStep::line, current, {}, {}});
            break;
        case 'C':
            if (!read(6))
                return out;
            // Stored as end point, then the two control points, the same order addCircle and
            // addRoundedRect use.
            out.push_back({OutlineStep::curve, {v[4], v[5]}, {v[0], v[1]}, {v[2], v[3]}});
            current = {v[4], v[5]};
            break;
        case 'Q': {
            if (!read(4))
                return out;
            // The quadratic as the cubic with the same shape.
            const Point q {v[0], v[1]};
            const Point end {v[2], v[3]};
            // Example: current (0,0), control (3,3) and end (6,0) give control points (2,2) and
            // (4,2).
            out.push_back({OutlineStep::curve, end, current + (q - current) * (2.0 / 3), end + (q - end) * (2.0 / 3)});
            current = end;
            break;
        }
        case 'Z':
            // current stays at the last point drawn.
            out.push_back({OutlineStep::close, {}, {}, {}});
            break;
        case 'O':
            if (!read(3))
                return out;
            // O and R leave current unchanged.
            addCircle(out, v[0], v[1], v[2]);
            break;
        case 'R':
            if (!read(5))
                return out;
            addRoundedRect(out, v[0], v[1], v[2], v[3], v[4]);
            break;
        default:
            return out;
        }
    }
    return out;
}

const std::vector<SymbolPart>& symbolParts(std::string_view name)
{
    // An unknown name returns a reference to this shared empty list, so callers can iterate
    // without checking.
    static const std::vector<SymbolPart> none;
    const auto found = table().find(name);
    return found == table().end() ? none : found->second;
}

bool hasSymbol(std::string_view name)
{
    return table().contains(name);
}

std::vector<std::string_view> symbolNames()
{
    std::vector<std::string_view> names;
    // The map keeps its keys sorted, so the names come out in order; the views refer into the
    // table, which lives until the program ends.
    for (const auto& [name, parts] : table())
        names.push_back(name);
    return names;
}

double symbolStrokeWidth(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
        return 0.9;
    case FontWeight::thin:
        return 1.1;
    case FontWeight::light:
        return 1.35;
    case FontWeight::regular:
        return 1.7;
    case FontWeight::medium:
        return 2.0;
    case FontWeight::semibold:
        return 2.35;
    case FontWeight::bold:
        return 2.7;
    case FontWeight::heavy:
        return 3.0;
    case FontWeight::black:
        // black, and any value outside the listed cases, returns 3.3.
        break;
    }
    return 3.3;
}

double symbolStrokePoints(FontWeight weight, double side)
{
    // The side is raised to at least symbolFullStrokeSide, so smaller symbols keep that size's
    // stroke; above it the stroke grows linearly with the side.
    return symbolStrokeWidth(weight) * std::max(side, symbolFullStrokeSide) / symbolBox;
}

} // namespace pellowmar
