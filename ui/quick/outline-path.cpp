/*
 * Turns an Outline's move, line, curve and close steps into a QPainterPath, optionally closing
 * every figure.
 */
#include "ui/quick/outline-path.h"

namespace pellowmar {

QPainterPath painterPath(const Outline& outline, bool closeFigures)
{
    QPainterPath path;
    for (const OutlineStep& step : outline) {
        switch (step.kind) {
        case OutlineStep::move:
            // Each move after the first closes the previous figure; elementCount skips the very
            // first move.
            if (closeFigures && path.elementCount() > 0)
                path.closeSubpath();
            path.moveTo(step.to.x, step.to.y);
            break;
        case OutlineStep::line:
            path.lineTo(step.to.x, step.to.y);
            break;
        case OutlineStep::curve:
            path.cubicTo(step.control1.x, step.control1.y, step.control2.x, step.control2.y, step.to.x, step.to.y);
            break;
        case OutlineStep::close:
            path.closeSubpath();
            break;
        }
    }
    // Closes the last figure as well.
    if (closeFigures)
        path.closeSubpath();
    return path;
}

} // namespace pellowmar
