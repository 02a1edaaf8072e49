#pragma once
// Plain geometry values. Two axis conventions meet in this system: the stage
// (overlay) space has y growing upwards, so a rectangle's maxY is its top edge;
// screens, captures and windows have y growing downwards. A Rect does not know
// which space it lives in; the conversion between the two is `flippedY` below
// and nothing else.
#include <algorithm>
#include <cmath>
#include <compare>

namespace pellowmar {

struct Point {
    double x = 0;
    double y = 0;
    constexpr bool operator==(const Point&) const = default;
    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    constexpr Point operator*(double s) const { return {x * s, y * s}; }
};

struct Size {
    double width = 0;
    double height = 0;
    constexpr bool operator==(const Size&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(double x, double y, double width, double height)
        : origin {x, y}
        , size {width, height}
    {
    }
    constexpr Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }
    constexpr bool operator==(const Rect&) const = default;

    constexpr double x() const { return origin.x; }
    constexpr double y() const { return origin.y; }
    constexpr double width() const { return size.width; }
    constexpr double height() const { return size.height; }
    constexpr double minX() const { return std::min(origin.x, origin.x + size.width); }
    constexpr double maxX() const { return std::max(origin.x, origin.x + size.width); }
    constexpr double minY() const { return std::min(origin.y, origin.y + size.height); }
    constexpr double maxY() const { return std::max(origin.y, origin.y + size.height); }
    constexpr double midX() const { return (minX() + maxX()) / 2; }
    constexpr double midY() const { return (minY() + maxY()) / 2; }
    constexpr Point centre() const { return {midX(), midY()}; }

    // No area: zero or negative width or height.
    constexpr bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    // Half-open: the min edges belong to the rectangle, the max edges do not.
    constexpr bool contains(Point p) const
    {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    constexpr bool contains(const Rect& r) const
    {
        return !isEmpty() && !r.isEmpty() && r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY()
            && r.maxY() <= maxY();
    }
    constexpr bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }

    // The common part, or an empty rectangle at the origin when there is none.
    constexpr Rect intersection(const Rect& r) const
    {
        const double x0 = std::max(minX(), r.minX());
        const double y0 = std::max(minY(), r.minY());
        const double x1 = std::min(maxX(), r.maxX());
        const double y1 = std::min(maxY(), r.maxY());
        if (isEmpty() || r.isEmpty() || x1 <= x0 || y1 <= y0)
            return {};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rectangle holding both; an empty operand is ignored.
    constexpr Rect united(const Rect& r) const
    {
        if (isEmpty())
            return r;
        if (r.isEmpty())
            return *this;
        const double x0 = std::min(minX(), r.minX());
        const double y0 = std::min(minY(), r.minY());
        return {x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0};
    }
    // Shrinks by dx on the left and right and dy on the bottom and top (negative grows).
    constexpr Rect insetBy(double dx, double dy) const
    {
        return {minX() + dx, minY() + dy, (maxX() - minX()) - 2 * dx, (maxY() - minY()) - 2 * dy};
    }
    constexpr Rect offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
    constexpr Rect scaledBy(double s) const { return {origin.x * s, origin.y * s, size.width * s, size.height * s}; }
};

// Converts between a y-down space and a y-up space (the operation is its own
// inverse) where both share the vertical extent [0, spaceHeight]: the top edge in
// one becomes the top edge in the other.
constexpr Point flippedY(Point p, double spaceHeight) { return {p.x, spaceHeight - p.y}; }
constexpr Rect flippedY(const Rect& r, double spaceHeight)
{
    return {r.minX(), spaceHeight - r.maxY(), r.maxX() - r.minX(), r.maxY() - r.minY()};
}

} // namespace pellowmar
