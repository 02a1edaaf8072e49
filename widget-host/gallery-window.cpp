/*
 * Builds the gallery window: a heading, a hint, the search field, a scrolling list with one card
 * per widget kind, and a footer holding the status line and the done button. Each change to the
 * search text refilters the cards. present places the window, redraws the previews and focuses the
 * search field. Each preview button hands its rendering to its own PictureDrawing and skips any
 * preview whose drawn key has not changed. Choosing a preview goes through the Add callback, and
 * the problem it returns fills the status line.
 */
#include "widget-host/gallery-window.h"

#include "widget-host/gallery-placement.h"
#include "widget-host/gallery-search.h"
#include "widget-host/host-texts.h"
#include "widget-host/widget-rendering.h"
#include "widget-host/word-wrapped-text.h"

#include <QBoxLayout>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace pellowmar {
namespace {

// Used as the window title and the heading, and in filter as one of the extension's names; it goes
// through hostText each time it is used.
constexpr std::string_view titleSource = "pellowmar 小组件";

// The previews keep the families' difference in size without taking the
// whole window.
int previewSide(HostFamily family)
{
    // The icon side in device-independent pixels; drawPreviews multiplies it by the pixel ratio
    // when it scales the picture.
    return family == HostFamily::small ? 60 : 96;
}

QString familyCaption(HostFamily family)
{
    return hostText(family == HostFamily::small ? "小号" : "大号");
}

} // namespace

// Builds every widget once. The cards follow the order of extension.kinds() and only the
// constructor adds them.
GalleryWindow::GalleryWindow(const WidgetExtension& extension, Add add)
    : extension_(extension)
    , add_(std::move(add))
{
    setObjectName(QStringLiteral("gallery"));
    setWindowTitle(hostText(titleSource));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 14);
    layout->setSpacing(10);

    auto* heading = new QLabel(hostText(titleSource));
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto* hint = new QLabel;
    setWrappedText(*hint, hostText("点击小号或大号，小组件会加到桌面上，排在上一个小组件旁边。"));
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("gallerySearch"));
    search_->setPlaceholderText(hostText("搜索小组件"));
    search_->setClearButtonEnabled(true);
    search_->setAccessibleName(hostText("搜索小组件"));
    // Every keystroke refilters all the cards.
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    // Return here only moves the focus to the first shown preview and adds nothing: the event
    // filter that turns Return into a click is installed on the preview buttons only.
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        if (QToolButton* first = firstShownButton())
            first->setFocus(Qt::TabFocusReason);
    });
    layout->addWidget(search_);

    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(8);
    for (const WidgetKindDescription& kind : extension_.kinds())
        addCard(list, kind);
    // Added after the cards and before the stretch, so it sits below them; filter shows it only
    // when no card matches.
    nothingFound_ = new QLabel(hostText("没有找到小组件。"));
    nothingFound_->setAlignment(Qt::AlignCenter);
    nothingFound_->setVisible(false);
    listLayout->addWidget(nothingFound_);
    listLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(list);
    // The list is resized to the viewport and cannot scroll sideways, so wrapped descriptions
    // follow the window's width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no focus of its own, the scroll area is passed over by Tab between the search field and
    // the preview buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("galleryStatus"));
    setWrappedText(*status_, {});
    footer->addWidget(status_, 1);
    auto* done = new QPushButton(hostText("完成"));
    done->setObjectName(QStringLiteral("galleryDone"));
    // Closing only hides the window, so a later present reuses the same object and its cards.
    connect(done, &QPushButton::clicked, this, &QWidget::close);
    footer->addWidget(done, 0, Qt::AlignBottom);
    layout->addLayout(footer);
}

void GalleryWindow::addCard(QWidget* list, const WidgetKindDescription& kind)
{
    // The frame has no parent until the end of this method, when it is added to the list's layout.
    Card card {kind, new QFrame, {}};
    static_cast<QFrame*>(card.card)->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(card.card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = new QLabel(kind.displayName);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.2);
    nameFont.setBold(true);
    name->setFont(nameFont);
    texts->addWidget(name);
    auto* description = new QLabel;
    setWrappedText(*description, kind.description);
    texts->addWidget(description);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // Family names the host does not know are skipped, so a card can end up with no buttons;
    // firstShownButton passes over such a card.
    for (const QString& familyName : kind.families) {
        const auto family = hostFamilyFromName(familyName);
        if (!family)
            continue;
        auto* button = new QToolButton;
        // Names the button after its kind and the extension's own family name, for example
        // add:KIND:small.
        button->setObjectName(QStringLiteral("add:%1:%2").arg(kind.kind, familyName));
        button->setText(familyCaption(*family));
        button->setAccessibleName(kind.displayName + QStringLiteral(" · ") + familyCaption(*family));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(previewSide(*family), previewSide(*family)));
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::StrongFocus);
        // The window watches this button's key presses so that Return and Enter click it.
        button->installEventFilter(this);
        // The kind and family are captured by value, so the slot does not depend on the
        // description outliving it.
        connect(button, &QToolButton::clicked, this, [this, kind = kind.kind, family = *family] { choose(kind, family); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        // A preview starts with no shown key, so its first drawPreviews starts a drawing unless
        // there is no entry to preview.
        card.buttons.push_back(Preview {*family, button, std::nullopt, std::make_unique<PictureDrawing>()});
    }
    list->layout()->addWidget(card.card);
    cards_.push_back(std::move(card));
}

void GalleryWindow::present(const QList<QRect>& appWindows)
{
    // The screen under the pointer, or the primary screen when the pointer is on none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Asks for 480 by 720. galleryFrame shrinks that to the screen's available area less the
    // margins, and places it beside the largest app window on that screen.
    const QRect frame = galleryFrame(screen->availableGeometry(), QSize(480, 720), appWindows);
    resize(frame.size());
    move(frame.topLeft());
    // Clears any problem left by an earlier add.
    setWrappedText(*status_, {});
    // Runs on every present, because what a widget shows may have changed; previews whose key is
    // unchanged are not drawn again.
    drawPreviews();
    show();
    raise();
    activateWindow();
    search_->setFocus(Qt::OtherFocusReason);
    // With the old query selected, typing replaces it, while the filter that query applied stays
    // until then.
    search_->selectAll();
}

void GalleryWindow::drawPreviews()
{
    const qreal ratio = devicePixelRatioF();
    for (Card& card : cards_)
        for (Preview& preview : card.buttons) {
            // A kind and family with no entry to preview keeps whatever icon it already had.
            const std::optional<WidgetEntry> entry = previewEntry(extension_, card.kind.kind, preview.family);
            if (!entry)
                continue;
            // The widget as it would be placed, made smaller: the badge and
            // the strip keep their proportions.
            const int familySide = hostFamilySide(preview.family);
            // The key covers the extension, the entry, the full family size and the ratio. When it
            // equals the key already shown, any drawing still running is for a different key and
            // is cancelled, so it cannot replace the matching icon.
            const DrawnPictureKey key = drawnPictureKey(extension_, *entry, QSizeF(familySide, familySide), ratio);
            if (key == preview.shownKey) {
                preview.drawing->cancel();
                continue;
            }
            const int side = previewSide(preview.family);
            preview.drawing->start(
                [&extension = extension_, entry = *entry, familySide, side, ratio] {
                    RenderedWidget drawn = renderWidgetEntry(extension, entry, QSizeF(familySide, familySide), ratio);
                    if (!drawn.image.isNull()) {
                        drawn.image = drawn.image.scaled(
                            QSize(side, side) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                        drawn.image.setDevicePixelRatio(ratio);
                    }
                    return drawn;
                },
                [&preview, key](std::optional<RenderedWidget> drawn) {
                    if (!drawn)
                        return;
                    preview.shownKey = key;
                    // A null image clears the icon instead of keeping an older picture.
                    preview.button->setIcon(
                        drawn->image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(std::move(drawn->image))));
                });
        }
}

bool GalleryWindow::isDrawingPreviews() const
{
    // True as soon as any preview's drawing is still running.
    for (const Card& card : cards_)
        for (const Preview& preview : card.buttons)
            if (preview.drawing->isRunning())
                return true;
    return false;
}

void GalleryWindow::filter()
{
    // The gallery's title in the host's language and the plain extension name are searched too, so
    // either one finds every kind.
    const QStringList names {hostText(titleSource), QStringLiteral("pellowmar")};
    bool any = false;
    for (const Card& card : cards_) {
        const bool shown = galleryMatches(card.kind, names, search_->text());
        card.card->setVisible(shown);
        any = any || shown;
    }
    // When there are no cards at all, the message shows as well.
    nothingFound_->setVisible(!any);
}

void GalleryWindow::choose(const QString& kind, HostFamily family)
{
    // Without an Add callback, choosing only clears the status; otherwise the returned problem, or
    // an empty text when there is none, replaces it.
    const std::optional<QString> problem = add_ ? add_(kind, family) : std::nullopt;
    setWrappedText(*status_, problem.value_or(QString()));
}

QToolButton* GalleryWindow::addButton(const QString& kind, HostFamily family) const
{
    // The first card with that kind identifier wins, and within it the first button of that
    // family.
    for (const Card& card : cards_)
        if (card.kind.kind == kind)
            for (const Preview& preview : card.buttons)
                if (preview.family == family)
                    return preview.button;
    return nullptr;
}

QStringList GalleryWindow::shownKinds() const
{
    QStringList kinds;
    // Uses isHidden rather than isVisible, so the answer also holds while the gallery itself is
    // hidden.
    for (const Card& card : cards_)
        if (!card.card->isHidden())
            kinds << card.kind.kind;
    return kinds;
}

QString GalleryWindow::status() const
{
    return wrappedText(*status_);
}

QToolButton* GalleryWindow::firstShownButton() const
{
    // Returns the first button of the first shown card that has any buttons.
    for (const Card& card : cards_)
        if (!card.card->isHidden() && !card.buttons.empty())
            return card.buttons.front().button;
    return nullptr;
}

// Installed only on the preview buttons, which is why watched can be cast to QToolButton.
bool GalleryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Return adds like Space, on the preview that has the focus when it is
    // pressed (not on one the search field's Return just moved to).
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // animateClick shows the press and then emits clicked, as Space does; returning true
            // keeps the key from reaching keyPressEvent.
            static_cast<QToolButton*>(watched)->animateClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GalleryWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->key() == Qt::Key_Down && focusWidget() == search_) {
        if (QToolButton* first = firstShownButton())
            first->setFocus(Qt::TabFocusReason);
    } else {
        QWidget::keyPressEvent(event);
    }
}

} // namespace pellowmar
