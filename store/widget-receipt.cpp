/*
 * Reads, writes and vets the JSON receipt a widget leaves for one numbered slot. fromJson needs
 * every field except contentVersion, and toJson writes all of them back. writeReceipt stores the
 * receipt atomically in the cache folder. readReceipt looks there first, then falls back to the
 * same file name under the root folder, and keeps the receipt only when acceptsReceipt matches it
 * to the publication's revision and to the scene that publication places on the slot.
 * drewLiveVersion then judges a kept receipt against the live content version.
 */
#include "store/widget-receipt.h"

#include "base/file.h"
#include "base/json.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"

#include <cmath>

namespace pellowmar {

WidgetReceipt WidgetReceipt::fromJson(const Json& json)
{
    const JsonReader reader(json);
    WidgetReceipt receipt;
    receipt.revision = reader.required<Uuid>("revision");
    receipt.slot = reader.required<int>("slot");
    receipt.scene = reader.required<std::int64_t>("scene");
    receipt.date = reader.required<Date>("date");
    receipt.width = reader.required<double>("width");
    receipt.height = reader.required<double>("height");
    // An absent key leaves the optional empty, which drewLiveVersion takes as a receipt from an
    // older extension.
    receipt.contentVersion = reader.optional<std::string>("contentVersion");
    return receipt;
}

Json WidgetReceipt::toJson() const
{
    return JsonWriter()
        .set("revision", revision)
        .set("slot", slot)
        .set("scene", scene)
        .set("date", date)
        .set("width", width)
        .set("height", height)
        .set("contentVersion", contentVersion)
        .take();
}

bool acceptsReceipt(const WidgetReceipt& receipt, int slot, const Uuid& revision,
    std::optional<std::int64_t> expectedScene)
{
    if (receipt.revision != revision || receipt.slot != slot)
        return false;
    // A slot without a scene (no expected value) rejects every receipt, even one whose scene field
    // is 0.
    if (!expectedScene || *expectedScene != receipt.scene)
        return false;
    // Written so that NaN fails both comparisons.
    if (!(receipt.width > 0))
        return false;
    // Width 100 with height 102.5 differs by 2.5 and passes; height 103 fails. A NaN height makes
    // the difference NaN, so the comparison is false.
    return std::fabs(receipt.width - receipt.height) < 3.0;
}

bool drewLiveVersion(const WidgetReceipt& receipt, const LiveVersion& live)
{
    if (receipt.contentVersion)
        return *receipt.contentVersion == live.version;
    // With no version named, an unreadable pointer date accepts the receipt; otherwise its date
    // must not precede the pointer's write.
    return !live.since || receipt.date >= *live.since;
}

void SharedStore::writeReceipt(const WidgetReceipt& receipt) const
{
    // Slots outside 0 to 8 are dropped silently, and no file is written.
    if (receipt.slot < 0 || receipt.slot > 8)
        return;
    createDirectories(cacheFolder());
    writeFileAtomically(receiptURL(receipt.slot), dumpJson(receipt.toJson()));
}

std::optional<WidgetReceipt> SharedStore::readReceipt(int slot, const PublishedDesktop& publication) const
{
    std::filesystem::path path = receiptURL(slot);
    std::error_code error;
    // The error_code overload keeps exists from throwing; on error it yields false, and the
    // root-folder copy is tried instead.
    if (!std::filesystem::exists(path, error))
        path = root() / path.filename();
    WidgetReceipt receipt;
    try {
        const auto bytes = readFileIfExists(path);
        // A file that exists in neither folder is no receipt rather than an error.
        if (!bytes)
            return std::nullopt;
        receipt = WidgetReceipt::fromJson(parseJson(*bytes));
    } catch (const FileError&) {
        return std::nullopt;
    } catch (const JsonError&) {
        return std::nullopt;
    }
    // publication.scene(slot) supplies the expected scene, so a receipt for a slot that no longer
    // has a scene is refused here.
    if (!acceptsReceipt(receipt, slot, publication.revision, publication.scene(slot)))
        return std::nullopt;
    return receipt;
}

} // namespace pellowmar
