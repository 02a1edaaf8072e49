// Feeds arbitrary bytes, up to two megabytes, to every reading of a JPEG: a
// scene's background from its file (the install check's header read first),
// and a portrait of the web site from its downloaded bytes. The inputs are
// long enough for costs that grow with the number of segments, scans or
// restart markers to show: the fuzzer's limits on time and memory stand for
// what a file of that length may cost, so a decoder handed something whose
// work grows faster than its bytes fails the run. Whatever the bytes, a
// picture is decoded only when its header is within its kind's budget, to
// no more than asked, and its decoder is handed no more than the file.
#include "content/content-picture.h"
#include "content/picture-header.h"
#include "tests/support/temp-dir.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pellowmar;
    static const test::TempDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::string_view view(bytes.constData(), size);

    std::string handed;
    PictureHeaderReader walk(handed);
    walk.read(view);
    if (handed.size() > size)
        __builtin_trap();

    const std::filesystem::path file = folder / "picture";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.constData(), std::streamsize(size));
    const std::optional<PictureHeader> sceneHeader = budgetedPictureFileHeader(file, ContentPictureKind::scenePicture);
    const QImage background = readPictureThumbnail(file, ContentPictureKind::scenePicture, 768);
    if (!sceneHeader && !background.isNull())
        __builtin_trap();
    if (!background.isNull() && std::max(background.width(), background.height()) > 768)
        __builtin_trap();

    const QSize card(472, 176);
    const std::optional<PictureHeader> siteHeader = budgetedPictureHeader(view, ContentPictureKind::sitePortrait);
    const QImage portrait = decodePictureToFit(bytes, ContentPictureKind::sitePortrait, card);
    if (!siteHeader && !portrait.isNull())
        __builtin_trap();
    if (!portrait.isNull() && (portrait.width() > card.width() || portrait.height() > card.height()))
        __builtin_trap();
    return 0;
}
