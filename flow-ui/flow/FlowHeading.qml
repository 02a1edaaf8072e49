// FlowHeading: the title of a flow page: 20 points, semibold, tight tracking,
// a heading for screen readers.
import QtQuick
import Pellowmar.Ui

KitText {
    size: 20
    weight: "semibold"
    tracking: -0.5
    wrapMode: Text.Wrap
    Accessible.role: Accessible.Heading
}
