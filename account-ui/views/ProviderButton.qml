// ProviderButton: the sign-in button of a provider. Apple's is black with a
// white apple and "通过 Apple 继续", 40 points high; any other provider gets
// Google's white button with a grey border, the G mark and "通过 Google 继续"
// in the medium interface font at 14 points (its text wraps rather than being
// cut). Both stretch to the width they are given; the caller decides when
// they are enabled and what a click does.
import QtQuick
import Pellowmar.Ui
import Pellowmar.Account

ClickButton {
    id: button

    property string provider: "google"
    readonly property bool apple: provider === "apple"

    objectName: apple ? "appleButton" : "googleButton"
    tone: "tap"
    accessibleName: Texts.text(apple ? "通过 Apple 继续" : "通过 Google 继续", Environment.language)
    width: parent ? parent.width : implicitWidth

    Rectangle {
        implicitWidth: 360
        implicitHeight: button.apple ? 40 : Math.max(42, label.implicitHeight + 22)
        radius: button.apple ? 6 : 4
        color: button.apple ? "black" : "white"
        border.width: button.apple ? 0 : 1
        border.color: "#8e918f"

        // The mark and the text, centred together; the text takes what room
        // is left and wraps in it.
        Item {
            id: content
            readonly property real markSide: button.apple ? 17 : 20
            readonly property real gap: button.apple ? 6 : 12
            anchors.centerIn: parent
            width: markSide + gap + label.width
            height: Math.max(markSide, label.height)

            ProviderMark {
                anchors.verticalCenter: parent.verticalCenter
                provider: button.apple ? "apple" : "google"
                color: "white"
                width: content.markSide
                height: content.markSide
            }
            KitText {
                id: label
                x: content.markSide + content.gap
                anchors.verticalCenter: parent.verticalCenter
                text: button.accessibleName
                size: button.apple ? 15 : 14
                weight: "medium"
                color: button.apple ? "white" : Colors.ink
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                width: Math.max(0, Math.min(implicitWidth, button.width - 22 - content.markSide - content.gap))
                Accessible.ignored: true
            }
        }
    }
}
