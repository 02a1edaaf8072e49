/*
 * Finds the byte ranges of the elements of one array member in a JSON object's text, using a
 * cursor that skips strings, nested brackets and bare values. A first pass walks the top-level
 * object from its opening brace to the end of the text and keeps the span of the last member with
 * the wanted name. A second cursor, bounded to that span, then splits the array at its top-level
 * commas.
 */
#include "widget-host/json-member-elements.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace pellowmar {
namespace {

// Steps over JSON text by its structure alone: strings, brackets and the
// commas between values. The text's grammar is QJsonDocument's to check; this
// only has to stay within the text whatever it holds.
class Cursor {
public:
    explicit Cursor(QByteArrayView text, qsizetype at = 0)
        : text_(text)
        , at_(at)
    {
    }

    qsizetype at() const { return at_; }
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool take(char expected)
    {
        if (peek() != expected)
            return false;
        ++at_;
        return true;
    }
    void skipByteOrderMark()
    {
        // The UTF-8 byte-order mark is stepped over only at the very start of the text.
        if (text_.startsWith(QByteArrayView("\xEF\xBB\xBF")))
            at_ = 3;
    }
    void skipSpace()
    {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')
            ++at_;
    }
    // From its opening quote to past its closing one.
    bool skipString()
    {
        if (!take('"'))
            return false;
        while (at_ < text_.size() && text_[at_] != '"')
            at_ += text_[at_] == '\\' ? 2 : 1;
        return take('"');
    }
    bool skipValue()
    {
        const char first = peek();
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[') {
            // Both kinds of bracket count toward the same depth, and strings are skipped whole so
            // that brackets inside them do not count. For {"a":[1]} the depth goes 1, 2, 1, 0, and
            // the cursor stops just past the last brace.
            int depth = 0;
            do {
                if (at_ >= text_.size())
                    return false;
                const char c = text_[at_];
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']')
                    --depth;
                ++at_;
            } while (depth > 0);
            return true;
        }
        // A number, true, false or null: up to what ends a value.
        const qsizetype start = at_;
        // The run stops at a delimiter or a space; an empty run, such as at a stray colon, is no
        // value.
        while (at_ < text_.size() && !QByteArrayView(",]} \t\n\r").contains(text_[at_]))
            ++at_;
        return at_ > start;
    }
    QByteArrayView slice(qsizetype begin, qsizetype end) const { return text_.sliced(begin, end - begin); }

private:
    QByteArrayView text_;
    qsizetype at_ = 0;
};

// A member name as QJsonDocument reads it: escapes are rare in names, so only
// those with one go through the parser.
QString memberName(QByteArrayView quoted)
{
    // Strips the quotes; a name without a backslash is just its UTF-8 bytes.
    const QByteArrayView inner = quoted.sliced(1, quoted.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    // Wrapping the quoted name in an array lets the parser decode its escapes.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + quoted.toByteArray() + "]");
    return wrapped.array().at(0).toString();
}

} // namespace

std::optional<std::vector<JsonSpan>> memberArrayElements(QByteArrayView json, QStringView name)
{
    Cursor cursor(json);
    cursor.skipByteOrderMark();
    cursor.skipSpace();
    if (!cursor.take('{'))
        return std::nullopt;
    std::optional<JsonSpan> array;
    cursor.skipSpace();
    if (!cursor.take('}')) {
        do {
            cursor.skipSpace();
            const qsizetype nameBegin = cursor.at();
            if (!cursor.skipString())
                return std::nullopt;
            const qsizetype nameEnd = cursor.at();
            cursor.skipSpace();
            if (!cursor.take(':'))
                return std::nullopt;
            cursor.skipSpace();
            const qsizetype valueBegin = cursor.at();
            if (!cursor.skipValue())
                return std::nullopt;
            // Every member's value is skipped whether it is wanted or not, so the whole object is
            // walked, and the span is replaced at each match.
            if (memberName(cursor.slice(nameBegin, nameEnd)) == name)
                array = JsonSpan {valueBegin, cursor.at()};
            cursor.skipSpace();
        } while (cursor.take(','));
        if (!cursor.take('}'))
            return std::nullopt;
    }
    cursor.skipSpace();
    // Anything other than space after the closing brace means the text is not a single object.
    if (!array || cursor.at() != json.size())
        return std::nullopt;

    // Bounded at the array's end so the element walk cannot run past it, while offsets stay those
    // of the whole text.
    Cursor elements(json.first(array->end), array->begin);
    if (!elements.take('['))
        return std::nullopt;
    std::vector<JsonSpan> spans;
    elements.skipSpace();
    if (elements.take(']'))
        return spans;
    do {
        elements.skipSpace();
        const qsizetype begin = elements.at();
        if (!elements.skipValue())
            return std::nullopt;
        spans.push_back({begin, elements.at()});
        elements.skipSpace();
    } while (elements.take(','));
    // Elements without a comma between them, as in [1 2], fail here.
    if (!elements.take(']'))
        return std::nullopt;
    return spans;
}

} // namespace pellowmar
