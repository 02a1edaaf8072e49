// HeroFigure: a performer's portrait (the draft's performer unless `performer`
// is given), scaled to fit with its aspect kept; pixel-art performers keep
// hard pixel edges.
import QtQuick
import Pellowmar.Ui

Image {
    id: figure

    required property var appModel
    property var performer: null

    readonly property var shown: performer || appModel.currentPerformer

    // A performer's portrait does not change while the app runs; it is asked
    // again once it is decoded (its generation).
    source: shown ? "image://portrait/" + encodeURIComponent(shown.id) + "?"
            + (appModel.pictureRevision, appModel.portraitGeneration(shown.id)) : ""
    fillMode: Image.PreserveAspectFit
    smooth: !(shown && shown.pixelArt)
    mipmap: !(shown && shown.pixelArt)
    asynchronous: false
    Accessible.role: Accessible.Graphic
    Accessible.name: shown ? Texts.text(shown.summary, Environment.language) : ""
}
