#include "ui/quick/environment-object.h"

#include "ui/quick/copied-text.h"

#include "model/model-surface.h"
#include "platform/interface-qfont.h"
#include "text/interface-font.h"
#include "text/word-breaks.h"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pellowmar {

void EnvironmentObject::setLanguage(const QString& language)
{
    if (language == language_)
        return;
    language_ = language;
    emit languageChanged();
}

void EnvironmentObject::setReduceMotion(bool on)
{
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

namespace {

FontWeight weightNamed(const QString& name)
{
    static const std::pair<const char*, FontWeight> names[] = {{"ultraLight", FontWeight::ultraLight},
        {"thin", FontWeight::thin}, {"light", FontWeight::light}, {"regular", FontWeight::regular},
        {"medium", FontWeight::medium}, {"semibold", FontWeight::semibold}, {"bold", FontWeight::bold},
        {"heavy", FontWeight::heavy}, {"black", FontWeight::black}};
    for (const auto& [text, weight] : names) {
        if (name == QLatin1String(text))
            return weight;
    }
    return FontWeight::regular;
}

} // namespace

QFont FontsObject::font(double pixelSize, const QString& weight, const QString& language) const
{
    const UILanguage uiLanguage = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::zh);
    QFont font = interfaceQFont(interfaceFont(uiLanguage, pixelSize, weightNamed(weight)));
    // Design points are device-independent pixels here; QML sizes text in pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return font;
}

void FontsObject::setLineSpacing(QQuickTextDocument* document, double spacing) const
{
    if (!document || !document->textDocument())
        return;
    // Changing the formats tells the text item its text changed, which asks
    // for the spacing again: only a document without it is changed.
    bool spaced = true;
    for (QTextBlock block = document->textDocument()->begin(); block.isValid() && spaced; block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        spaced = format.lineHeightType() == QTextBlockFormat::LineDistanceHeight && format.lineHeight() == spacing;
    }
    if (spaced)
        return;
    QTextCursor all(document->textDocument());
    all.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
    all.mergeBlockFormat(format);
}

void FontsObject::keepWordsTogether(QQuickTextDocument* document, const QString& language) const
{
    const UILanguage shown = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::zh);
    if (!document || !document->textDocument() || !keepsWordsTogether(shown))
        return;
    QTextDocument& text = *document->textDocument();
    const QString plain = text.toPlainText();
    const std::vector<std::size_t> joins = wordJoinerPlaces(
        std::u16string_view(reinterpret_cast<const char16_t*>(plain.utf16()), std::size_t(plain.size())), shown);
    // Every change tells the item its text changed, which asks again: a text
    // joined already is left alone, and the joiners go in as one change. From
    // the end, so that the offsets before each insertion stay true.
    if (joins.empty())
        return;
    keepWordJoinersOutOfCopies();
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    for (auto at = joins.rbegin(); at != joins.rend(); ++at) {
        cursor.setPosition(int(*at));
        cursor.insertText(QString(QChar(wordJoiner)));
    }
    cursor.endEditBlock();
}

QString FontsObject::withoutWordJoiners(const QString& text) const
{
    return pellowmar::withoutWordJoiners(text);
}

QVariantList FontsObject::wordLineWidths(const QString& text, const QFont& font, double width, int wrapMode,
    const QString& language) const
{
    const UILanguage shown = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::zh);
    if (!keepsWordsTogether(shown) || width <= 0 || text.isEmpty() || wrapMode == QTextOption::NoWrap)
        return {};
    const std::vector<bool> allowed = lineEndsKeepingWords(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())), shown);
    // Where the layout itself may end a line (never before "。", say).
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    const auto mayEnd = [&](int at) {
        breaks.setPosition(at);
        return allowed[std::size_t(at)] && breaks.isAtBoundary();
    };

    // The layout of the text as the Text item makes it, line by line; a line
    // that would end inside a word ends at the last word boundary before.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapMode(wrapMode));
    // As the Text item lays out its text when it draws it itself.
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    QVariantList widths;
    bool shortened = false;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        const int end = start + line.textLength();
        double lineWidth = width;
        if (end < text.size() && !allowed[std::size_t(end)]) {
            for (int at = end - 1; at > start; --at) {
                if (!mayEnd(at))
                    continue;
                line.setNumColumns(at - start);
                // The narrowest width at which the layout itself ends the
                // line there, as the Text item lays it out again: the words'
                // width, a little room for rounding, and more where the last
                // glyph reaches past its advance ("pellowmar", whose "r"
                // the layout measures with its overhang).
                lineWidth = std::min(width, line.naturalTextWidth() + 0.5);
                line.setLineWidth(lineWidth);
                while (line.textStart() + line.textLength() < at && lineWidth < width) {
                    lineWidth = std::min(width, lineWidth + 0.5);
                    line.setLineWidth(lineWidth);
                }
                shortened = true;
                break;
            }
        }
        widths.append(lineWidth);
    }
    layout.endLayout();
    return shortened ? widths : QVariantList {};
}

std::optional<ClickTone> clickToneNamed(const QString& name)
{
    if (name == QLatin1String("tap"))
        return ClickTone::Tap;
    if (name == QLatin1String("select"))
        return ClickTone::Select;
    if (name == QLatin1String("toggle"))
        return ClickTone::Toggle;
    if (name == QLatin1String("confirm"))
        return ClickTone::Confirm;
    return std::nullopt;
}

QObject* ClicksObject::model() const
{
    return model_.data();
}

void ClicksObject::setModel(QObject* model)
{
    auto* surface = qobject_cast<PellowmarModelSurface*>(model);
    if (surface == model_)
        return;
    model_ = surface;
    emit modelChanged();
}

void ClicksObject::play(const QString& tone)
{
    const std::optional<ClickTone> named = clickToneNamed(tone);
    if (named && model_)
        model_->playClick(*named);
}

} // namespace pellowmar
