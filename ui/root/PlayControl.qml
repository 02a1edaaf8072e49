// PlayControl: the toolbar's play and pause button. "pause" while playing,
// else "play"; muted and disabled while the arrangement must be reviewed
// (its tooltip then says what to do), ink while playing, deep accent while
// paused. A click turns playback on or off through the model.
import QtQuick
import Pellowmar.Ui

Item {
    id: control

    required property var appModel
    readonly property bool review: appModel.layoutReviewRequired
    readonly property string title: Texts.text(appModel.playToggleTitle, Environment.language)

    implicitWidth: 50
    implicitHeight: 34

    // The tooltip shows on the disabled button too, so it is hovered here;
    // it is made while the pointer is over the button.
    HoverHandler { id: hover }
    Loader {
        // The tooltip places itself from its parent: the whole button.
        anchors.fill: parent
        active: hover.hovered
        sourceComponent: KitToolTip {
            text: control.review ? control.appModel.applyHint : control.title
            shown: true
        }
    }

    ClickButton {
        id: button
        anchors.fill: parent
        tone: "toggle"
        enabled: !control.review
        accessibleName: control.title
        onActivated: if (!control.appModel.clearingData) control.appModel.setLive(!control.appModel.live)

        Item {
            Rectangle {
                anchors.centerIn: parent
                width: 40
                height: 34
                color: button.hovered ? Colors.accentWash : "transparent"
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: control.appModel.live && !control.review ? "pause" : "play"
                    pointSize: 23
                    weight: "light"
                    color: control.review ? Colors.inkMuted : (control.appModel.live ? Colors.ink : Colors.accentDeep)
                }
            }
        }
    }
}
