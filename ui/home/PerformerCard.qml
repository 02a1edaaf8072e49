// PerformerCard: the draft's performer on the step 1 section: its portrait on
// the accent wash, framed in accent with a check badge; or, when the model
// cannot offer the draft's performer, a muted face with the stored id. A
// display only: the step 1 button changes the performer.
import QtQuick
import Pellowmar.Ui

Rectangle {
    id: card

    required property var appModel

    readonly property bool unavailable: appModel.currentPerformerUnavailable
    readonly property var performer: appModel.currentPerformer

    color: Colors.accentWash
    Accessible.role: unavailable ? Accessible.Grouping : Accessible.Graphic
    Accessible.name: unavailable || !performer ? "" : Texts.text(performer.name, Environment.language)
    Accessible.selected: !unavailable

    // The unavailable face.
    Column {
        anchors.centerIn: parent
        width: parent.width
        visible: card.unavailable
        spacing: 10
        SymbolIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: "person.crop.square.badge.exclamationmark"
            pointSize: 30
            color: Colors.inkMuted
        }
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: card.appModel.draft.performer
            size: 13
            color: Colors.inkMuted
        }
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            text: Texts.text("出演暂不可用", Environment.language)
            size: 12
            color: Colors.inkMuted
        }
    }

    // The portrait face.
    Item {
        anchors.fill: parent
        visible: !card.unavailable
        Accessible.ignored: true

        HeroFigure {
            anchors.fill: parent
            anchors.margins: 14
            appModel: card.appModel
        }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.width: 2
            border.color: Colors.accent
        }
        Rectangle {
            objectName: "checkBadge"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 10
            width: 28
            height: 28
            color: Colors.accent
            SymbolIcon {
                anchors.centerIn: parent
                symbol: "checkmark"
                pointSize: 19
                weight: "semibold"
                color: Colors.ink
            }
        }
    }
}
