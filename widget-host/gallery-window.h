#pragma once
// The widget gallery: the extension's widget kinds in its order, each with its
// name, description and a live preview in every family it offers, and a search
// field. Choosing a preview adds that kind in that family to the desktop.
// Keyboard: the search field first, Return or Down moves to the first widget
// shown, Tab walks the previews, Space or Return adds, Escape closes. The
// previews are drawn off the GUI thread as the widgets are, each once for
// every change of what it shows; a button shows its preview once it came.
#include "widget-host/picture-drawing.h"
#include "widget-host/widget-collection.h"
#include "widget-host/widget-rendering.h"
#include "widgets/widget-extension-interface.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;

namespace pellowmar {

class GalleryWindow : public QWidget {
public:
    // Adds a widget; answers what went wrong, in the person's words, or none.
    using Add = std::function<std::optional<QString>(const QString& kind, HostFamily family)>;

    GalleryWindow(const WidgetExtension& extension, Add add);

    // Shows the gallery on the screen under the pointer, beside the app's
    // window when it shows one there (else at the screen's side), with fresh
    // previews and the search field ready for typing.
    void present(const QList<QRect>& appWindows = {});

    // The add button of a kind in a family; none when the kind does not offer it.
    QToolButton* addButton(const QString& kind, HostFamily family) const;
    // Whether a preview asked for has not come yet.
    bool isDrawingPreviews() const;
    // The kinds the search shows now, in the gallery's order.
    QStringList shownKinds() const;
    QLineEdit* searchField() const { return search_; }
    QString status() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Preview {
        HostFamily family;
        QToolButton* button = nullptr;
        std::optional<DrawnPictureKey> shownKey;
        std::unique_ptr<PictureDrawing> drawing = std::make_unique<PictureDrawing>();
    };
    struct Card {
        WidgetKindDescription kind;
        QWidget* card = nullptr;
        std::vector<Preview> buttons;
    };

    void addCard(QWidget* list, const WidgetKindDescription& kind);
    void filter();
    void drawPreviews();
    void choose(const QString& kind, HostFamily family);
    QToolButton* firstShownButton() const;

    const WidgetExtension& extension_;
    Add add_;
    QLineEdit* search_ = nullptr;
    QLabel* nothingFound_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<Card> cards_;
};

} // namespace pellowmar
