// FlowPage: the page area while the model shows a flow page: the permission
// and placement pages scroll (with a visible bar) when the window is too
// short for them; the process page fills the area without scrolling.
import QtQuick
import QtQuick.Controls as Controls
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi

Item {
    id: flow
    objectName: "flowPage"

    property var appModel
    readonly property string kind: appModel ? FlowRules.pageKind(appModel.page) : ""

    Component {
        id: permissionPage
        PermissionPage { appModel: flow.appModel }
    }
    Component {
        id: placementPage
        PlacementPage { appModel: flow.appModel }
    }
    Component {
        id: processPage
        ProcessPage { appModel: flow.appModel }
    }

    // The two instruction pages.
    Flickable {
        id: scroller
        objectName: "flowScroller"
        anchors.fill: parent
        visible: flow.kind === "permission" || flow.kind === "placement"
        contentWidth: width
        contentHeight: instruction.item ? instruction.item.implicitHeight : 0
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // A bar only where there is something to scroll: one that waits to
        // be needed flashes at full length while the page lays out.
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: scroller.contentHeight > scroller.height ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AlwaysOff
        }
        Loader {
            id: instruction
            width: scroller.width
            active: scroller.visible
            sourceComponent: flow.kind === "permission" ? permissionPage : placementPage
        }
    }

    Loader {
        anchors.fill: parent
        active: flow.kind === "process"
        sourceComponent: processPage
    }
}
