#include "tests/base/source-rule.h"

#include "tests/base/source-text.h"

#include <algorithm>

namespace pellowmar::test {

std::vector<SourceUse> wordsWhere(std::string_view source,
    const std::function<bool(std::string_view code, std::string_view word, std::size_t at)>& matches)
{
    const std::string code = codeOnly(source);
    std::vector<SourceUse> found;
    forEachWord(code, [&](std::string_view word, std::size_t at) {
        if (matches(code, word, at))
            found.push_back({lineAt(source, at), std::string(word)});
    });
    return found;
}

std::vector<std::filesystem::path> productSourcesOutsideTools(const std::filesystem::path& root)
{
    std::vector<std::filesystem::path> files = productSources(root);
    std::erase_if(files, [&root](const std::filesystem::path& file) {
        const std::string top = std::filesystem::relative(file, root).begin()->string();
        return top == "tools" || top == "bench";
    });
    return files;
}

testing::AssertionResult holdsSources(const std::vector<std::filesystem::path>& files,
    const std::filesystem::path& root, std::initializer_list<const char*> known)
{
    for (const char* file : known) {
        if (std::find(files.begin(), files.end(), root / file) == files.end())
            return testing::AssertionFailure() << "the scan did not reach " << file;
    }
    return testing::AssertionSuccess();
}

std::vector<FileUse> usesIn(const std::vector<std::filesystem::path>& files, const std::filesystem::path& root,
    const std::function<std::vector<SourceUse>(std::string_view source)>& scan)
{
    std::vector<FileUse> uses;
    for (const std::filesystem::path& file : files) {
        const std::string name = std::filesystem::relative(file, root).generic_string();
        for (SourceUse& use : scan(sourceFile(file)))
            uses.push_back({name, std::move(use)});
    }
    return uses;
}

void expectOnlyAllowedUses(const std::vector<FileUse>& uses, std::span<const AllowedUse> allowed,
    std::string_view breach, std::string_view kind)
{
    std::vector<const AllowedUse*> needed;
    for (const FileUse& use : uses) {
        const auto entry = std::find_if(allowed.begin(), allowed.end(), [&use](const AllowedUse& entry) {
            return use.file == entry.file && (!entry.only || use.use.what == entry.only);
        });
        if (entry != allowed.end())
            needed.push_back(&*entry);
        else
            ADD_FAILURE() << use.file << ":" << use.use.line << ": " << use.use.what << " " << breach;
    }
    for (const AllowedUse& entry : allowed) {
        EXPECT_NE(std::find(needed.begin(), needed.end(), &entry), needed.end())
            << entry.file << ": the allowed " << (entry.only ? std::string_view(entry.only) : kind)
            << " is gone; take it off the list";
    }
}

} // namespace pellowmar::test
