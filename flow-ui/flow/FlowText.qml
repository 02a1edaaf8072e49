// FlowText: a paragraph of the flow pages: 12 points, muted, 9 points between
// lines, wrapping at the width it is given and growing downwards.
import QtQuick
import Pellowmar.Ui

KitText {
    size: 12
    color: Colors.inkMuted
    wrapMode: Text.Wrap
    lineHeightMode: Text.FixedHeight
    lineHeight: Math.round(size * 1.3) + 9
}
