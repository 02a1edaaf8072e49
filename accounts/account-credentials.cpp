/*
 * Turns the session token and the revocation list into byte items of the abstract store and back.
 * On the way back, it checks that a token is UTF-8 and that a list parses as JSON.
 */
#include "accounts/account-credentials.h"

#include "base/json.h"

#include <QStringDecoder>

namespace pellowmar {

namespace {

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

void AccountCredentials::setSession(const std::optional<std::string>& token, const CancellationToken& stop)
{
    set(token ? std::optional<Bytes>(bytesOf(*token)) : std::nullopt, std::string(sessionKey), stop);
}

void AccountCredentials::setRevocations(const std::vector<std::string>& tokens, const CancellationToken& stop)
{
    // Deleting rather than storing "[]" makes an empty list and a missing item the same, and
    // `revocationsFromBytes` reads a missing item as an empty list.
    if (tokens.empty()) {
        set(std::nullopt, std::string(revocationsKey), stop);
        return;
    }
    set(bytesOf(dumpJson(toJson(tokens))), std::string(revocationsKey), stop);
}

std::optional<std::string> sessionTokenFromBytes(const std::optional<Bytes>& bytes)
{
    if (!bytes)
        return std::nullopt;
    const QByteArrayView view(reinterpret_cast<const char*>(bytes->data()), static_cast<qsizetype>(bytes->size()));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding is what finds malformed sequences; the text itself is not needed.
    static_cast<void>(QString(decoder.decode(view)));
    if (decoder.hasError())
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::optional<std::vector<std::string>> revocationsFromBytes(const std::optional<Bytes>& bytes)
{
    if (!bytes)
        return std::vector<std::string> {};
    try {
        return fromJson<std::vector<std::string>>(parseJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())));
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

} // namespace pellowmar
