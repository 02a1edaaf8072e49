/*
 * Writes a feed item's claims as the exact text its release signature covers and checks the item's
 * Ed25519 signature over that text with the given key. An item whose claims cannot be written as
 * single lines has no text and so never verifies.
 */
#include "platform/portable-update-signature.h"

#include "platform/ed25519-signature.h"

#include <algorithm>

namespace pellowmar {
namespace {

bool isPlainLine(std::string_view text)
{
    // Bytes below 0x20, which include line feed and carriage return, and DEL are refused, so no
    // claim can add or split a line; the unsigned cast keeps bytes from 0x80 up, as in UTF-8, from
    // reading as negative and being refused.
    return std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

} // namespace

std::optional<std::string> releaseMessage(const UpdateFeedItem& item)
{
    const std::string_view claims[] {item.item.displayVersion, item.item.buildString, item.item.channel, item.platform,
        item.sha256};
    if (!std::all_of(std::begin(claims), std::end(claims), isPlainLine))
        return std::nullopt;
    // The size is written with to_string, digits only, so it needs no check.
    return "pellowmar-update-1\nversion=" + item.item.displayVersion + "\nbuild=" + item.item.buildString
        + "\nchannel=" + item.item.channel + "\nplatform=" + item.platform + "\nsize=" + std::to_string(item.size)
        + "\nsha256=" + item.sha256 + "\n";
}

bool hasValidReleaseSignature(const UpdateFeedItem& item, std::string_view publicKeyBase64)
{
    const auto message = releaseMessage(item);
    // Without a message the signature is never checked and the result is false.
    return message && verifyEd25519(publicKeyBase64, *message, item.releaseSignature);
}

} // namespace pellowmar
