/*
 * Reads a picture's bytes through readFilePieces within a size limit, then decodes them from
 * memory, so the image reader never opens the path itself.
 */
#include "stage/content-picture.h"

#include "base/file.h"

#include <QBuffer>
#include <QImageReader>

namespace pellowmar {

std::optional<QByteArray> readPictureBytes(const std::filesystem::path& file, std::size_t maxBytes)
{
    QByteArray bytes;
    std::size_t size = 0;
    // Reserves once, while the buffer is empty, by the size readFilePieces reports through `size`.
    const auto append = [&bytes, &size](std::string_view piece) {
        if (bytes.isEmpty())
            bytes.reserve(qsizetype(size));
        bytes.append(piece.data(), qsizetype(piece.size()));
    };
    try {
        // A false return and a FileError both give no value.
        if (!readFilePieces(file, FollowLinks::yes, maxBytes, append, &size))
            return std::nullopt;
    } catch (const FileError&) {
        return std::nullopt;
    }
    return bytes;
}

QImage readPicture(const std::filesystem::path& file, std::size_t maxBytes)
{
    std::optional<QByteArray> bytes = readPictureBytes(file, maxBytes);
    if (!bytes)
        return {};
    QBuffer buffer(&*bytes);
    QImageReader reader(&buffer);
    return reader.read();
}

} // namespace pellowmar
