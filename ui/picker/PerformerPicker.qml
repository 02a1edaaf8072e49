// PerformerPicker: the performer chooser shown in the dialog layer while the
// model's dialog is the performers dialog. The sidebar filters by category and
// shows the pending pick; the main column searches (Ctrl+F) and lists the
// directory's performers that the content can play or that wait for a newer
// app, two cards to a row; the footer cancels or confirms. A card only
// records the pick in the model; confirming applies it to the draft. The
// site's portrait previews load once per opening while downloaded content is
// in use; without them the cards show their placeholder.
import QtQuick
import QtQuick.Controls as Controls
import Pellowmar.Ui

FocusScope {
    id: picker
    objectName: "performerPicker"

    required property var appModel
    // "" for all categories, else a category's case name.
    property string category: ""
    property string query: ""
    // The picker hosts no account flow; it only waits while one runs.
    readonly property bool accountBusy: !!appModel.account && !!appModel.account.busy
    // The site's origin for the previews; the build's unless set.
    property alias previewOrigin: previews.origin
    readonly property alias previews: previews
    readonly property alias sitePortraits: sitePortraits
    readonly property alias lists: lists

    readonly property var categoryTitles: ({
        "": "全部",
        "freePerformance": "自由演出",
        "continuousStory": "连续故事",
        "storyShuffle": "换格解谜"
    })

    function focusSearch() {
        searchField.forceActiveFocus()
    }
    function showAll() {
        query = ""
        category = ""
        focusSearch()
    }
    function confirm() {
        if (appModel.pickerPerformer !== undefined)
            appModel.confirmPickedPerformer()
    }

    StorePreviews {
        id: previews
    }
    // The cards' portraits from the site; closing the picker abandons them.
    SitePortraits {
        id: sitePortraits
    }
    PerformerPickerLists {
        id: lists
        model: picker.appModel
        category: picker.category
        query: picker.query
    }

    // Once, when the picker comes up: focus on the draft's performer's card,
    // and the previews while downloaded content is in use. Leaving the screen
    // destroys the previews object, which abandons its load.
    // (Both after the layer has handed over the model.)
    Component.onCompleted: Qt.callLater(comeUp)
    function comeUp() {
        focusDraftPerformer()
        if (appModel.hasContentLibrary)
            previews.load()
    }
    function focusDraftPerformer() {
        const index = lists.visible.findIndex(p => p.id === appModel.draft.performer)
        if (index < 0)
            return
        grid.forceLayout()
        grid.positionViewAtIndex(index, GridView.Contain)
        const item = grid.itemAtIndex(index)
        if (item)
            item.forceActiveFocus()
    }

    Shortcut {
        id: findShortcut
        sequence: StandardKey.Find
        context: Qt.WindowShortcut
        onActivated: {
            Clicks.play("tap")
            picker.focusSearch()
        }
    }

    Column {
        anchors.fill: parent

        DialogHeader {
            id: header
            width: parent.width
            appModel: picker.appModel
            title: Texts.text("选出演", Environment.language)
            inlineDetail: Texts.performerCount(picker.appModel.performers.length, Environment.language)
        }

        Row {
            width: parent.width
            height: parent.height - header.height - footer.height

            // The sidebar: the category chips, then the pending pick.
            Rectangle {
                width: 144
                height: parent.height
                color: "#F5F3EC"
                Column {
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    KitText {
                        x: 6
                        width: parent.width - 12
                        height: implicitHeight + 4
                        text: Texts.text("创作形式", Environment.language)
                        size: 9
                        color: Colors.inkMuted
                    }
                    Repeater {
                        model: lists.chipCategories()
                        CategoryChip {
                            required property string modelData
                            objectName: "chip-" + (modelData.length > 0 ? modelData : "all")
                            width: parent.width
                            title: Texts.text(picker.categoryTitles[modelData], Environment.language)
                            count: lists.counts[modelData] || 0
                            selected: picker.category === modelData
                            onActivated: picker.category = modelData
                        }
                    }
                    CurrentSelection {
                        width: parent.width
                        appModel: picker.appModel
                    }
                }
            }
            Rectangle {
                width: 1
                height: parent.height
                color: "#C7C5BA"
            }

            // The main column: search, results header, then the grid or the
            // empty state.
            Item {
                width: parent.width - 145
                height: parent.height
                Column {
                    id: results
                    x: 16
                    y: 16
                    width: parent.width - 32
                    height: parent.height - 32

                    // The search row.
                    Rectangle {
                        id: searchRow
                        objectName: "searchRow"
                        width: parent.width
                        height: 36
                        color: "white"
                        border.width: 1
                        border.color: searchField.activeFocus ? Colors.accentDeep : "#99988E"

                        ClickButton {
                            id: searchButton
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            tone: "tap"
                            keyboardFocus: false
                            accessibleName: Texts.text("检索出演", Environment.language)
                            onActivated: picker.focusSearch()
                            Item {
                                implicitWidth: 16
                                implicitHeight: 24
                                SymbolIcon {
                                    anchors.centerIn: parent
                                    symbol: "magnifyingglass"
                                    pointSize: 13
                                    color: Colors.inkMuted
                                }
                            }
                        }
                        TextInput {
                            id: searchField
                            objectName: "searchField"
                            anchors.left: searchButton.right
                            anchors.leftMargin: 9
                            anchors.right: trailing.left
                            anchors.rightMargin: 9
                            anchors.verticalCenter: parent.verticalCenter
                            font: Fonts.font(11, "regular", Environment.language)
                            color: Colors.ink
                            selectionColor: Colors.accentWash
                            selectedTextColor: Colors.ink
                            clip: true
                            activeFocusOnTab: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: Texts.text("检索出演", Environment.language)
                            onTextEdited: picker.query = text
                            Connections {
                                target: picker
                                function onQueryChanged() {
                                    if (searchField.text !== picker.query)
                                        searchField.text = picker.query
                                }
                            }
                            KitText {
                                anchors.fill: parent
                                verticalAlignment: Text.AlignVCenter
                                visible: searchField.text.length === 0
                                text: Texts.text("搜索名称、拼音或别名", Environment.language)
                                size: 11
                                color: Colors.inkMuted
                                truncates: true
                                Accessible.ignored: true
                            }
                        }
                        Item {
                            id: trailing
                            anchors.right: parent.right
                            anchors.rightMargin: picker.query.length > 0 ? 1 : 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: picker.query.length > 0 ? clearButton.width : keyHint.implicitWidth
                            height: 34
                            IconButton {
                                id: clearButton
                                objectName: "clearSearch"
                                visible: picker.query.length > 0
                                anchors.verticalCenter: parent.verticalCenter
                                symbol: "xmark"
                                label: Texts.text("清空检索", Environment.language)
                                size: 11
                                onActivated: {
                                    picker.query = ""
                                    picker.focusSearch()
                                }
                            }
                            KitText {
                                id: keyHint
                                visible: picker.query.length === 0
                                anchors.verticalCenter: parent.verticalCenter
                                // The platform's own name of the keys.
                                text: findShortcut.nativeText
                                size: 9
                                color: Colors.inkMuted
                                Accessible.ignored: true
                            }
                        }
                    }

                    // The results header.
                    Item {
                        id: resultsHeader
                        width: parent.width
                        height: 28
                        KitText {
                            objectName: "resultsTitle"
                            y: 5
                            height: 16
                            verticalAlignment: Text.AlignVCenter
                            width: Math.min(implicitWidth, parent.width - resultsCount.implicitWidth - 8)
                            truncates: true
                            text: Texts.text(picker.category.length > 0 ? picker.categoryTitles[picker.category] : "全部出演",
                                Environment.language)
                            size: 10
                        }
                        KitText {
                            id: resultsCount
                            objectName: "resultsCount"
                            anchors.right: parent.right
                            y: 5
                            height: 16
                            verticalAlignment: Text.AlignVCenter
                            text: Texts.downloadedOfTotal(lists.visible.length, lists.listed.length, Environment.language)
                            size: 10
                            color: Colors.inkMuted
                        }
                    }

                    // The performers, two to a row.
                    Item {
                        width: parent.width
                        height: parent.height - searchRow.height - resultsHeader.height

                        // The clip reaches a point past the grid's padding on
                        // every side, into the column's own padding, so that a
                        // card's keyboard focus ring (two points outside it)
                        // shows whole at the grid's edges.
                        Item {
                            id: gridClip
                            objectName: "performerGridClip"
                            x: -1
                            y: -1
                            width: parent.width + 2
                            height: parent.height + 2
                            clip: true

                            GridView {
                                id: grid
                                objectName: "performerGrid"
                                visible: lists.visible.length > 0
                                x: 2
                                y: 2
                                // Each cell holds a card and the gap after it; the
                                // second column's gap falls outside the clip.
                                width: gridClip.width - 4 + 12
                                height: gridClip.height - 4
                                // Whole points, so that every card and its
                                // ring start and end on whole pixels: the
                                // renderer places a rectangle on half a point
                                // a pixel off, which the clip then cuts from
                                // the right column's ring. The second column
                                // ends up to half a point short of the edge.
                                cellWidth: Math.floor(width / 2)
                                cellHeight: 170 + 12
                                model: lists.visible
                                boundsBehavior: Flickable.StopAtBounds
                                keyNavigationEnabled: false
                                Controls.ScrollBar.vertical: Controls.ScrollBar {
                                    policy: Controls.ScrollBar.AsNeeded
                                    x: grid.width - 12 - width
                                }
                                delegate: PerformerPickerCard {
                                    required property var modelData
                                    objectName: "card-" + modelData.id
                                    width: grid.cellWidth - 12
                                    height: 170
                                    appModel: picker.appModel
                                    performer: modelData
                                    portraitURL: picker.previews.images[modelData.id] || ""
                                    sitePortraits: picker.sitePortraits
                                    activeFocusOnTab: true
                                }
                            }
                        }

                        // The empty state.
                        Column {
                            objectName: "emptyState"
                            visible: lists.visible.length === 0
                            anchors.centerIn: parent
                            width: parent.width
                            spacing: 12
                            SymbolIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                symbol: "magnifyingglass"
                                pointSize: 28
                                color: Colors.inkMuted
                                Accessible.ignored: true
                            }
                            KitText {
                                objectName: "emptyTitle"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: Texts.text(lists.emptyTitle, Environment.language)
                                size: 14
                            }
                            KitText {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                text: Texts.text("试试其他名称或类别", Environment.language)
                                size: 11
                                color: Colors.inkMuted
                            }
                            Pill {
                                objectName: "showAll"
                                anchors.horizontalCenter: parent.horizontalCenter
                                title: Texts.text("查看全部出演", Environment.language)
                                compact: true
                                tone: "tap"
                                onActivated: picker.showAll()
                            }
                        }
                    }
                }
            }
        }

        // The footer.
        Item {
            id: footer
            width: parent.width
            height: 44
            Rectangle {
                width: parent.width
                height: 1
                color: "#C7C5BA"
            }
            Pill {
                id: cancelButton
                objectName: "cancelPick"
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                title: Texts.text("取消", Environment.language)
                compact: true
                tone: "tap"
                onActivated: picker.appModel.closeDialog()
            }
            KitText {
                anchors.left: cancelButton.right
                anchors.leftMargin: 8
                anchors.right: confirmButton.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.text("应用后才更新桌面", Environment.language)
                size: 10
                color: Colors.inkMuted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                truncates: true
            }
            Pill {
                id: confirmButton
                objectName: "confirmPick"
                anchors.right: parent.right
                anchors.rightMargin: 18
                anchors.verticalCenter: parent.verticalCenter
                title: Texts.text("确定", Environment.language)
                kind: "primary"
                minWidth: 78
                tone: "tap"
                enabled: picker.appModel.pickerPerformer !== undefined && !picker.accountBusy
                onActivated: picker.confirm()
            }
        }
    }
}
