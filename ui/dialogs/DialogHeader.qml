// DialogHeader: the title bar of the panels: `title` (20 points), an optional
// `inlineDetail` after it (10, muted), an optional `subtitle` under it (11,
// muted), and a close button ("xmark") on the right. Texts are shown as
// given; the caller localises them. The close button runs `close` when set,
// else the model's closeDialog. Escape asks the model's back action first and
// presses the close button only when that did nothing.
import QtQuick
import Pellowmar.Ui

Item {
    id: header

    required property var appModel
    property string title
    property string subtitle
    property string inlineDetail
    property var close: null

    function runClose() {
        if (typeof close === "function")
            close()
        else
            appModel.closeDialog()
    }

    implicitHeight: Math.max(texts.implicitHeight, closeButton.implicitHeight) + 26
    implicitWidth: texts.implicitWidth + closeButton.implicitWidth + 18 + 40

    Column {
        id: texts
        x: 20
        y: 13
        width: header.width - 40 - closeButton.width - 18
        spacing: 5
        Row {
            spacing: 12
            width: parent.width
            KitText {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                text: header.title
                size: 20
                // A long title takes a second line rather than being cut.
                wrapMode: Text.Wrap
                // Bounded by the title's width on one line: a Japanese title
                // whose lines must end early to keep a word whole is narrower
                // than its text, and a bound read from the wrapped text itself
                // narrows it again and again.
                width: Math.min(Math.ceil(titleMetrics.advanceWidth), parent.width - (detail.visible ? detail.implicitWidth + 12 : 0))
                Accessible.role: Accessible.Heading
                TextMetrics {
                    id: titleMetrics
                    font: titleText.font
                    text: titleText.text
                }
            }
            KitText {
                id: detail
                anchors.verticalCenter: parent.verticalCenter
                visible: header.inlineDetail.length > 0
                text: header.inlineDetail
                size: 10
                color: Colors.inkMuted
            }
        }
        KitText {
            visible: header.subtitle.length > 0
            text: header.subtitle
            size: 11
            color: Colors.inkMuted
            width: parent.width
            wrapMode: Text.Wrap
        }
    }

    IconButton {
        id: closeButton
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 13
        symbol: "xmark"
        label: Texts.text("关闭", Environment.language)
        tone: "tap"
        size: 19
        onActivated: header.runClose()
    }

    // A key shortcut takes the key before the window sees it, so the model's
    // back action is asked here first.
    Shortcut {
        sequence: "Escape"
        enabled: header.enabled && header.visible
        onActivated: {
            if (!header.appModel.goBack())
                closeButton.trigger()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Colors.graphite
    }
}
