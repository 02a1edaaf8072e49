#pragma once
// Widget files whose next save fails, one way each, for the tests of what the
// host does and says then.
#include "base/file.h"
#include "tests/support/failing-file-writer.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/widget-file-text.h"
#include "widget-host/widget-collection.h"

#include <QPoint>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pellowmar::test {

struct UnsaveableWidgetFile {
    const char* name;
    WidgetSaveFailure failure;
    // What the control's answer names as the reason: the system's words for a
    // refused write.
    const char* reason;
    // Writes the widget file the host starts with into `dir` and answers where
    // it is. Widget 1 is a small numbered widget at `firstAt`.
    std::function<std::filesystem::path(const TempDir& dir)> write;
    QPoint firstAt;
    // Makes every later save of `file` fail; answers the writer to save
    // through, when the case needs its own.
    std::function<std::shared_ptr<const FileWriter>(const std::filesystem::path& file)> breakSaves;
};

inline void PrintTo(const UnsaveableWidgetFile& file, std::ostream* out)
{
    *out << file.name;
}

// Two widgets at 100,120 and 300,120 in `folder`/widgets.json.
inline std::filesystem::path twoWidgetsIn(const TempDir& dir, const std::filesystem::path& folder)
{
    return dir.write(folder / "widgets.json", R"({"widgets":[
        {"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":100,"y":120},
        {"id":2,"kind":"PellowmarGallery","family":"small","x":300,"y":120}]})");
}

inline const std::vector<UnsaveableWidgetFile>& unsaveableWidgetFiles()
{
    static const std::vector<UnsaveableWidgetFile> files {
        // A script's file at the size limit, nearly all of it widgets beyond
        // those the host shows: any change that makes it larger.
        {"file too large", WidgetSaveFailure::tooLarge, "bytes the host reads",
            [](const TempDir& dir) { return dir.write("widgets.json", compactWidgetFileOfSize(WidgetCollection::maxFileBytes)); },
            QPoint(0, 0), [](const std::filesystem::path&) { return nullptr; }},
        {"a folder where the file was", WidgetSaveFailure::notWritten, "Is a directory",
            [](const TempDir& dir) { return twoWidgetsIn(dir, "config"); }, QPoint(100, 120),
            [](const std::filesystem::path& file) -> std::shared_ptr<const FileWriter> {
                std::filesystem::remove(file);
                std::filesystem::create_directories(file);
                return nullptr;
            }},
        {"a file where the folder was", WidgetSaveFailure::notWritten, "create the folder",
            [](const TempDir& dir) { return twoWidgetsIn(dir, "config"); }, QPoint(100, 120),
            [](const std::filesystem::path& file) -> std::shared_ptr<const FileWriter> {
                std::filesystem::remove_all(file.parent_path());
                writeFileAtomically(file.parent_path(), "not a folder");
                return nullptr;
            }},
        {"disk full", WidgetSaveFailure::notWritten, "No space left on device",
            [](const TempDir& dir) { return twoWidgetsIn(dir, "config"); }, QPoint(100, 120),
            [](const std::filesystem::path&) { return std::make_shared<FailingFileWriter>(0); }},
    };
    return files;
}

} // namespace pellowmar::test
