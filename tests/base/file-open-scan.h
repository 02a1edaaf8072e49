#pragma once
// Finds the places where source code opens a file by its path without
// base/file's reader. The platform's openers (QImageReader, QImage, QPixmap,
// QFile, the standard streams, fopen, open) open the blocking way and read
// whatever they find: a FIFO in a picture's place holds them for good. The
// product reads files through base/file (FileInput, readFile and their
// kin) and decodes pictures from memory (QImageReader on a device), so an
// opener handed a path is either a mistake or one of the few allowed ones.
//
// The scan reads text, not types. What it takes for an open of a path:
// - QImageReader made with arguments whose first is not the address of a
//   device ("&buffer");
// - QFile, QMovie, QSettings and QLockFile made with arguments;
// - QImage, QPixmap and QIcon made from one argument, or from one and a format
//   name, unless that argument is a picture made in memory (fromImage,
//   fromData); a copy made that way is taken for a path too;
// - a member call of load() or setFileName() with an argument (but an atomic
//   load with a memory order);
// - the static QFile::copy and QImageReader::imageFormat of a path;
// - any use of the file streams (ifstream, fstream and their templates);
// - a call of fopen, freopen, open, openat or creat, global or std::, with
//   arguments, unless it opens a folder (O_DIRECTORY, which no FIFO can
//   satisfy).
// Declarations (a parameter list) are not calls and are not reported.
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

struct FileOpen {
    // 1-based line of the opener's name.
    int line = 0;
    // The opener as the scan names it: "QImageReader", "QFile", "ifstream",
    // "open", "load", "QFile::copy", ...
    std::string opener;
};

// The opens of a path in `source`, in source order.
std::vector<FileOpen> fileOpensOfPaths(std::string_view source);

} // namespace pellowmar::test
