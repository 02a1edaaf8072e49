#pragma once
// The one reader of the pictures of a content version (scene pictures,
// performer portraits, sprite sheets and their patch and prop pictures), for
// the app, the widgets and the install check alike.
//
// A picture is read as every content file is: through base/file's reader,
// without waiting on the open, only when regular and within the file limit
// of its kind. The platform's image reader, handed a path, opens it the
// blocking way: a FIFO in a picture's place would hold it, and whoever waits
// on it, for good. Then the size its header declares is judged by its kind's
// budget (content/picture-budget.h) before the platform's decoder sees a
// byte, and the decoder is the one of the format the header names, never one
// picked by the file's name or guessed by the platform: a small file can
// declare a picture whose decoding takes gigabytes and minutes, and a scaled
// read passes the platform's own allocation limit by. A picture that cannot
// be read, is beyond its budget or does not decode is a damaged picture: no
// image.
//
// A picture is decoded at the size it is used, and what a decode holds is
// bounded by that size, not by the file's: a PNG streams through our own
// reader from the file, its rows reduced to 8-bit pixels and to the wanted
// size as they arrive (content/png-picture.h states the bound);
// a JPEG decodes scaled by the platform's decoder, reading the file (or the
// bytes) a buffer at a time, handed only the segments whose number costs it
// no more than their bytes (content/picture-header.h). So a
// thumbnail of a 16-bit picture at its budget costs the thumbnail and a few
// rows, and a whole picture 4 bytes a pixel at most, whatever its depth; a
// JPEG that keeps the coefficients of the whole picture takes turns for them
// with the other such decodes of the process (content/decode-memory-gate.h).
// Decoding a PNG stops between rows once the work it runs in is cancelled
// (CancelledError); a JPEG waiting for its turn stops the same way.
#include "content/picture-budget.h"

#include <QByteArray>
#include <QImage>

#include <filesystem>
#include <optional>

namespace pellowmar {

// The first image of the picture at `file`, at its full size; a null image
// for a damaged picture. For a picture drawn at its own size (a sprite
// part); one shown smaller is read as a thumbnail.
QImage readPicture(const std::filesystem::path& file, ContentPictureKind kind);

// The picture at `file` scaled down, keeping its proportions, so that its
// longer side is at most `longerSide` pixels (a smaller picture keeps its
// size); a null image for a damaged picture. The full picture is never
// built, and the picture is judged by its full declared size.
QImage readPictureThumbnail(const std::filesystem::path& file, ContentPictureKind kind, int longerSide);

// Whether the picture at `file` decodes, judged as every reading judges it,
// without making any picture of it: a PNG is read through to its end (every
// chunk and its CRC, the image data inflated and unfiltered to the last row),
// a JPEG decoded at its smallest scaled size. A picture that decodes is one a
// thumbnail is made of, memory allowing. Throws CancelledError as above.
bool pictureDecodes(const std::filesystem::path& file, ContentPictureKind kind);

// What the header of the picture at `file` declares, and the pixel format
// the platform would decode it to, without decoding it; no value for a
// picture that cannot be read, has no header the platform's decoder reads or
// is beyond its budget. A PNG is read only up to its image data, a piece at
// a time, as the platform's decoder reads it for its header (an ancillary
// chunk whose CRC fails passed over), and its format worked out from those
// chunks (content/png-platform-format.h): a sheet of millions of chunks costs
// their bytes, streamed, and holds none of them. A JPEG is read whole, for
// its scans, and its format is the platform decoder's answer.
struct PictureInfo {
    PictureHeader header;
    QImage::Format format = QImage::Format_Invalid;
};
std::optional<PictureInfo> readPictureInfo(const std::filesystem::path& file, ContentPictureKind kind);

// The same from bytes already read: the whole picture when `longerSide` is
// 0, else a thumbnail as above.
QImage decodePicture(const QByteArray& bytes, ContentPictureKind kind, int longerSide = 0);

// The picture in `bytes` scaled down, keeping its proportions, to fit within
// `box` (a picture that fits keeps its size; an empty box takes it whole), as
// a view decodes it at the size it shows it; as decodePicture otherwise.
QImage decodePictureToFit(const QByteArray& bytes, ContentPictureKind kind, QSize box);

} // namespace pellowmar
