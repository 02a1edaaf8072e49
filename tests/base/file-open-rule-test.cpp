// The reading rule of base/file.h, checked on every product source: files are
// opened through base/file's reader (without waiting, regular files only,
// within a limit) and pictures are decoded from memory, never handed to an
// opener as a path. The scan is proven on small snippets first, so that a
// clean tree means something; the few opens that are not of a user's or
// content file are listed with their reason.
#include "tests/base/file-open-scan.h"
#include "tests/base/source-rule.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

namespace pellowmar::test {
namespace {

// One case of the scan's proof: a named piece of source and the opens the scan must report in it,
// as 1-based line and opener name, listed in line order because the scan sorts what it finds by
// line.
struct Snippet {
    std::string name;
    std::string source;
    // The opens the scan must report, as line and opener.
    std::vector<std::pair<int, std::string>> flagged;
};
// GoogleTest finds this overload by argument-dependent lookup, so a failing parameter is shown by
// its name rather than by its bytes.
void PrintTo(const Snippet& snippet, std::ostream* out) { *out << snippet.name; }

// Each case sets text the scan must flag beside similar text it must pass: a path against a
// device, a construction against a declaration, a system open against a member or scoped function
// of the same name, and code against comments, strings and directives, which the scan reads as
// blanks.
std::vector<Snippet> snippets()
{
    // QImage copy(other) is flagged although it copies an image, because one argument reads as a
    // file name to a scan of text. QImage(width, height, format) passes because three arguments
    // are no file form. ::open with O_DIRECTORY passes because it opens a folder.
    return {
        {"image reader on a path",
            "QImageReader reader(QString::fromStdString(path.string()));\n"
            "QImage image = QImageReader(qtPath(folder / \"portrait.png\")).read();\n"
            "QImageReader byName(\":/brand/symbol.png\");\n",
            {{1, "QImageReader"}, {2, "QImageReader"}, {3, "QImageReader"}}},
        {"image reader on a device", "QBuffer buffer(&bytes);\nQImageReader reader(&buffer);\nQImageReader later;\n",
            {}},
        {"file objects made with a path",
            "QFile file(QString::fromStdString(name));\n"
            "auto shared = std::make_shared<QFile>(path);\n"
            "auto* raw = new QFile(path, this);\n"
            "QFile empty;\n",
            {{1, "QFile"}, {2, "QFile"}, {3, "QFile"}}},
        {"static file helpers",
            "QFile::remove(name);\nQFile::setPermissions(socket, QFileDevice::ReadOwner);\nQFile::copy(from, to);\n"
            "const QByteArray format = QImageReader::imageFormat(fileName);\n"
            "const QByteArray known = QImageReader::imageFormat(&buffer);\n",
            {{3, "QFile::copy"}, {4, "QImageReader::imageFormat"}}},
        {"pictures from a path or a literal",
            "QImage image(path);\nQPixmap pixmap(\":/icon.png\", \"PNG\");\nreturn QIcon(fileName);\n"
            "QImage copy(other);\n",
            {{1, "QImage"}, {2, "QPixmap"}, {3, "QIcon"}, {4, "QImage"}}},
        {"pictures made in memory",
            "QImage image(width, height, QImage::Format_ARGB32);\nQImage empty;\n"
            "return QIcon(QPixmap::fromImage(image));\nQImage cut = QImage();\n"
            "QImage blank(size, QImage::Format_RGB32);\nQPixmap tile(int(std::round(side)), int(std::round(side)));\n"
            "const QImage own(xcb_get_image_data(reply), width, height, width * 4, QImage::Format_RGB32);\n"
            "QPixmap loaded(QPixmap::fromData(bytes));\n",
            {}},
        {"declarations are not opens",
            "QImage sceneTile(const SceneAssets& assets, std::int64_t scene);\n"
            "QImage SceneAssets::thumbnail(const std::filesystem::path& picture)\n"
            "static FileInput open(const std::filesystem::path& path, FollowLinks follow);\n"
            "int open(int fd);\nQImage render(std::vector<int> sizes);\n",
            {}},
        {"file streams",
            "std::ifstream in(file, std::ios::binary);\nstd::fstream both(file);\n"
            "std::basic_ifstream<char> typed(file);\n",
            {{1, "ifstream"}, {2, "fstream"}, {3, "basic_ifstream"}}},
        {"system opens",
            "const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);\n"
            "std::FILE* file = std::fopen(name, \"r\");\n"
            "if (open(name, O_RDONLY) < 0)\n    fail();\n"
            "return creat(name, 0600);\n",
            {{1, "open"}, {2, "fopen"}, {3, "open"}, {5, "creat"}}},
        {"folders, members and other scopes",
            "const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);\n"
            "file.open(QIODevice::ReadOnly);\nsource_->open(QIODevice::ReadOnly);\n"
            "watch = X11RootWatch::open(display);\n"
            "FileInput input = FileInput::open(path, FollowLinks::no, limit);\n"
            "static const CursorDrawing drawings[] = {pointing(), open(), closed()};\n",
            {}},
        {"loads",
            "image.load(path);\nreader->setFileName(name);\n"
            "const bool done = flag.load(std::memory_order_acquire);\nconst int count = counter.load();\n"
            "const auto brand = BrandArtwork::load(resources);\n",
            {{1, "load"}, {2, "setFileName"}}},
        {"settings and locks",
            "auto settings = std::make_unique<QSettings>(file, QSettings::NativeFormat);\n"
            "auto lock = std::make_unique<QLockFile>(lockPath());\nQSettings defaults;\n",
            {{1, "QSettings"}, {2, "QLockFile"}}},
        {"comments, strings and directives",
            "// QImageReader reader(path);\n"
            "const char* text = \"QFile file(path)\";\n"
            "/* ::open(path, O_RDONLY) */\n"
            "#include <fstream>\n"
            "const auto raw = R\"x(std::ifstream in(path);)x\";\n",
            {}},
    };
}

// The suite is parametrized, so each snippet passes or fails as a test of its own.
class FileOpenScan : public testing::TestWithParam<Snippet> { };

TEST_P(FileOpenScan, ReportsExactlyTheOpensOfPaths)
{
    std::vector<std::pair<int, std::string>> found;
    // The FileOpen is reduced to its line and opener so that it compares with Snippet::flagged.
    for (const FileOpen& open : fileOpensOfPaths(GetParam().source))
        found.emplace_back(open.line, open.opener);
    // The pairs are compared in full, so a missed open, an extra one and a wrong line all fail;
    // the snippet's source is printed with the failure.
    EXPECT_EQ(found, GetParam().flagged) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Snippets, FileOpenScan, testing::ValuesIn(snippets()), NamedByContent());

// The opens that are not of a user's or content file, or that cannot go
// through the reader and are guarded otherwise, each of the one opener named.
constexpr AllowedUse allowedOpens[] = {
    {"base/file.cpp", "the reader and the writer themselves", "open"},
    {"base/start-phases.cpp", "/proc/self/stat, the kernel's account of this process", "fopen"},
    {"content-store/content-store-lock.cpp",
        "the store's lock, opened read and write, which Linux grants on a FIFO at once; only locked, never read",
        "open"},
    {"model/brand-artwork.cpp", "the app's own installed brand pictures", "QFile"},
    {"platform/portable-update-framework.cpp",
        "writes the update archive into the staging folder the update has just made afresh", "QFile"},
    {"platform/qsettings-defaults.cpp",
        "QSettings opens its file itself; it is handed only a file isAbsentOrRegularFile accepts", "QSettings"},
    {"app/single-instance.cpp",
        "QLockFile opens its file itself; it is handed only a file isAbsentOrRegularFile accepts", "QLockFile"},
    {"widget-host/widget-host-server.cpp",
        "QLockFile opens its file itself; it is handed only a file isAbsentOrRegularFile accepts", "QLockFile"},
};

// Scans every product source outside the tools; an open that allowedOpens does not list for its
// file and opener is reported with the message below, which names the way to read instead.
TEST(FileOpenRule, NoProductSourceOpensAPathBesideTheReader)
{
    const std::filesystem::path root = PELLOWMAR_SOURCE_DIR;
    const std::vector<std::filesystem::path> files = productSourcesOutsideTools(root);
    // These sources hold openers, and they must be among the files found, so a scan of the wrong
    // tree or of an empty list stops here rather than passing.
    ASSERT_TRUE(holdsSources(files, root,
        {"stage/sprite-hero-loader.cpp", "stage/scene-assets.cpp", "model/model-queries.cpp",
            "content-store/portrait-check.cpp", "widgets/gallery-provider.cpp", "widget-host/widget-collection.cpp"}));
    // Adapts the scan to the SourceUse form that usesIn takes, moving each opener's name out of
    // the scan's results.
    const auto opens = [](std::string_view source) {
        std::vector<SourceUse> found;
        for (FileOpen& open : fileOpensOfPaths(source))
            found.push_back({open.line, std::move(open.opener)});
        return found;
    };
    expectOnlyAllowedUses(usesIn(files, root, opens), allowedOpens,
        "opens a path; read the file through base/file (FileInput, readFile) and decode a picture from its bytes");
}

} // namespace
} // namespace pellowmar::test
