// PerformerPickerPortrait: a performer's portrait frame from its sprites,
// cropped to its drawn pixels, fitted with its aspect kept; pixel-art
// performers keep hard pixel edges.
import QtQuick
import Pellowmar.Ui

Image {
    required property var appModel
    required property var performer

    // Asked again once the portrait is decoded (its generation).
    source: performer ? "image://picker-portrait/" + encodeURIComponent(performer.id) + "?"
            + (appModel.pictureRevision, appModel.portraitGeneration(performer.id)) : ""
    fillMode: Image.PreserveAspectFit
    smooth: !(performer && performer.pixelArt)
    mipmap: !(performer && performer.pixelArt)
    asynchronous: false
    Accessible.ignored: true
}
