/*
 * Tests the migration file operations: the symbolic-link checks, ensureDirectory and
 * mergeDirectory. Each test runs against a MigrationFixture, which has a scratch store folder
 * (root) and a legacy folder beside it. errorOf collects failures as the errno carried by
 * FileError, so expectations compare numbers: EPERM for links or paths outside the store, EEXIST
 * for conflicts. Refusing tests take treeOf snapshots of both trees before and after, which proves
 * a refused call changed nothing. FIFO cases use FifoTrap to check that no FIFO was held open for
 * reading.
 */
#include "base/file.h"
#include "store/migration-file-operations.h"
#include "tests/store/migration-fixture.h"
#include "tests/support/fifo-trap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::MigrationFixture;
using test::treeOf;

// Returns the errno of a thrown FileError, or 0 when the operation returns normally; any other
// exception type passes through and fails the test.
int errorOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const FileError& error) {
        return error.errorNumber();
    }
    return 0;
}

class MigrationFileOperationsTest : public MigrationFixture { };

TEST_F(MigrationFileOperationsTest, SymbolicLinksAnywhereAreRefused)
{
    // writeLegacy returns the written file's path; three parent_path calls climb from file.txt
    // past b and a to the tree folder.
    const fs::path tree = writeLegacy("tree/a/b/file.txt", "x").parent_path().parent_path().parent_path();
    EXPECT_EQ(errorOf([&] { rejectSymbolicLinks(tree); }), 0);
    // A path that does not exist is not an error, since nothing there can be a link.
    EXPECT_EQ(errorOf([&] { rejectSymbolicLinks(legacy / "missing"); }), 0);

    // A dangling link counts as a link; the link itself is read, not its target.
    fs::create_symlink("nowhere", tree / "a" / "b" / "deep-link");
    // The recursive check finds the link two levels down.
    EXPECT_EQ(errorOf([&] { rejectSymbolicLinks(tree); }), EPERM);
    // The single-path check looks only at tree itself, a real folder, so it passes.
    EXPECT_EQ(errorOf([&] { rejectSymbolicLink(tree); }), 0);

    fs::create_directory_symlink(tree, legacy / "tree-link");
    // The link is refused even though its target is an ordinary folder, because the link entry
    // itself is examined.
    EXPECT_EQ(errorOf([&] { rejectSymbolicLink(legacy / "tree-link"); }), EPERM);
}

TEST_F(MigrationFileOperationsTest, EnsureDirectoryStaysInsideTheStore)
{
    // Missing intermediate folders are created, as long as they lie under root.
    ensureDirectory(store, root / "a" / "b");
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));

    fs::create_directory_symlink(temp / "legacy", root / "linked");
    // Refused: root itself, a folder outside it, a path through a link leading outside, a path
    // whose ".." leaves root, and a sibling whose name merely starts with root's string, so
    // containment is not a plain string-prefix test.
    const std::vector<fs::path> refused { root, temp / "elsewhere", root / "linked" / "inner",
        root / ".." / "escaped", fs::path(root.string() + "-sibling") / "x" };
    for (const fs::path& folder : refused) {
        SCOPED_TRACE(folder.string());
        EXPECT_EQ(errorOf([&] { ensureDirectory(store, folder); }), EPERM);
    }
    // The refusal comes before any folder is made, so none of the outside targets exist
    // afterwards.
    EXPECT_FALSE(fs::exists(temp / "elsewhere"));
    // The link's target gained no inner folder, so the link was not followed.
    EXPECT_FALSE(fs::exists(temp / "legacy" / "inner"));
    EXPECT_FALSE(fs::exists(temp / "escaped"));
}

TEST_F(MigrationFileOperationsTest, MergeMovesMissingEntriesAndDropsIdenticalOnes)
{
    writeLegacy("source/new.txt", "new");
    writeLegacy("source/same.txt", "same");
    writeLegacy("source/sub/deep.txt", "deep");
    writeStore("target/same.txt", "same");
    writeStore("target/kept.txt", "kept");
    writeStore("target/sub/other.txt", "other");

    // new.txt moves, same.txt is dropped because the target already holds equal bytes, sub is
    // merged recursively, and kept.txt and other.txt stay; the emptied source folder is removed.
    mergeDirectory(legacy / "source", root / "target");

    EXPECT_FALSE(fs::exists(legacy / "source"));
    EXPECT_EQ(treeOf(root / "target"),
        (std::map<std::string, std::string> { { "kept.txt", "kept" }, { "new.txt", "new" },
            { "same.txt", "same" }, { "sub", "<folder>" }, { "sub/deep.txt", "deep" },
            { "sub/other.txt", "other" } }));

    // A missing source is nothing to do; a missing target takes the source whole.
    mergeDirectory(legacy / "source", root / "target");
    writeLegacy("single.txt", "one");
    // The target's parent deeper does not exist yet; the merge creates it and moves the file
    // whole.
    mergeDirectory(legacy / "single.txt", root / "deeper" / "single.txt");
    EXPECT_EQ(test::readBytes(root / "deeper" / "single.txt"), "one");
    EXPECT_FALSE(fs::exists(legacy / "single.txt"));
}

TEST_F(MigrationFileOperationsTest, MergeNeverOverwritesADifferingFile)
{
    writeLegacy("source/a.txt", "moved first");
    writeLegacy("source/b.txt", "mine");
    writeLegacy("source/c.txt", "left behind");
    writeStore("target/b.txt", "theirs");
    // The listing order decides what moved before the conflict; whatever it
    // was, the target's own file is untouched and the conflicting one stays.
    try {
        // b.txt differs on both sides, so this call must throw before the FAIL line runs.
        mergeDirectory(legacy / "source", root / "target");
        FAIL() << "merged over a differing file";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EEXIST);
        // The error names the target's conflicting file, not the source's.
        EXPECT_EQ(error.path(), root / "target" / "b.txt");
    }
    EXPECT_EQ(test::readBytes(root / "target" / "b.txt"), "theirs");
    EXPECT_EQ(test::readBytes(legacy / "source" / "b.txt"), "mine");
    // Each of a.txt and c.txt is in exactly one place: moved, or left in the source, never both
    // and never lost.
    for (const char* name : { "a.txt", "c.txt" })
        EXPECT_NE(fs::exists(legacy / "source" / name), fs::exists(root / "target" / name)) << name;
}

TEST_F(MigrationFileOperationsTest, MergeOfAFileAndAFolderChangesNothing)
{
    struct Case {
        const char* name;
        bool sourceIsFolder;
    };
    // Both directions of a kind mismatch are covered: a file meeting a folder and a folder meeting
    // a file.
    for (const Case& c : { Case { "file-onto-folder", false }, Case { "folder-onto-file", true } }) {
        SCOPED_TRACE(c.name);
        const fs::path source = legacy / c.name;
        const fs::path target = root / c.name;
        if (c.sourceIsFolder) {
            writeLegacy(std::string(c.name) + "/inner.txt", "x");
            writeStore(c.name, "file");
        } else {
            writeLegacy(c.name, "file");
            writeStore(std::string(c.name) + "/inner.txt", "x");
        }
        const auto before = std::make_pair(treeOf(legacy), treeOf(root));
        // A kind mismatch is a conflict (EEXIST), and the snapshot check below shows that nothing
        // moved.
        EXPECT_EQ(errorOf([&] { mergeDirectory(source, target); }), EEXIST);
        EXPECT_EQ(std::make_pair(treeOf(legacy), treeOf(root)), before);
    }
}

// A FIFO on either side is not compared (a read of it never ends): the merge
// refuses it as a differing file, at once, and both stay.
TEST_F(MigrationFileOperationsTest, MergeOfAFifoRefusesWithoutWaiting)
{
    writeLegacy("fifo-target.txt", "mine");
    const test::FifoTrap target(root / "fifo-target.txt");
    // The target slot holds a FIFO, so the merge refuses at once rather than opening it to compare
    // bytes.
    EXPECT_EQ(errorOf([&] { mergeDirectory(legacy / "fifo-target.txt", target.path()); }), EEXIST);
    writeStore("fifo-source.txt", "theirs");
    const test::FifoTrap source(legacy / "fifo-source.txt");
    EXPECT_EQ(errorOf([&] { mergeDirectory(source.path(), root / "fifo-source.txt"); }), EEXIST);
    // Neither FIFO was held open by a reader, so neither was opened for reading.
    EXPECT_FALSE(target.heldAReader());
    EXPECT_FALSE(source.heldAReader());
    EXPECT_EQ(test::readBytes(legacy / "fifo-target.txt"), "mine");
    EXPECT_EQ(test::readBytes(root / "fifo-source.txt"), "theirs");
}

TEST_F(MigrationFileOperationsTest, MergeRefusesLinksInSourceOrTarget)
{
    writeLegacy("source/a.txt", "a");
    writeStore("target/keep.txt", "keep");
    // The link in the target points outside the store; treeOf records only the link text, never
    // its target's contents.
    fs::create_symlink("/etc/hostname", root / "target" / "link");
    auto before = std::make_pair(treeOf(legacy), treeOf(root));
    // The refusal covers a.txt too, which had no conflict, so links are checked before anything
    // moves.
    EXPECT_EQ(errorOf([&] { mergeDirectory(legacy / "source", root / "target"); }), EPERM);
    EXPECT_EQ(std::make_pair(treeOf(legacy), treeOf(root)), before);

    fs::remove(root / "target" / "link");
    // A link inside the source that points back at the target would lead the merge into its own
    // destination.
    fs::create_directory_symlink(root / "target", legacy / "source" / "loop");
    before = std::make_pair(treeOf(legacy), treeOf(root));
    EXPECT_EQ(errorOf([&] { mergeDirectory(legacy / "source", root / "target"); }), EPERM);
    EXPECT_EQ(std::make_pair(treeOf(legacy), treeOf(root)), before);
}

} // namespace
} // namespace pellowmar
