// Lookups run on the main thread, worker threads and the widget extension's
// threads while the performer directory cache installs another content table.
// Run under ThreadSanitizer to see the races this guards against.
#include "text/content-copy.h"
#include "text/copy.h"
#include "text/text-table.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

namespace pellowmar {
namespace {

TEST(ConcurrentLookupTest, ReadersSeeOneWholeTableWhileAnotherIsInstalled)
{
    // Builds a new table from the content table and gives 墨团 another Japanese name, so each reader
    // can tell which of the two tables answered a lookup.
    auto renamed = std::make_shared<TextTable>(Copy::contentTable());
    TextEntry inkball;
    inkball.set(UILanguage::ja, "インクボール");
    inkball.set(UILanguage::en, "Ink Ball");
    renamed->replace("墨团", inkball);
    // The writer installs this same table object in every even round.
    const std::shared_ptr<const TextTable> installed = renamed;

    constexpr int readers = 4;
    constexpr int rounds = 2000;
    // Counts every answer that matches neither whole table. It is atomic because all readers
    // increment it.
    std::atomic<int> unexpected{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int reader = 0; reader < readers; ++reader) {
        // Each reader captures its own index by value, so each one records a different unknown
        // text, which the end of the test looks for.
        threads.emplace_back([&, reader] {
            for (int i = 0; i < rounds; ++i) {
                const std::string name = Copy::text("墨团", UILanguage::ja);
                // Whichever table is installed at that moment, the name must be one of these two.
                // A mix of the two tables fails here.
                if (name != "すみだま" && name != "インクボール")
                    ++unexpected;
                // The composed Korean slot text must begin with "슬롯 " in every round, while tables
                // are being swapped underneath it.
                const std::string slot = Copy{UILanguage::ko}.localized(
                    Copy::Template("格子 ").value(i).text("，").value("墨团"), "ja", "en");
                if (slot.rfind("슬롯 ", 0) != 0)
                    ++unexpected;
                // Unknown texts go into the shared missing-key record.
                Copy::text("并发中不存在的文字 " + std::to_string(reader), UILanguage::fr);
                // Readers also switch the current language between de and zh, so setCurrent and
                // current race with each other and with the lookups.
                UILanguage::setCurrent(i % 2 ? UILanguage::de : UILanguage::zh);
                (void)UILanguage::current();
            }
        });
    }
    // Alternates between installing the renamed table (even i) and nullptr (odd i) until every
    // reader is done.
    std::thread writer([&] {
        for (int i = 0; writing.load(); ++i)
            installContentCopy(i % 2 ? nullptr : installed);
    });
    for (auto& thread : threads)
        thread.join();
    // The flag is cleared only after all readers have joined, so installs overlap every reader
    // round.
    writing = false;
    writer.join();
    // Ends with nullptr installed and zh as the current language, so later tests do not start from
    // whatever the last round left behind.
    installContentCopy(nullptr);
    UILanguage::setCurrent(UILanguage::zh);

    EXPECT_EQ(unexpected.load(), 0);
    // Each reader's unknown text must be in the record. An insert lost to a race would leave a
    // count of 0.
    const auto missing = Copy::missingKeys();
    for (int reader = 0; reader < readers; ++reader)
        EXPECT_EQ(missing.count("并发中不存在的文字 " + std::to_string(reader)), 1u);
}

TEST(ConcurrentLookupTest, ConcurrentFirstUseBuildsEachTableOnce)
{
    constexpr int threadCount = 6;
    // Each thread writes only its own slot of `seen`, so no lock is needed.
    std::array<const TextTable*, threadCount> seen{};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Copy::uiTable(); });
    for (auto& thread : threads)
        thread.join();
    // Every thread must have received the same table object, so first use built it only once.
    for (const TextTable* table : seen)
        EXPECT_EQ(table, &Copy::uiTable());
    // The table that was built is a whole one: it has an entry for 全部.
    EXPECT_NE(Copy::uiTable().find("全部"), nullptr);
}

} // namespace
} // namespace pellowmar
