// Feeds arbitrary bytes to the one reader of content pictures, as every kind
// of picture, whole and as a thumbnail. Whatever the bytes, a picture is
// decoded only when its header is within its kind's budget, and then to
// exactly the size it declares (a thumbnail to no more than asked). The
// fuzzer's limits on time and memory stand for the rest: a decoder that took
// more than a picture within its budget can take fails the run.
#include "content/content-picture.h"

#include <QByteArray>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pellowmar;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string_view view(bytes.constData(), size);
    constexpr int thumbnailSide = 64;
    for (const ContentPictureKind kind :
        {ContentPictureKind::scenePicture, ContentPictureKind::portrait, ContentPictureKind::spritePart,
            ContentPictureKind::spriteSheet, ContentPictureKind::unpackedSpriteSheet}) {
        const std::optional<PictureHeader> header = budgetedPictureHeader(view, kind);
        const QImage whole = decodePicture(bytes, kind);
        const QImage thumbnail = decodePicture(bytes, kind, thumbnailSide);
        if (!header) {
            if (!whole.isNull() || !thumbnail.isNull())
                __builtin_trap();
            continue;
        }
        if (header->width < 1 || header->height < 1 || header->pixels() > picturePixelBudget(kind))
            __builtin_trap();
        if (!whole.isNull() && (whole.width() != header->width || whole.height() != header->height))
            __builtin_trap();
        if (!thumbnail.isNull() && std::max(thumbnail.width(), thumbnail.height()) > thumbnailSide)
            __builtin_trap();
    }
    return 0;
}
