#include "base/file.h"
#include "base/json.h"
#include "base/uuid.h"
#include "content/content-file-limits.h"
#include "content/content-manifest.h"
#include "content/product-error.h"
#include "store/identity-migration.h"
#include "store/migration-content-access.h"
#include "store/migration-file-operations.h"
#include "store/sha256-digest.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <system_error>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

bool isHexDigit(char32_t c)
{
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F')
        || (c >= U'\uFF10' && c <= U'\uFF19') || (c >= U'\uFF21' && c <= U'\uFF26')
        || (c >= U'\uFF41' && c <= U'\uFF46');
}

// 64 characters, each a hexadecimal digit in its plain or full-width form: the
// earlier product named snapshots and assets by digest and accepted both.
bool isDigestName(std::string_view text)
{
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t point = 0;
        if (lead < 0x80) {
            point = lead;
            i += 1;
        } else if ((lead & 0xF0) == 0xE0 && i + 2 < text.size()) {
            // The full-width digits are all three-byte sequences.
            point = char32_t(lead & 0x0F) << 12 | char32_t(text[i + 1] & 0x3F) << 6 | char32_t(text[i + 2] & 0x3F);
            if ((text[i + 1] & 0xC0) != 0x80 || (text[i + 2] & 0xC0) != 0x80)
                return false;
            i += 3;
        } else {
            return false;
        }
        if (!isHexDigit(point) || ++count > 64)
            return false;
    }
    return count == 64;
}

const std::string* stringMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

// Entry names of a folder; nothing when it cannot be listed.
std::optional<std::vector<std::string>> listNames(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error)
        return std::nullopt;
    std::vector<std::string> names;
    for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
        if (error)
            return std::nullopt;
        names.push_back(listing->path().filename().string());
    }
    if (error)
        return std::nullopt;
    return names;
}

std::vector<std::string> listNamesOrThrow(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (!error) {
        std::vector<std::string> names;
        for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
            if (error)
                break;
            names.push_back(listing->path().filename().string());
        }
        if (!error)
            return names;
    }
    throw FileError("list", folder, error.value());
}

std::optional<Json> readJsonObject(const fs::path& file, std::string* bytes = nullptr)
{
    try {
        std::string text = readFile(file, FollowLinks::no, maxManifestBytes);
        Json json = parseJson(text);
        if (!json.is_object())
            return std::nullopt;
        if (bytes)
            *bytes = std::move(text);
        return json;
    } catch (const FileError& error) {
        // A link in place of the file is no reason to skip quietly.
        if (error.errorNumber() == ELOOP)
            rejectSymbolicLink(file);
        return std::nullopt;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

// A snapshot's manifest and the digests of its assets, when the snapshot is
// well formed; no value means it stays where it is.
struct Snapshot {
    std::string manifestBytes;
    std::set<std::string> assets;
};

std::optional<Snapshot> readSnapshot(const fs::path& folder)
{
    if (!isDigestName(folder.filename().string()))
        return std::nullopt;
    Snapshot snapshot;
    const auto manifest = readJsonObject(folder / "manifest.json", &snapshot.manifestBytes);
    if (!manifest)
        return std::nullopt;
    const std::string* kind = stringMember(*manifest, "kind");
    const std::string* project = stringMember(*manifest, "projectId");
    if (!kind || *kind != "content-snapshot" || !project || *project != "pellowmar")
        return std::nullopt;
    const auto assets = manifest->find("assets");
    if (assets == manifest->end() || !assets->is_array()
        || !std::all_of(assets->begin(), assets->end(), [](const Json& asset) { return asset.is_object(); }))
        return std::nullopt;
    auto entries = listNamesOrThrow(folder);
    std::sort(entries.begin(), entries.end());
    if (entries != std::vector<std::string> { "assets", "manifest.json" })
        return std::nullopt;

    rejectSymbolicLinks(folder);

    for (const Json& asset : *assets) {
        const std::string* sha256 = stringMember(asset, "sha256");
        const std::string* path = stringMember(asset, "path");
        if (!sha256 || !isDigestName(*sha256) || !path || *path != "assets/" + *sha256)
            return std::nullopt;
        snapshot.assets.insert(*sha256);
    }
    const auto files = listNamesOrThrow(folder / "assets");
    if (std::set<std::string>(files.begin(), files.end()) != snapshot.assets)
        return std::nullopt;
    return snapshot;
}

void removeIfEmpty(const fs::path& folder)
{
    const auto names = listNames(folder);
    if (!names || !names->empty())
        return;
    std::error_code error;
    fs::remove(folder, error);
    if (error)
        throw FileError("remove", folder, error.value());
}

} // namespace

void IdentityMigration::importLegacyContent(const fs::path& contentFolder, const fs::path& archiveFolder)
{
    const fs::path versions = contentFolder / "versions";
    const fs::path deliveries = contentFolder / "deliveries";
    rejectSymbolicLink(contentFolder);
    rejectSymbolicLink(versions);

    const fs::path records = archiveFolder / contentRecordsName;
    for (const std::string& name : listNames(versions).value_or(std::vector<std::string> {})) {
        const fs::path folder = versions / name;
        const auto snapshot = readSnapshot(folder);
        if (!snapshot)
            continue;
        createDirectories(records);
        writeFileAtomically(records / (name + ".json"), snapshot->manifestBytes);
        std::error_code error;
        fs::remove_all(folder, error);
        if (error)
            throw FileError("remove", folder, error.value());
    }

    rejectSymbolicLink(deliveries);
    for (const std::string& name : listNames(deliveries).value_or(std::vector<std::string> {})) {
        const fs::path delivery = deliveries / name;
        if (!Uuid::parse(fs::path(name).stem().string()))
            continue;
        const auto record = readJsonObject(delivery);
        if (!record)
            continue;
        const std::string* snapshot = stringMember(*record, "manifestSHA256");
        std::error_code error;
        if (!snapshot || !isDigestName(*snapshot)
            || fs::symlink_status(records / (*snapshot + ".json"), error).type() != fs::file_type::regular)
            continue;
        mergeDirectory(delivery, records / name);
    }

    for (const fs::path& folder : { versions, deliveries, contentFolder / "staging", contentFolder })
        removeIfEmpty(folder);
}

void IdentityMigration::verifyCurrentContent(const MigrationContentAccess& content)
{
    const auto version = content.currentVersion();
    if (!version)
        throw ProductError::invalidContent();
    const auto folder = content.installedVersion(*version);
    if (!folder)
        throw ProductError::invalidContent();

    ContentManifest manifest;
    try {
        manifest = ContentManifest::fromJson(
            *ParsedJson(readFile(*folder / ".manifest.json", FollowLinks::no, maxManifestBytes)));
    } catch (const FileError&) {
        throw ProductError::invalidContent();
    } catch (const JsonError&) {
        throw ProductError::invalidContent();
    }
    if (!manifest.isValid() || manifest.version != folder->filename().string())
        throw ProductError::invalidContent();

    rejectSymbolicLinks(*folder);
    for (const ContentManifest::File& file : manifest.files) {
        if (!readVerifiedFile(*folder / file.path, file.size, file.sha256))
            throw ProductError::invalidContent();
    }
}

} // namespace pellowmar
