#include "tests/ui/text-fit.h"

#include "tests/ui/line-placement.h"
#include "tests/ui/text-lines.h"

#include "text/builtin-text-tables.h"
#include "text/text-table.h"
#include "text/word-breaks.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <optional>
#include <vector>

namespace pellowmar::test {

namespace {

// Differences under this many pixels are rounding, not a fault.
constexpr double tolerance = 0.5;

bool isQmlType(const QObject* object, const char* name)
{
    const QByteArray exact(name);
    for (const QMetaObject* type = object->metaObject(); type; type = type->superClass()) {
        const QByteArray className(type->className());
        if (className == exact || className.startsWith(exact + "_QMLTYPE_") || className.startsWith(exact + "_QML_"))
            return true;
    }
    return false;
}

bool sameArea(const QQuickItem* a, const QQuickItem* b)
{
    return a->mapRectToScene(QRectF(0, 0, a->width(), a->height())) == b->mapRectToScene(QRectF(0, 0, b->width(), b->height()));
}

// A modal overlay: it covers all of its parent, and a mouse area over all of
// it takes every click meant for what lies below.
bool isModalOverlay(const QQuickItem* item)
{
    const QQuickItem* parent = item->parentItem();
    if (!parent || !sameArea(item, parent))
        return false;
    for (const QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickMouseArea") && sameArea(child, item))
            return true;
    }
    return false;
}

// Items drawn over the page as a layer of their own: texts of different
// layers are not compared with each other (a dialog covers the page under
// it on purpose).
bool startsLayer(const QQuickItem* item)
{
    return item->z() != 0 || isQmlType(item, "DialogLayer") || isQmlType(item, "SettingsAlert")
        || isQmlType(item, "FrequencyMenu") || isQmlType(item, "KitToolTip") || isModalOverlay(item);
}

bool isAncestor(const QQuickItem* ancestor, const QQuickItem* item)
{
    for (const QQuickItem* at = item ? item->parentItem() : nullptr; at; at = at->parentItem()) {
        if (at == ancestor)
            return true;
    }
    return false;
}

QRectF sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool overlaps(const QRectF& a, const QRectF& b)
{
    const QRectF both = a.intersected(b);
    return both.width() > 1 && both.height() > 1;
}

struct Shown {
    QQuickItem* item;
    QQuickItem* layer;
    QRectF rect; // where its text is painted, or the control's area
};

struct Scene {
    std::vector<Shown> texts;
    std::vector<Shown> controls;
};

void collect(QQuickItem* item, QQuickItem* layer, Scene& scene)
{
    if (!item->isVisible() || item->opacity() <= 0.01)
        return;
    if (startsLayer(item))
        layer = item;
    const bool text = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
    if (text && !item->property("text").toString().trimmed().isEmpty())
        scene.texts.push_back({item, layer, item->mapRectToScene(item->boundingRect())});
    if (isQmlType(item, "ClickButton") && item->width() > 0 && item->height() > 0)
        scene.controls.push_back({item, layer, sceneRect(item)});
    for (QQuickItem* child : item->childItems())
        collect(child, layer, scene);
}

QString described(const QQuickItem* item)
{
    QString text = item->property("text").toString().simplified();
    if (text.size() > 48)
        text = text.left(47) + QStringLiteral("…");
    QString name = QStringLiteral("\"") + text + QStringLiteral("\"");
    for (const QQuickItem* at = item; at; at = at->parentItem()) {
        if (!at->objectName().isEmpty())
            return name + QStringLiteral(" (in ") + at->objectName() + QStringLiteral(")");
    }
    return name;
}

QString pixels(double value)
{
    return QString::number(value, 'f', 1);
}

// Whether the text leaves the area of what clips it, or of the window. A text
// wholly outside a clipping item is scrolled or folded away, not cut; one in
// a scrolling area may run past it downwards.
std::optional<QString> cutAtAnEdge(const Shown& text, const QQuickWindow& window, bool& hidden)
{
    bool scrolls = false;
    for (QQuickItem* at = text.item->parentItem(); at; at = at->parentItem()) {
        if (!at->clip())
            continue;
        const QRectF area = sceneRect(at);
        if (!area.intersects(text.rect)) {
            hidden = true;
            return std::nullopt;
        }
        const bool flickable = at->inherits("QQuickFlickable");
        scrolls = scrolls || flickable;
        const bool acrossSides = text.rect.left() < area.left() - tolerance || text.rect.right() > area.right() + tolerance;
        const bool acrossEnds = text.rect.top() < area.top() - tolerance || text.rect.bottom() > area.bottom() + tolerance;
        if (acrossSides || (!flickable && acrossEnds))
            return QStringLiteral("is cut at the edge of ") + (at->objectName().isEmpty() ? QStringLiteral("a clipping item") : at->objectName());
    }
    const QRectF shown(0, 0, window.width(), window.height());
    const bool outside = text.rect.left() < -tolerance || text.rect.right() > shown.right() + tolerance
        || (!scrolls && (text.rect.top() < -tolerance || text.rect.bottom() > shown.bottom() + tolerance));
    if (outside)
        return QStringLiteral("runs out of the window");
    return std::nullopt;
}

// Whether the text's own box is too small for it, or it is cut with "…"
// where the design does not allow it.
std::optional<QString> tooBigForItsBox(const QQuickItem* item)
{
    if (!item->inherits("QQuickText"))
        return std::nullopt;
    const bool mayBeCut = item->property("truncates").toBool();
    if (item->property("truncated").toBool() && !mayBeCut)
        return QStringLiteral("is cut short (it may not be)");
    if (mayBeCut)
        return std::nullopt;
    const double width = item->width() - item->property("leftPadding").toDouble() - item->property("rightPadding").toDouble();
    const double height = item->height() - item->property("topPadding").toDouble() - item->property("bottomPadding").toDouble();
    const double needsWidth = item->property("contentWidth").toDouble();
    const double needsHeight = item->property("contentHeight").toDouble();
    if (needsWidth > width + tolerance)
        return QStringLiteral("needs ") + pixels(needsWidth) + QStringLiteral(" px across, its box has ") + pixels(width);
    if (needsHeight > height + tolerance)
        return QStringLiteral("needs ") + pixels(needsHeight) + QStringLiteral(" px down, its box has ") + pixels(height);
    return std::nullopt;
}

// Why a line of `text` that runs from `start` to `end` may not end there: a
// word too long for its line broken anywhere, or a Chinese or Japanese word
// split although an earlier word boundary would have served.
std::optional<QString> lineEndSplitsAWord(const QString& text, int start, int end, UILanguage language)
{
    if (end >= text.size() || end <= start)
        return std::nullopt;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    const auto quoted = [&](const char* what) {
        return QString::fromLatin1(what) + QStringLiteral(": \"") + text.mid(start, end - start) + QStringLiteral("\" / \"")
            + text.mid(end, 6) + QStringLiteral("…\"");
    };
    breaks.setPosition(end);
    if (!breaks.isAtBoundary())
        return quoted("breaks a word across lines");
    const std::vector<bool> allowed = lineEndsKeepingWords(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())), language);
    if (allowed[std::size_t(end)])
        return std::nullopt;
    for (int at = start + 1; at < end; ++at) {
        breaks.setPosition(at);
        if (allowed[std::size_t(at)] && breaks.isAtBoundary())
            return quoted("ends a line inside a word");
    }
    return std::nullopt;
}

// Where a wrapped text ends a line inside a word. A Text item's lines are
// laid out again as it lays them out, with the narrower lines it was given; a
// selectable text's are read from its document.
std::optional<QString> splitsAWord(const QQuickItem* item, UILanguage language)
{
    if (item->inherits("QQuickTextEdit")) {
        const auto* document = item->property("textDocument").value<QQuickTextDocument*>();
        if (!document || !document->textDocument())
            return std::nullopt;
        for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* lines = block.layout();
            for (int i = 0; lines && i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                if (auto found = lineEndSplitsAWord(block.text(), line.textStart(), line.textStart() + line.textLength(), language))
                    return found;
            }
        }
        return std::nullopt;
    }
    if (item->property("lineCount").toInt() < 2)
        return std::nullopt;
    const TextLines laidOut = laidOutLines(*item);
    for (const TextLines::Line& line : laidOut.lines) {
        if (auto found = lineEndSplitsAWord(laidOut.text, line.start, line.start + line.length, language))
            return found;
    }
    return std::nullopt;
}

// Names that may show in Chinese characters in any language: the Chinese
// source texts of the content table (performer, scene and step names show
// untranslated where a language lacks them) and each language's own name in
// the language menu.
const QStringList& namesInAnyScript()
{
    static const QStringList sources = [] {
        QStringList all;
        for (const auto& [source, text] : parseTextTableFile(builtinTextTableFile(BuiltinTextTable::content, UILanguage::en)))
            all << QString::fromStdString(source);
        for (UILanguage language : UILanguage::allCases())
            all << QString::fromStdString(std::string(language.endonym()));
        // The longer first, so that a name inside a longer one goes with it.
        std::sort(all.begin(), all.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return all;
    }();
    return sources;
}

// Whether a language is written without Chinese characters: a text shown in
// it that has some outside content names was drawn in the wrong language.
bool writtenWithoutHan(UILanguage language)
{
    return language == UILanguage::en || language == UILanguage::fr || language == UILanguage::de
        || language == UILanguage::es || language == UILanguage::ko;
}

std::optional<QString> showsChinese(const QQuickItem* item, UILanguage language)
{
    if (!writtenWithoutHan(language))
        return std::nullopt;
    QString text = item->property("text").toString();
    for (const QString& name : namesInAnyScript())
        text.remove(name);
    for (const QChar c : text) {
        if (c.script() == QChar::Script_Han)
            return QStringLiteral("shows Chinese in ") + QString::fromUtf8(language.rawValue().data(), qsizetype(language.rawValue().size()));
    }
    return std::nullopt;
}

} // namespace

QStringList textFitProblems(QQuickWindow& window, UILanguage language)
{
    Scene scene;
    collect(window.contentItem(), window.contentItem(), scene);
    QStringList problems;
    std::vector<const Shown*> onScreen;
    for (const Shown& text : scene.texts) {
        bool hidden = false;
        const auto edge = cutAtAnEdge(text, window, hidden);
        if (hidden)
            continue;
        onScreen.push_back(&text);
        for (const auto& problem :
            {edge, tooBigForItsBox(text.item), splitsAWord(text.item, language), showsChinese(text.item, language),
                misplacedLines(*text.item)}) {
            if (problem)
                problems << described(text.item) + QStringLiteral(" ") + *problem;
        }
    }
    for (std::size_t i = 0; i < onScreen.size(); ++i) {
        const Shown& text = *onScreen[i];
        for (std::size_t j = i + 1; j < onScreen.size(); ++j) {
            const Shown& other = *onScreen[j];
            if (other.layer == text.layer && !isAncestor(text.item, other.item) && !isAncestor(other.item, text.item)
                && overlaps(text.rect, other.rect))
                problems << described(text.item) + QStringLiteral(" runs over ") + described(other.item);
        }
        // A text laid wholly over a button (a note in a card's corner) is
        // drawn there on purpose; one partly over it has run into it.
        for (const Shown& control : scene.controls) {
            if (control.layer == text.layer && !isAncestor(control.item, text.item) && overlaps(text.rect, control.rect)
                && !control.rect.contains(text.rect))
                problems << described(text.item) + QStringLiteral(" runs over the button ")
                        + control.item->property("accessibleName").toString();
        }
    }
    return problems;
}

} // namespace pellowmar::test
