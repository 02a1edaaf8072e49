// PlacementPage: how to set out the arrangement on the desktop: how many
// numbered widgets to add, remove or keep, with a link to the widget gallery
// where widgets are to be added, the target grid as a diagram, and
// "摆好了，检测" once they are in place.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi

Item {
    id: page
    objectName: "placementPage"

    required property var appModel
    readonly property var placement: FlowRules.placement(appModel, appModel.revision)

    implicitHeight: column.implicitHeight + 60

    Column {
        id: column
        x: 30
        y: 30
        width: parent.width - 60

        KitText {
            size: 11
            color: Colors.accentDeep
            text: Texts.text("桌面布置", Environment.language)
        }
        Item { width: 1; height: 11 }
        FlowHeading {
            objectName: "placementTitle"
            width: parent.width
            text: page.placement.title
        }
        Item { width: 1; height: 12 }
        FlowText {
            objectName: "placementInstruction"
            width: parent.width
            text: page.placement.instruction
        }
        // The desktop's widget gallery, one click away: the host's gallery
        // beside this window, the host started with it when none runs.
        Item { width: 1; height: 8; visible: gallery.visible }
        TextLink {
            id: gallery
            objectName: "placementGallery"
            visible: page.placement.galleryLink !== ""
            title: page.placement.galleryLink
            emphasized: true
            onActivated: page.appModel.openWidgetGallery()
        }
        Item { width: 1; height: 24 }

        // The card: the grid diagram and what to add.
        Rectangle {
            objectName: "placementCard"
            width: parent.width
            height: Math.max(diagram.height, cardTexts.implicitHeight) + 44
            color: Colors.sand
            border.width: 1
            border.color: Colors.inkMuted

            Column {
                id: diagram
                objectName: "placementDiagram"
                x: 22
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Accessible.role: Accessible.Graphic
                Accessible.name: page.placement.diagramLabel
                Repeater {
                    model: page.placement.rows
                    Row {
                        spacing: 6
                        Accessible.ignored: true
                        Repeater {
                            model: page.placement.columns
                            Rectangle {
                                width: 28
                                height: 28
                                color: Colors.paper
                                border.width: 1
                                border.color: Colors.graphite
                            }
                        }
                    }
                }
            }
            Column {
                id: cardTexts
                anchors.left: diagram.right
                anchors.leftMargin: 25
                anchors.right: parent.right
                anchors.rightMargin: 22
                anchors.verticalCenter: parent.verticalCenter
                spacing: 7
                KitText {
                    width: parent.width
                    wrapMode: Text.Wrap
                    size: 13
                    weight: "semibold"
                    text: page.placement.grid
                }
                KitText {
                    objectName: "placementCardText"
                    width: parent.width
                    wrapMode: Text.Wrap
                    size: 11
                    color: Colors.inkMuted
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 14 + 8
                    text: page.placement.cardText
                }
            }
        }
        Item { width: 1; height: 18 }
        KitText {
            width: parent.width
            wrapMode: Text.Wrap
            size: 11
            color: Colors.inkMuted
            text: Texts.text("小组件需要你在桌面上手动摆放：用鼠标拖动即可移动。", Environment.language)
        }
        Item { width: 1; height: 27 }
        Row {
            spacing: 9
            Pill {
                objectName: "placementBack"
                title: Texts.text("返回搭配", Environment.language)
                onActivated: page.appModel.openPage(App.AppPage.Desktop)
            }
            Pill {
                objectName: "placementDone"
                title: Texts.text("摆好了，检测", Environment.language)
                kind: "primary"
                tone: "confirm"
                onActivated: page.appModel.placementDone()
            }
        }
    }
}
