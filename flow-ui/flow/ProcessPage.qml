// ProcessPage: the page of a locate run and its outcome (locating, failed,
// widgets not yet updated, ready, resume): a spinner or a symbol tile, the
// heading the model's state gives, the detection card while a run is
// counted, and the page's buttons.
import QtQuick
import Pellowmar.Model
import Pellowmar.Ui
import Pellowmar.FlowUi

Item {
    id: page
    objectName: "processPage"

    required property var appModel
    readonly property var heading: FlowRules.heading(appModel, appModel.revision)
    readonly property bool locating: appModel.page === App.AppPage.Locating

    Item {
        anchors.fill: parent
        anchors.margins: 30
        // The fixed spacer under the flexible ones lifts the content a little
        // above the centre.
        anchors.bottomMargin: 30 + 55

        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width

            Item {
                width: parent.width
                height: page.locating ? 32 + 24 : 42 + 18
                Spinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: page.locating
                }
                FeatureIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !page.locating
                    symbol: page.appModel.page === App.AppPage.Ready ? "checkmark" : "display"
                }
            }
            FlowHeading {
                objectName: "processTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: page.heading.title || ""
            }
            Repeater {
                model: page.heading.lines || []
                Item {
                    width: column.width
                    height: line.implicitHeight + 12
                    FlowText {
                        id: line
                        objectName: "processLine" + index
                        y: 12
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                    }
                }
            }
            Item {
                width: parent.width
                height: progress.height + 20
                visible: FlowRules.showsProgress(page.appModel, page.appModel.revision)
                DetectionProgress {
                    id: progress
                    y: 20
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(380, parent.width)
                    appModel: page.appModel
                }
            }
            Item {
                width: parent.width
                height: buttons.height + 27
                Row {
                    id: buttons
                    y: 27
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 9
                    Repeater {
                        model: FlowRules.buttons(page.appModel, page.appModel.revision)
                        Pill {
                            objectName: "processButton_" + modelData.action
                            title: modelData.title
                            kind: modelData.primary ? "primary" : "standard"
                            tone: modelData.tone
                            onActivated: FlowRules.act(page.appModel, modelData.action)
                        }
                    }
                }
            }
        }
    }
}
