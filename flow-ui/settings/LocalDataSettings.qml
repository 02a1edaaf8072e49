// LocalDataSettings: how much space the downloaded content takes, the
// clear-all button and, once measured, the per-animation list (open while
// `expanded`): each animation with its size and clean button, the content of
// removed performers, the previews and other caches. A failed measurement
// shows its message with "重新统计" instead of the list.
import QtQuick
import Pellowmar.Ui
import Pellowmar.FlowUi

Column {
    id: localData
    objectName: "localDataSettings"

    required property var appModel
    // The settings page's disclosure state.
    property bool expanded: true
    signal toggleExpanded()

    readonly property var card: SettingsRules.localData(appModel, appModel.revision)

    // Keyboard focus to the clean button of a performer, or to "全部清除"
    // ("all").
    function focusCleanup(key) {
        const row = key === "all" ? null : cleanButtons.itemAt(indexOfAnimation(key))
        const button = key === "all" ? clearAll : (row ? row.cleanButton : null)
        if (button)
            button.forceActiveFocus()
    }
    function indexOfAnimation(id) {
        const list = card.animations || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i].id === id)
                return i
        }
        return -1
    }

    SettingsCard {
        width: parent.width
        strong: true

        // The header: the total and the clear-all button.
        Item {
            width: parent.width
            height: Math.max(totals.implicitHeight, clearAll.height) + 32
            Column {
                id: totals
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32 - clearAll.width - 20
                spacing: 3
                KitText {
                    objectName: "localDataTotal"
                    // "暂时无法统计" is long in some languages: it wraps beside
                    // the button rather than running under it.
                    width: parent.width
                    wrapMode: Text.Wrap
                    size: 26
                    weight: "semibold"
                    text: localData.card.total
                    Accessible.name: Texts.text("本地数据", Environment.language)
                    Accessible.description: text
                }
                KitText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    size: 11
                    color: Colors.inkMuted
                    text: Texts.text("已下载动画、场景与缓存", Environment.language)
                }
            }
            Pill {
                id: clearAll
                objectName: "clearAll"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                title: localData.card.clearAllTitle
                enabled: localData.card.clearAllEnabled
                onActivated: localData.appModel.requestCleanup("")
            }
        }
        SettingsRule { visible: localData.card.body !== "nothing" }

        // A failed measurement.
        Item {
            objectName: "localDataError"
            visible: localData.card.body === "error"
            width: parent.width
            height: visible ? Math.max(errorText.implicitHeight, remeasure.height) + 24 : 0
            KitText {
                id: errorText
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - remeasure.width - 12
                wrapMode: Text.Wrap
                size: 11
                color: Colors.accentDeep
                text: localData.appModel.localDataError
            }
            TextLink {
                id: remeasure
                objectName: "remeasure"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                title: Texts.text("重新统计", Environment.language)
                onActivated: localData.appModel.measureLocalData()
            }
        }

        // The disclosure.
        ClickButton {
            objectName: "animationsDisclosure"
            visible: localData.card.body === "usage"
            width: parent.width
            height: visible ? 32 : 0
            accessibleName: Texts.text("按动画清理", Environment.language)
            Accessible.description: Texts.text(localData.expanded ? "已展开" : "已收起", Environment.language)
            onActivated: localData.toggleExpanded()
            Item {
                SymbolIcon {
                    id: chevron
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: "chevron.right"
                    pointSize: 9
                    weight: "semibold"
                    color: Colors.ink
                    rotation: localData.expanded ? 90 : 0
                }
                KitText {
                    anchors.left: chevron.right
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 12
                    text: Texts.text("按动画清理", Environment.language)
                    Accessible.ignored: true
                }
                KitText {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 11
                    color: Colors.inkMuted
                    text: localData.card.downloaded
                    Accessible.ignored: true
                }
            }
        }

        // The list.
        Column {
            objectName: "animationList"
            visible: localData.card.body === "usage" && localData.expanded
            width: parent.width
            SettingsRule {}
            KitText {
                visible: (localData.card.animations || []).length === 0
                x: 16
                width: parent.width - 32
                topPadding: 16
                bottomPadding: 16
                size: 12
                color: Colors.inkMuted
                text: Texts.text("还没有下载动画", Environment.language)
            }
            Repeater {
                id: cleanButtons
                model: localData.card.animations || []
                // The row, whose clean button `focusCleanup` finds.
                delegate: Column {
                    property alias cleanButton: clean
                    width: parent.width
                    Item {
                        width: parent.width
                        height: Math.max(name.implicitHeight, clean.height) + 20
                        Column {
                            id: name
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32 - size.width - clean.width - 32
                            spacing: 3
                            KitText {
                                width: parent.width
                                wrapMode: Text.Wrap
                                size: 13
                                text: modelData.name
                            }
                            KitText {
                                objectName: "inUse_" + modelData.id
                                visible: modelData.inUse
                                size: 10
                                color: Colors.inkMuted
                                text: Texts.text("使用中", Environment.language)
                            }
                        }
                        KitText {
                            id: size
                            anchors.right: clean.left
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            size: 12
                            weight: "medium"
                            text: modelData.size
                        }
                        Pill {
                            id: clean
                            objectName: "clean_" + modelData.id
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            compact: true
                            title: Texts.text("清理…", Environment.language)
                            accessibleName: modelData.cleanLabel
                            enabled: !localData.appModel.busy
                            onActivated: localData.appModel.requestCleanup(modelData.id)
                        }
                    }
                    SettingsRule {}
                }
            }
            Repeater {
                model: localData.card.retired || []
                Column {
                    width: parent.width
                    Item {
                        objectName: "retired_" + modelData.id
                        width: parent.width
                        height: retiredName.implicitHeight + 20
                        Column {
                            id: retiredName
                            x: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32 - retiredSize.width - 16
                            spacing: 3
                            KitText {
                                width: parent.width
                                wrapMode: Text.Wrap
                                size: 13
                                text: modelData.name
                            }
                            KitText {
                                size: 10
                                color: Colors.inkMuted
                                text: Texts.text("已移除 · 保留用于恢复草稿", Environment.language)
                            }
                        }
                        KitText {
                            id: retiredSize
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            size: 12
                            text: modelData.size
                        }
                    }
                    SettingsRule {}
                }
            }
            Item {
                width: parent.width
                height: otherLabel.implicitHeight + 20
                KitText {
                    id: otherLabel
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 11
                    color: Colors.inkMuted
                    text: Texts.text("预览与其他缓存", Environment.language)
                }
                KitText {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    size: 11
                    color: Colors.inkMuted
                    text: localData.card.otherBytes
                }
            }
            KitText {
                x: 16
                width: parent.width - 32
                bottomPadding: 12
                wrapMode: Text.Wrap
                size: 11
                color: Colors.inkMuted
                text: Texts.text("清理后保留预览和配置，再次使用时下载。", Environment.language)
            }
        }
    }
}
