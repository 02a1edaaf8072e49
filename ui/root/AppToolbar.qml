// AppToolbar: the bar across the top of the window: the brand (wordmark,
// tagline, close button) on the left; on the right the home tools (update
// card, frequency control, play control, settings or account button) on the
// home pages, else a back button and the page title. The right part does not
// react while the settings panel or a dialog is open. The frequency control's
// frame is written to `frames.frequencyToggle`.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui

Item {
    id: toolbar
    objectName: "toolbar"

    required property var appModel
    property OverlayFrames frames
    property Component updateCard

    readonly property var layout: WindowLayout.toolbar(width, height)
    readonly property int page: appModel.page
    readonly property bool homePage: page === App.AppPage.Desktop || page === App.AppPage.Settings
        || page === App.AppPage.Account
    readonly property bool settingsPanel: page === App.AppPage.Settings || page === App.AppPage.Account
    readonly property bool japanese: Environment.language === "ja"
    readonly property bool signedIn: !!appModel.account && !!appModel.account.account

    // The settings button takes keyboard focus back when the model hands it
    // the return from the account page.
    Connections {
        target: toolbar.appModel
        function onAccountReturnFocusChanged() {
            if (toolbar.appModel.accountReturnFocus === App.AppPage.Desktop) {
                settingsButton.forceActiveFocus()
                toolbar.appModel.accountReturnFocus = undefined
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Colors.paper
    }

    // The brand area.
    Item {
        id: brand
        objectName: "brand"
        width: toolbar.layout.brandWidth
        height: parent.height

        Column {
            anchors.centerIn: parent
            spacing: 2

            Item {
                objectName: "wordmarkBox"
                anchors.horizontalCenter: parent.horizontalCenter
                width: toolbar.layout.wordmarkWidth
                height: toolbar.layout.wordmarkHeight
                Accessible.role: Accessible.Graphic
                Accessible.name: toolbar.japanese ? "ペロウマー" : "pellowmar"
                Image {
                    id: wordmark
                    anchors.fill: parent
                    source: "image://brand/" + (toolbar.japanese ? "wordmark-ja" : "wordmark")
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                    asynchronous: false
                }
                // Without the brand pictures the product name stands in.
                KitText {
                    anchors.centerIn: parent
                    visible: wordmark.status !== Image.Ready
                    text: toolbar.japanese ? "ペロウマー" : "pellowmar"
                    size: 20
                    weight: "semibold"
                    Accessible.ignored: true
                }
            }
            Item {
                readonly property bool pictured: Environment.language === "zh-Hans" || toolbar.japanese
                width: pictured ? toolbar.layout.taglineWidth : toolbar.layout.taglineTextWidth
                height: toolbar.layout.taglineHeight
                anchors.horizontalCenter: parent.horizontalCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: Texts.text("桌面小世界", Environment.language)
                Image {
                    id: tagline
                    anchors.fill: parent
                    visible: parent.pictured && status === Image.Ready
                    source: parent.pictured ? "image://brand/" + (toolbar.japanese ? "tagline-ja" : "tagline-zh") : ""
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                KitText {
                    anchors.fill: parent
                    visible: !tagline.visible
                    text: Texts.text("桌面小世界", Environment.language)
                    size: 9
                    color: Colors.inkMuted
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 7
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }

        WindowCloseButton {
            objectName: "closeButton"
            x: toolbar.layout.closeButtonInset
            anchors.verticalCenter: parent.verticalCenter
            label: Texts.text("关闭窗口", Environment.language)
        }
    }

    Rectangle {
        id: brandRule
        x: brand.width
        width: 1
        height: parent.height
        color: Colors.graphite
    }

    // The right part.
    Item {
        id: tools
        objectName: "tools"
        x: brandRule.x + 1 + toolbar.layout.rightPadding
        width: toolbar.width - x - toolbar.layout.rightPadding
        height: parent.height
        enabled: !toolbar.settingsPanel && toolbar.appModel.dialog === undefined
        Accessible.ignored: !enabled

        Row {
            id: homeTools
            visible: toolbar.homePage
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            // The update card takes what room the other tools leave it (a long
            // translation never pushes the tools over the brand's rule).
            Loader {
                id: updateCard
                readonly property real room: tools.width - frequencyControl.width - playControl.width
                    - settingsButton.width - 1 - 1 - 12 - 8
                anchors.verticalCenter: parent.verticalCenter
                active: !!toolbar.appModel.appUpdater && toolbar.updateCard !== null
                sourceComponent: toolbar.updateCard
                width: item ? Math.min(item.implicitWidth, Math.max(room, 0)) + 8 : 0
                onLoaded: {
                    item.appModel = toolbar.appModel
                    if (item.maximumWidth !== undefined)
                        item.maximumWidth = Qt.binding(() => Math.max(updateCard.room, 0))
                }
            }
            FrequencyControl {
                id: frequencyControl
                objectName: "frequencyControl"
                anchors.verticalCenter: parent.verticalCenter
                appModel: toolbar.appModel
                frames: toolbar.frames
            }
            Rectangle { width: 1; height: 34; color: Colors.graphite; anchors.verticalCenter: parent.verticalCenter }
            PlayControl {
                id: playControl
                objectName: "playControl"
                anchors.verticalCenter: parent.verticalCenter
                appModel: toolbar.appModel
            }
            Rectangle { width: 1; height: 34; color: Colors.graphite; anchors.verticalCenter: parent.verticalCenter }
            Item { width: 12; height: 1 }
            ClickButton {
                id: settingsButton
                objectName: "settingsButton"
                anchors.verticalCenter: parent.verticalCenter
                tone: "tap"
                readonly property string title: Texts.text(toolbar.signedIn ? "账户中心" : "设置", Environment.language)
                accessibleName: title
                onActivated: toolbar.appModel.openPage(App.AppPage.Settings)

                Rectangle {
                    implicitWidth: settingsRow.implicitWidth + 18
                    implicitHeight: 34
                    color: settingsButton.hovered ? Colors.accentWash : "transparent"
                    Row {
                        id: settingsRow
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: toolbar.signedIn ? "person.crop.circle" : "gearshape"
                            pointSize: 18
                            color: Colors.ink
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: settingsButton.title
                            size: 12
                            Accessible.ignored: true
                        }
                    }
                }
            }
        }

        Item {
            anchors.fill: parent
            visible: !toolbar.homePage
            IconButton {
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "chevron.left"
                label: Texts.text("返回", Environment.language)
                tone: "tap"
                size: 19
                onActivated: toolbar.appModel.openPage(App.AppPage.Desktop)
            }
            KitText {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.text(toolbar.page === App.AppPage.Help ? "帮助" : "桌面布置", Environment.language)
                size: 14
                Accessible.role: Accessible.Heading
            }
        }
    }
}
