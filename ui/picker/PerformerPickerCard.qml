// PerformerPickerCard: one card of the performer picker: the site's portrait
// of the performer (or a placeholder while there is none, while it loads and
// when it fails or is refused), its name, a check mark when it is the
// pending pick, and a note when the performer needs a newer app. Pressing it
// asks the model to pick the performer.
import QtQuick
import Pellowmar.Ui

FocusScope {
    id: card

    required property var appModel
    required property var performer
    // The site's portrait URL ("" for none), loaded through the picker's
    // SitePortraits (none: no portrait).
    property string portraitURL: ""
    property QtObject sitePortraits: null

    readonly property bool selected: appModel.pickerPerformer !== undefined
        && appModel.pickerPerformer.id === performer.id
    readonly property bool needsUpdate: appModel.awaitingUpdate.some(p => p.id === performer.id)
    readonly property alias hovered: button.hovered
    readonly property real actionWidth: needsUpdate ? note.width : 0

    implicitHeight: 170

    ClickButton {
        id: button
        objectName: "pickerCardButton"
        anchors.fill: parent
        // Focus on the card is focus on its button, which draws the ring.
        focus: true
        tone: "select"
        accessibleName: Texts.choosePerformer(card.performer.name, Environment.language)
        Accessible.description: card.needsUpdate ? Texts.text("需要更新 App", Environment.language) : ""
        Accessible.selected: card.selected
        onActivated: card.appModel.selectPerformer(card.performer.id)

        Rectangle {
            color: card.selected || card.hovered ? Colors.accentWash : Colors.paper

            // The portrait area.
            Item {
                width: parent.width
                height: 112
                clip: true
                Accessible.ignored: true
                Rectangle {
                    anchors.fill: parent
                    color: "#FFF1E3"
                }
                // Fetched and decoded at its size through the picker's site
                // portraits, never by QML's own loader: the site is outside
                // the system.
                SitePortraitImage {
                    id: portrait
                    objectName: "sitePortrait"
                    anchors.fill: parent
                    anchors.margins: 12
                    portraits: card.sitePortraits
                    url: card.portraitURL
                    visible: status === SitePortraitImage.Ready
                }
                SymbolIcon {
                    objectName: "portraitPlaceholder"
                    anchors.centerIn: parent
                    visible: portrait.status !== SitePortraitImage.Ready
                    symbol: "photo"
                    pointSize: 26
                    color: Colors.inkMuted
                }
            }
            // The name row.
            Item {
                y: 112
                width: parent.width
                height: 58
                KitText {
                    objectName: "cardName"
                    x: 10
                    width: parent.width - 20 - (card.needsUpdate ? card.actionWidth + 6 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.text(card.performer.name, Environment.language)
                    size: 14
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    truncates: true
                    Accessible.ignored: true
                }
            }
            // The border, inside the edge.
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.width: card.selected ? 2 : 1
                border.color: card.selected || card.hovered ? Colors.accent : "#9E9C92"
            }
            // The selection mark.
            Rectangle {
                objectName: "selectionMark"
                visible: card.selected
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 7
                width: 19
                height: 19
                color: Qt.rgba(Colors.paper.r, Colors.paper.g, Colors.paper.b, 0.9)
                SymbolIcon {
                    anchors.centerIn: parent
                    symbol: "checkmark"
                    pointSize: 11
                    color: Colors.accentDeep
                }
            }
        }
    }

    // The update note, over the card's bottom trailing corner; it takes no
    // clicks from the card.
    Item {
        id: note
        objectName: "updateNote"
        visible: card.needsUpdate
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 9
        anchors.bottomMargin: 9
        width: Math.min(noteText.implicitWidth + 10, 158)
        height: noteText.height + 14
        KitText {
            id: noteText
            x: 5
            y: 7
            width: parent.width - 10
            horizontalAlignment: Text.AlignRight
            text: Texts.text("需要更新 App", Environment.language)
            size: 10
            color: Colors.inkMuted
            wrapMode: Text.Wrap
            maximumLineCount: 2
            Accessible.ignored: true
        }
    }
}
