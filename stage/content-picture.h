#pragma once
// The pictures of a content version (performer portraits, sprite sheets and
// their patch and prop pictures, scene pictures) are read as every content
// file is: through base/file's reader, without waiting on the open, only when
// regular and within the limit of their kind, and then decoded from memory.
// The platform's image reader, handed a path, opens it the blocking way: a
// FIFO in a picture's place would hold it, and whoever waits on it, for good.
#include "content/content-file-limits.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <filesystem>
#include <optional>

namespace pellowmar {

// The bytes of the picture at `file`, or no value when it cannot be read:
// missing, not a regular file, larger than `maxBytes`, or a failed read. Such
// a picture is a damaged one, like a picture that does not decode.
std::optional<QByteArray> readPictureBytes(const std::filesystem::path& file, std::size_t maxBytes = maxPictureBytes);

// The first image of the picture at `file`, or a null image when it cannot be
// read or decoded.
QImage readPicture(const std::filesystem::path& file, std::size_t maxBytes = maxPictureBytes);

} // namespace pellowmar
