// StudioMenu: a single-choice menu: a flat field 30 points high with a
// 1-point border and a chevron, opening a list of `options` ({id, title}; the
// titles are shown as given). `selection` is the chosen id; choosing an item
// emits `chosen(id)` (never the title) and the caller stores it. A selection
// that names no option leaves the field showing the item shown before. The
// title sits 10 points from the left and clear of the chevron (width - 36).
// Disabled: Colors.rule border, muted chevron, no list.
import QtQuick
import QtQuick.Controls as Controls
import Pellowmar.Ui

Item {
    id: menu

    property string label
    property var options: []
    property string selection
    property int shownIndex: -1

    signal chosen(string id)

    function indexOf(id) {
        for (let i = 0; i < options.length; ++i) {
            if (options[i].id === id)
                return i
        }
        return -1
    }
    function syncShown() {
        const found = indexOf(selection)
        if (found >= 0)
            shownIndex = found
        else if (shownIndex >= options.length)
            shownIndex = -1
    }
    function choose(index) {
        if (index < 0 || index >= options.length)
            return
        list.close()
        chosen(options[index].id)
    }
    onSelectionChanged: syncShown()
    onOptionsChanged: syncShown()
    Component.onCompleted: syncShown()

    readonly property string shownTitle: shownIndex >= 0 && shownIndex < options.length ? options[shownIndex].title : ""

    implicitWidth: 160
    implicitHeight: 30
    activeFocusOnTab: enabled

    Accessible.role: Accessible.ComboBox
    Accessible.name: label
    Accessible.description: shownTitle
    Accessible.onPressAction: if (enabled) list.open()
    Keys.onSpacePressed: if (enabled) list.open()

    Rectangle {
        anchors.fill: parent
        color: Colors.paper
        border.width: 1
        border.color: menu.enabled ? Colors.graphite : Colors.rule
    }
    KitText {
        x: 10
        width: Math.max(0, menu.width - 36)
        anchors.verticalCenter: parent.verticalCenter
        text: menu.shownTitle
        size: 12
        truncates: true
        Accessible.ignored: true
    }
    SymbolIcon {
        anchors.right: parent.right
        anchors.rightMargin: 11
        anchors.verticalCenter: parent.verticalCenter
        symbol: "chevron.down"
        pointSize: 10
        weight: "medium"
        color: menu.enabled ? Colors.ink : Colors.inkMuted
    }
    MouseArea {
        anchors.fill: parent
        enabled: menu.enabled
        onClicked: list.open()
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        color: "transparent"
        border.width: 2
        border.color: Colors.accent
        visible: menu.activeFocus
    }

    Controls.Popup {
        id: list
        y: menu.height + 2
        width: Math.max(menu.width, column.implicitWidth)
        padding: 4
        focus: true
        background: Rectangle {
            color: Colors.paper
            border.width: 1
            border.color: Colors.graphite
        }
        contentItem: Column {
            id: column
            Repeater {
                model: menu.options
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    width: list.width - 2 * list.padding
                    implicitWidth: itemTitle.implicitWidth + 30
                    height: 26
                    color: rowMouse.containsMouse || rowFocus.activeFocus ? Colors.accentWash : "transparent"
                    SymbolIcon {
                        x: 6
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "checkmark"
                        pointSize: 10
                        color: Colors.accentDeep
                        visible: index === menu.shownIndex
                    }
                    KitText {
                        id: itemTitle
                        x: 22
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.title
                        size: 12
                    }
                    Item {
                        id: rowFocus
                        focus: index === Math.max(0, menu.shownIndex)
                        Keys.onReturnPressed: menu.choose(index)
                        Keys.onSpacePressed: menu.choose(index)
                        Keys.onDownPressed: if (index + 1 < menu.options.length) column.children[index + 1].children[2].forceActiveFocus()
                        Keys.onUpPressed: if (index > 0) column.children[index - 1].children[2].forceActiveFocus()
                    }
                    MouseArea {
                        id: rowMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: menu.choose(index)
                    }
                }
            }
        }
    }
}
