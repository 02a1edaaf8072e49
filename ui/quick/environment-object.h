#pragma once
// What the root view hands to every view of the window, as QML singletons (one
// per engine): the interface language and reduced motion (`Environment`), the
// interface font (`Fonts`) and the click sounds (`Clicks`). Views made outside
// the root view see the defaults: Simplified Chinese, full motion, silent
// clicks.
#include "model/app-enums.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pellowmar {

class PellowmarModelSurface;

class EnvironmentObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Environment)
    QML_SINGLETON
    // The interface language's code ("zh-Hans", "en", ...).
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    using QObject::QObject;

    QString language() const { return language_; }
    void setLanguage(const QString& language);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

signals:
    void languageChanged();
    void reduceMotionChanged();

private:
    QString language_ = QStringLiteral("zh-Hans");
    bool reduceMotion_ = false;
};

class FontsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Fonts)
    QML_SINGLETON

public:
    using QObject::QObject;

    // The interface font of `language` at `pixelSize` points; `weight` is one
    // of "ultraLight", "thin", "light", "regular", "medium", "semibold",
    // "bold", "heavy", "black" (anything else counts as regular).
    Q_INVOKABLE QFont font(double pixelSize, const QString& weight, const QString& language) const;
    // Puts `spacing` points between the lines of every paragraph of a
    // selectable text (TextEdit has no line height of its own).
    Q_INVOKABLE void setLineSpacing(QQuickTextDocument* document, double spacing) const;
    // Chinese and Japanese texts wrap between words: for a text wrapped
    // (`wrapMode`, a Text.WrapMode) at `width` in `font`, the width each line
    // must be laid out at so that no line ends inside a word (the full
    // `width` for the lines that need no change); empty when none needs one,
    // as in every other language.
    Q_INVOKABLE QVariantList wordLineWidths(const QString& text, const QFont& font, double width, int wrapMode,
        const QString& language) const;
    // The same for a selectable text, whose lines cannot be laid out one by
    // one: an invisible word joiner (U+2060) between the characters of every
    // Chinese or Japanese word keeps the layout from breaking inside it. The
    // joiners are the layout's alone: from then on a copy of the text leaves
    // them behind (ui/quick/copied-text.h).
    Q_INVOKABLE void keepWordsTogether(QQuickTextDocument* document, const QString& language) const;
    // `text` without those joiners: what a selectable text says.
    Q_INVOKABLE QString withoutWordJoiners(const QString& text) const;
};

// The click tones by name: "tap", "select", "toggle", "confirm"; none for any
// other text (a silent control).
std::optional<ClickTone> clickToneNamed(const QString& name);

class ClicksObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Clicks)
    QML_SINGLETON
    // The model whose click feedback plays the tones; held weakly, so a click
    // after the model has gone plays nothing.
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)

public:
    using QObject::QObject;

    QObject* model() const;
    void setModel(QObject* model);

    // Plays the named tone; silent without a model or for an unknown name.
    Q_INVOKABLE void play(const QString& tone);

signals:
    void modelChanged();

private:
    QPointer<PellowmarModelSurface> model_;
};

} // namespace pellowmar
