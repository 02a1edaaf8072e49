// FirstDownloadContent: the main window's content while the first content
// version downloads: the first-download screen, whose "退出" asks the app to
// quit through its one quit path (`delegate.requestQuit()`).
import QtQuick
import Pellowmar.FlowUi

ContentDownloadView {
    id: screen

    required property QtObject delegate

    quit: function () { screen.delegate.requestQuit() }
}
