// The widget extension loaded the way the host loads it, over a group container
// in a temporary folder.
#include "widgets/widget-extension-interface.h"

#include "base/json.h"
#include "content/content-catalog.h"
#include "content/content-catalog-loading.h"
#include "content/performer.h"
#include "content/product-error.h"
#include "content/scene-identity.h"
#include "detection/tile-reading.h"
#include "store/widget-receipt.h"
#include "tests/store/store-fixture.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/temp-dir.h"
#include "tests/support/text-rows.h"
#include "tests/widgets/published-content.h"
#include "text/language-preference.h"
#include "widgets/widget-kinds.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace pellowmar {
namespace {

// The extension makes its store once per process, so the whole program shares
// one container; each test lays out the files it needs and clears them after.
struct Container {
    // Members are built in declaration order, so this temporary folder exists before root is
    // derived from it and the store is opened on that root.
    test::TempDir data;
    std::filesystem::path root = data / "group.dev.pellowmar.shared";
    SharedStore store {root};
    // The variable is set only after the store is built, in the constructor body, and it
    // overwrites any inherited value; anything that reads it later, such as the extension loaded
    // by extension(), resolves its data folder inside this temporary one.
    Container() { ::setenv("XDG_DATA_HOME", data.path().c_str(), 1); }
};

// The function-local static is built on the first call and lives until the process exits, so every
// test and the extension see one folder.
Container& container()
{
    static Container shared;
    return shared;
}

WidgetExtension& extension()
{
    // Called first so that XDG_DATA_HOME already points at the temporary folder when the plugin is
    // loaded and makes its store.
    container();
    static int argc = 1;
    static char name[] = "widgets-test";
    static char* argv[] = {name, nullptr};
    // A Qt application object is made only if none exists yet, and it is never deleted; argc and
    // argv are static because the application keeps referring to them for as long as it lives.
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    // The static loader loads the library once; each later call asks the same loader for its
    // instance.
    static QPluginLoader loader(QStringLiteral(PELLOWMAR_WIDGETS_PLUGIN));
    auto* loaded = qobject_cast<WidgetExtension*>(loader.instance());
    // A load failure becomes an exception carrying the loader's reason, so the failing test
    // reports why rather than dereferencing null.
    if (!loaded)
        throw std::runtime_error(loader.errorString().toStdString());
    return *loaded;
}

// A live content version whose catalog lists the scenes of `publication` with a
// picture each, the publication itself, and nothing else.
class PublishedContainer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading the extension first guarantees the container and its environment exist before
        // files are removed or written.
        extension();
        // The container is shared by the whole program, so every test starts from an empty root
        // instead of whatever the previous test left.
        std::filesystem::remove_all(container().root);
        // Tests read the slot-to-scene mapping through sceneBySlot rather than assuming this order
        // of scene ids.
        publication = test::publicationOn({2, 2}, std::vector<std::int64_t> {2, 0, 3, 1});
        folder = test::writePublishedContent(container().store, publication);
    }
    // Clearing on teardown keeps receipts and content versions from one test out of the next.
    void TearDown() override { std::filesystem::remove_all(container().root); }

    // Slot kinds take their slot from the kind name, so they are given an empty configuration.
    static QJsonObject numbered() { return {}; }
    // Slots are zero-based but kind names one-based: slot 0 gives PellowmarGallerySlot1 and slot 8
    // gives PellowmarGallerySlot9.
    static QString slotKind(int slot) { return QStringLiteral("PellowmarGallerySlot%1").arg(slot + 1); }
    // A square small-family context whose last member is false, unlike the preview context that a
    // later test builds with true.
    static WidgetContext placed(double side = 164) { return {QStringLiteral("small"), {side, side}, false}; }

    std::optional<WidgetReceipt> receipt(int slot) const
    {
        // The receipt file may not exist; absence means no receipt, while a file that fails to
        // parse lets the parser's error propagate.
        const auto bytes = readFileIfExists(container().store.receiptURL(slot));
        if (!bytes)
            return std::nullopt;
        return WidgetReceipt::fromJson(parseJson(*bytes));
    }

    // Publishes, as a second content version, the first built-in story with
    // swap pairs in its shipped order, so cell i shows the story's scene i.
    const Story& publishStory()
    {
        // The loop keeps the first performer whose story has at least one swap pair; the
        // !storyteller test stops later matches from replacing it.
        const Performer* storyteller = nullptr;
        for (const Performer& performer : Performer::builtIn())
            if (performer.story && !performer.story->pairs.empty() && !storyteller)
                storyteller = &performer;
        if (!storyteller)
            throw std::logic_error("the built-in roster has no story with swap pairs");
        const Story& story = *storyteller->story;
        // The copy keeps the fixture's revision and other fields; only the composition is replaced
        // by the storyteller's id, the story's grid and its scenes.
        PublishedDesktop stories = publication;
        stories.composition = {storyteller->id, story.grid, story.scenes};
        // With no widget order, the tests expect slot i to show cell i, which the later assertion
        // entry.scene == story.scenes[position] relies on.
        stories.widgetOrder.reset();
        // Writing the version also rewrites current.json, so this story version becomes the live
        // one and the fixture's first version is no longer read.
        test::writePublishedContent(container().store, stories, "0123abcdef");
        // The reference points into the built-in roster, so it stays valid after the local copies
        // are gone.
        return story;
    }

    PublishedDesktop publication;
    std::filesystem::path folder;
};

TEST(WidgetsPlugin, KindsNamesAndFamiliesNeverChange)
{
    const QList<WidgetKindDescription> kinds = extension().kinds();
    // Nine numbered slot kinds followed by the one legacy kind.
    ASSERT_EQ(kinds.size(), 10);
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(kinds[n - 1].kind, QStringLiteral("PellowmarGallerySlot%1").arg(n));
        // Display names are zero-padded: n runs only from 1 to 9, so "0%1" always gives two
        // digits, such as 01 and 09.
        EXPECT_EQ(kinds[n - 1].displayName, QStringLiteral("0%1").arg(n));
        EXPECT_FALSE(kinds[n - 1].description.isEmpty());
    }
    EXPECT_EQ(kinds[9].kind, QStringLiteral("PellowmarGallery"));
    for (const auto& kind : kinds)
        EXPECT_EQ(kind.families, QStringList({"small", "large"})) << kind.kind.toStdString();

    // Nothing answers for kinds or families that are not offered.
    const WidgetContext medium {QStringLiteral("medium"), {344, 164}, false};
    // Slot0 and Slot10 fall outside the nine numbered kinds, so even the offered small family gets
    // no placeholder.
    for (const QString& kind : {QStringLiteral("PellowmarGallerySlot0"), QStringLiteral("PellowmarGallerySlot10")})
        EXPECT_FALSE(extension().placeholder(kind, {}, {QStringLiteral("small"), {164, 164}, false}));
    // The medium family is not among the offered families, so an otherwise valid kind is refused.
    EXPECT_FALSE(extension().placeholder(QStringLiteral("PellowmarGallerySlot1"), {}, medium));
}

TEST(WidgetKinds, EveryTextAKindShowsHasARowInEveryLanguage)
{
    // Every description source must have a row for every interface language; a display name source
    // is optional and checked only when present.
    for (const WidgetKind& kind : widgetKinds()) {
        SCOPED_TRACE(kind.kind);
        EXPECT_EQ(test::languagesMissingFromInterfaceRow(kind.descriptionSource()), std::vector<std::string> {});
        if (const auto name = kind.displayNameSource()) {
            EXPECT_EQ(test::languagesMissingFromInterfaceRow(*name), std::vector<std::string> {});
        }
    }
    // Index 2 is the third kind, whose texts name slot 03.
    const WidgetKind& third = widgetKinds()[2];
    EXPECT_EQ(third.description(UILanguage::zh), "显示排列中第 03 格的场景。");
    EXPECT_EQ(third.description(UILanguage::en), "Shows the scene of slot 03 in your layout.");
    EXPECT_EQ(third.displayName(UILanguage::ja), "03");
}

TEST(WidgetsPlugin, ConfigurationsAreCheckedAndCompleted)
{
    // Each case names a kind, the configuration given and whether the extension must accept it.
    const struct {
        const char* kind;
        QJsonObject values;
        bool accepted;
    } cases[] = {
        {"PellowmarGallerySlot3", {}, true},
        {"PellowmarGallerySlot3", {{"alwaysFullColor", false}}, true},
        {"PellowmarGallerySlot3", {{"alwaysFullColor", "no"}}, false},
        {"PellowmarGallery", {}, true},
        {"PellowmarGallery", {{"slot", 12}}, false},
        {"Unknown", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A rejected configuration comes back as an empty optional, so has_value is compared with
        // the expected acceptance.
        const auto normalized = extension().normalizedConfiguration(QString::fromLatin1(c.kind), c.values);
        ASSERT_EQ(normalized.has_value(), c.accepted);
        if (normalized) {
            // Even an empty configuration comes back completed with alwaysFullColor.
            EXPECT_TRUE(normalized->contains("alwaysFullColor"));
            // Completing a completed configuration changes nothing.
            EXPECT_EQ(extension().normalizedConfiguration(QString::fromLatin1(c.kind), *normalized), normalized);
        }
    }
}

TEST(WidgetsPlugin, FingerprintIsReadableWithoutLoading)
{
    // QPluginLoader reads the embedded metadata without loading the library, so the fingerprint is
    // checked as the host would read it before loading.
    const QPluginLoader loader(QStringLiteral(PELLOWMAR_WIDGETS_PLUGIN));
    const QString fingerprint = loader.metaData().value("MetaData").toObject().value("PellowmarBuildFingerprint").toString();
    // The fingerprint must be exactly 32 lowercase hexadecimal characters.
    EXPECT_EQ(fingerprint.size(), 32);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(fingerprint).hasMatch()) << fingerprint.toStdString();
}

// Returns the non-empty lines of a file; the fingerprint root and input lists are read through it.
std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::vector<std::string> result;
    std::istringstream text(readFile(file));
    for (std::string line; std::getline(text, line);)
        if (!line.empty())
            result.push_back(line);
    return result;
}

// The files of ours the compiler reads for `source`, named from the source
// folder. A generated source that embeds a file stands for that file.
std::set<std::string> compiledFrom(const std::filesystem::path& source)
{
    // canonical throws if the source folder is missing, while weakly_canonical tolerates a binary
    // folder whose tail does not exist yet.
    const std::filesystem::path sourceDir = std::filesystem::canonical(PELLOWMAR_SOURCE_DIR);
    const std::filesystem::path binaryDir = std::filesystem::weakly_canonical(PELLOWMAR_BINARY_DIR);
    // A file is ours when it lies under the source folder but not under the binary folder; with
    // source /src and binary /src/build, /src/build/x.cpp is under both and so is excluded.
    const auto ours = [&](const std::filesystem::path& file) {
        const auto inside = [&](const std::filesystem::path& folder) {
            const auto relative = file.lexically_relative(folder);
            // lexically_relative gives an empty path when no relative path can be formed, and a
            // leading ".." when the file is outside the folder; both count as not inside.
            return !relative.empty() && *relative.begin() != "..";
        };
        return inside(sourceDir) && !inside(binaryDir);
    };
    const std::string text = readFile(source);
    // The generated source says: .incbin \"<file>\"
    const std::string_view mark = ".incbin \\\"";
    if (const auto at = text.find(mark); at != std::string::npos) {
        const auto start = at + mark.size();
        // The embedded path runs from after the mark up to the next backslash, which begins the
        // escaped closing quote; that single file is the whole answer and the compiler is not run.
        const std::filesystem::path embedded = std::filesystem::canonical(text.substr(start, text.find('\\', start) - start));
        return {embedded.lexically_relative(sourceDir).string()};
    }
    // Dependencies only: headers that are not ours need not be found.
    QProcess compiler;
    // -MM lists dependencies without system headers, -MG lets headers that cannot be found pass
    // instead of failing, and the source folder is on the include path.
    compiler.start(QStringLiteral(PELLOWMAR_CXX_COMPILER),
        {"-std=c++20", "-MM", "-MG", "-I" PELLOWMAR_SOURCE_DIR, QString::fromStdString(source.string())});
    // The compiler gets 60 seconds; a timeout or a non-zero exit throws with its standard error.
    if (!compiler.waitForFinished(60000) || compiler.exitCode() != 0)
        throw std::runtime_error("the compiler could not list the dependencies of " + source.string() + ": "
            + compiler.readAllStandardError().toStdString());
    std::set<std::string> files;
    std::istringstream rule(compiler.readAllStandardOutput().toStdString());
    // Make rule words are filtered: line continuations, the target ending in a colon and any path
    // not starting with a slash are skipped, leaving absolute dependency paths.
    for (std::string word; rule >> word;) {
        if (word == "\\" || word.back() == ':' || word.front() != '/')
            continue;
        // Resolving dot segments and links lets ours compare paths against the canonical folders.
        const auto file = std::filesystem::weakly_canonical(word);
        if (ours(file))
            files.insert(file.lexically_relative(sourceDir).string());
    }
    return files;
}

TEST(WidgetsFingerprint, CoversEveryFileTheTileRenderingIsCompiledFrom)
{
    std::set<std::string> compiled;
    // merge moves into compiled only the names it does not hold yet, so shared headers appear
    // once.
    for (const std::string& root : lines(PELLOWMAR_FINGERPRINT_ROOTS))
        compiled.merge(compiledFrom(root));
    const std::vector<std::string> inputs = lines(PELLOWMAR_FINGERPRINT_INPUTS);
    // The comparison is of sets, so the fingerprint inputs must list exactly the compiled files,
    // with nothing missing and nothing extra.
    EXPECT_EQ(std::set<std::string>(inputs.begin(), inputs.end()), compiled);
    // The renderer, its headers and its font are among them.
    for (const char* file : {"detection/slot-tile.cpp", "detection/slot-tile.h", "detection/tile-luminance.cpp",
             "detection/fonts/DejaVuSansMono-Bold.ttf", "widgets/gallery-content.cpp"})
        EXPECT_TRUE(compiled.count(file)) << file;
}

TEST_F(PublishedContainer, TimelinesShowThePublishedScenesAndLeaveReceipts)
{
    const auto scenes = publication.sceneBySlot();
    // Slots 0 to 4 include slots the publication leaves empty, where neither a scene nor a receipt
    // may appear.
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        const auto timeline = extension().timeline(slotKind(slot), numbered(), placed(170));
        ASSERT_TRUE(timeline);
        ASSERT_EQ(timeline->entries.size(), 1);
        EXPECT_EQ(timeline->policy, WidgetTimeline::ReloadPolicy::never);
        const WidgetEntry& entry = timeline->entries.front();
        EXPECT_EQ(entry.slot, slot);
        // A slot without a published scene expects no scene, and then no receipt either.
        const auto expected = scenes.count(slot) ? std::optional<qint64>(scenes.at(slot)) : std::nullopt;
        EXPECT_EQ(entry.scene, expected);
        const auto written = receipt(slot);
        ASSERT_EQ(written.has_value(), expected.has_value());
        if (written) {
            EXPECT_EQ(written->revision, publication.revision);
            EXPECT_EQ(written->slot, slot);
            EXPECT_EQ(written->scene, *expected);
            // The receipt records the 170-point side given by placed(170).
            EXPECT_EQ(written->width, 170);
            EXPECT_EQ(written->height, 170);
            EXPECT_EQ(written->contentVersion, std::string(test::publishedVersion));
            // The app's own acceptance check must take the receipt the extension wrote.
            EXPECT_TRUE(acceptsReceipt(*written, slot, publication.revision, expected));
        }
    }
    // The older widget takes its slot from its configuration.
    const auto legacy = extension().timeline(QStringLiteral("PellowmarGallery"), {{"slot", 2}}, placed());
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->entries.front().slot, 2);
    EXPECT_EQ(legacy->entries.front().scene, scenes.at(2));
}

// The app tells a receipt of the live version's picture from an earlier
// version's by the version it names, whatever the clock said.
TEST_F(PublishedContainer, AReceiptNamesTheContentVersionWhosePictureItDrew)
{
    constexpr std::string_view next = "fedcba9876";
    // Writing another version rewrites current.json, so the same publication is now live under
    // next.
    test::writePublishedContent(container().store, publication, next);
    extension().timeline(slotKind(0), numbered(), placed());
    const auto written = receipt(0);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->contentVersion, std::string(next));
}

TEST_F(PublishedContainer, PreviewsSnapshotsAndPlaceholdersLeaveNoReceipt)
{
    const auto scenes = publication.sceneBySlot();
    // The last member true marks a preview; previews show no scene even for a slot that has one.
    const WidgetContext preview {QStringLiteral("large"), {344, 344}, true};
    const auto gallery = extension().timeline(slotKind(0), numbered(), preview);
    ASSERT_TRUE(gallery);
    EXPECT_FALSE(gallery->entries.front().scene);
    EXPECT_FALSE(extension().snapshot(slotKind(0), numbered(), preview)->scene);
    EXPECT_FALSE(extension().placeholder(slotKind(0), numbered(), placed())->scene);
    // Outside a preview the snapshot shows the slot's scene, yet the receipt check below still
    // finds none.
    EXPECT_EQ(extension().snapshot(slotKind(0), numbered(), placed())->scene, scenes.at(0));
    EXPECT_FALSE(receipt(0));
    // The timeline after the snapshot writes it.
    extension().timeline(slotKind(0), numbered(), placed());
    EXPECT_TRUE(receipt(0));
}

TEST_F(PublishedContainer, MissingPicturesAndBrokenPublicationsGivePlaceholders)
{
    const auto scenes = publication.sceneBySlot();
    // A first timeline leaves a receipt to compare against once the picture is gone.
    extension().timeline(slotKind(1), numbered(), placed());
    const auto before = receipt(1);
    ASSERT_TRUE(before);
    std::filesystem::remove(folder / "Design" / ("scene-" + std::to_string(scenes.at(1)) + ".png"));
    // A new revision, whose tile for slot 1 cannot be drawn: the old receipt stays.
    PublishedDesktop next = publication;
    // A fresh revision means any receipt written now would differ from before, so equality shows
    // none was written.
    next.revision = Uuid::random();
    container().store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(next.toJson()));
    EXPECT_FALSE(extension().timeline(slotKind(1), numbered(), placed())->entries.front().scene);
    EXPECT_EQ(receipt(1), before);

    Json schemaFour = next.toJson();
    // The same publication stored with its schema field set to 4 is not taken as a publication, so
    // even slot 0, whose picture remains, shows no scene.
    schemaFour["schema"] = 4;
    container().store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(schemaFour));
    EXPECT_FALSE(extension().timeline(slotKind(0), numbered(), placed())->entries.front().scene);
}

TEST_F(PublishedContainer, DrawnTilesReadBackAsTheirSlots)
{
    const auto scenes = publication.sceneBySlot();
    // Slots 0 and 3 have scenes in the fixture; slot 8 is checked through sceneBySlot as well.
    for (int slot : {0, 3, 8}) {
        SCOPED_TRACE(slot);
        const auto entry = extension().timeline(slotKind(slot), numbered(), placed(344))->entries.front();
        EXPECT_EQ(entry.scene.has_value(), scenes.count(slot) == 1);
        const RenderedWidget rendered = extension().render(entry, QSizeF(344, 344), 1);
        ASSERT_EQ(rendered.image.size(), QSize(344, 344));
        EXPECT_EQ(rendered.link, QStringLiteral("pellowmar://slot/%1").arg(slot));
        // The slot is decoded from the drawn pixels at the widget's size in points.
        const auto reading = readSlot(rendered.image, Size {344, 344});
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->slot, slot);
        if (!entry.scene) {
            EXPECT_EQ(rendered.accessibilityLabel, QStringLiteral("0%1").arg(slot + 1));
            EXPECT_FALSE(rendered.accessibilityHint.isEmpty());
        }
    }
    // An entry whose scene left the live catalog shows the numbered placeholder.
    const RenderedWidget stale = extension().render({0, 4, 999999, true}, QSizeF(164, 164), 1);
    EXPECT_EQ(stale.accessibilityLabel, QStringLiteral("05"));
    EXPECT_FALSE(stale.accessibilityHint.isEmpty());
}

// The host keeps a drawn widget until the key of its entry changes: the key
// changes with everything the drawn view shows, stays for what it does not,
// and is found without reading any picture.
TEST_F(PublishedContainer, RenderKeysChangeWithWhatTheViewShows)
{
    const WidgetEntry shown = extension().timeline(slotKind(0), numbered(), placed())->entries.front();
    ASSERT_TRUE(shown.scene);
    QByteArray key = extension().renderKey(shown);
    EXPECT_EQ(extension().renderKey(shown), key);
    // Its date and its full-colour switch, which the host applies: the same view.
    EXPECT_EQ(extension().renderKey({shown.date + 60, shown.slot, shown.scene, false}), key);

    // Another slot; the numbered placeholder, which a scene the live catalog
    // no longer lists shows too.
    EXPECT_NE(extension().renderKey({shown.date, 1, shown.scene, true}), key);
    const QByteArray placeholder = extension().renderKey({shown.date, 0, std::nullopt, true});
    EXPECT_NE(placeholder, key);
    // A scene missing from the catalog keys the same as an explicit placeholder for the slot.
    EXPECT_EQ(extension().renderKey({shown.date, 0, 999999, true}), placeholder);

    const std::filesystem::path picture = folder / "Design" / ("scene-" + std::to_string(*shown.scene) + ".png");
    // Each step must give a key different from the previous step's, and that key becomes the one
    // the next step is compared with.
    const auto changed = [&](const char* what) {
        SCOPED_TRACE(what);
        const QByteArray next = extension().renderKey(shown);
        EXPECT_NE(next, key);
        key = next;
    };
    // The picture rewritten in place, at another time of change.
    QImage other(300, 300, QImage::Format_RGB32);
    other.fill(Qt::darkCyan);
    ASSERT_TRUE(other.save(QString::fromStdString(picture.string())));
    // The change time is pushed two seconds past the rewrite so the new picture also differs in
    // its time of change.
    std::filesystem::last_write_time(picture, std::filesystem::last_write_time(picture) + std::chrono::seconds(2));
    changed("rewritten");
    // Replaced by another file, with the same size and time of change.
    const auto changedAt = std::filesystem::last_write_time(picture);
    // The replacement matches the picture's size and time of change, so the key must still change
    // when both are equal.
    std::filesystem::copy_file(picture, folder / "replacement.png");
    std::filesystem::last_write_time(folder / "replacement.png", changedAt);
    std::filesystem::rename(folder / "replacement.png", picture);
    changed("replaced");
    // A FIFO in its place: the key is found without opening it.
    std::filesystem::remove(picture);
    {
        // The key is asked for while a FIFO sits at the picture's path; heldAReader being false
        // shows the FIFO was never opened.
        const test::FifoTrap fifo(picture);
        changed("a FIFO");
        EXPECT_FALSE(fifo.heldAReader());
    }
    // Whatever is left at the path is removed, so the next key is for a missing picture.
    std::filesystem::remove(picture);
    changed("removed");
    // The saved interface language feeds the key as well.
    container().store.savePreferences(LanguagePreference::ja);
    changed("another language");
    // A new live content version changes the key even though the publication is the same.
    test::writePublishedContent(container().store, publication, "0123abcdef");
    changed("another content version");
}

TEST_F(PublishedContainer, WidgetsAreDrawnAtTheDevicePixelRatio)
{
    const auto entry = extension().timeline(slotKind(0), numbered(), placed())->entries.front();
    ASSERT_TRUE(entry.scene);
    // Each ratio must give an image of the side in points times the ratio, truncated: 164 at 1.5
    // gives 246 pixels.
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const RenderedWidget rendered = extension().render(entry, QSizeF(164, 164), ratio);
        EXPECT_EQ(rendered.image.size(), QSize(int(164 * ratio), int(164 * ratio)));
        EXPECT_EQ(rendered.image.devicePixelRatio(), ratio);
        // The slot still reads back when measured in points, whatever the pixel ratio.
        const auto reading = readSlot(rendered.image, Size {164, 164});
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->slot, 0);
    }
}

// The pixels of the swap badge's orange disc in a drawn widget.
QRect badgeArea(const QImage& image)
{
    QRect area;
    // Converting to RGB32 gives every input format the same colour reading.
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            // A pixel counts when its red is above 200, its green within 30 of 118 and its blue
            // below 90; the result is the bounding rectangle of all such pixels, empty when none
            // match.
            if (c.red() > 200 && std::abs(c.green() - 118) < 30 && c.blue() < 90)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

TEST_F(PublishedContainer, SwapBadgeIsSizedInPoints)
{
    const Story& story = publishStory();
    // The first cell of the first swap pair; since the story is published without a widget order,
    // its slot is the same cell index.
    const std::int64_t paired = story.scenes[std::size_t(story.pairs.front().front())];
    const int slot = int(story.pairs.front().front());

    const auto entry = extension().timeline(slotKind(slot), numbered(), placed(170))->entries.front();
    ASSERT_EQ(entry.scene, paired);
    // 170 points: the side is raised to 14 points, inset 8.5 points from the
    // top and trailing edges, whatever the device's pixels.
    for (const double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        // The badge is measured in pixels, so the expected sizes in points are multiplied by the
        // ratio, with 2 pixels of tolerance.
        const QRect badge = badgeArea(extension().render(entry, QSizeF(170, 170), ratio).image);
        ASSERT_FALSE(badge.isEmpty());
        EXPECT_NEAR(badge.width(), 14 * ratio, 2);
        EXPECT_NEAR(badge.top(), 8.5 * ratio, 2);
        // QRect::right is inclusive, so right plus one is the badge's trailing edge; its distance
        // to the image edge is the inset.
        EXPECT_NEAR(170 * ratio - (badge.right() + 1), 8.5 * ratio, 2);
    }
}

TEST_F(PublishedContainer, CatalogsTheAppRefusesAreNoContentForTheWidgetsEither)
{
    // A live version whose catalog lists one scene twice.
    const std::filesystem::path broken = test::writePublishedContent(container().store, publication, "fedcba9876");
    Json catalog = parseJson(readFile(broken / "catalog.json"));
    // Appending the first scene entry again lists one scene twice.
    catalog["scenes"].push_back(catalog["scenes"][0]);
    writeFileAtomically(broken / "catalog.json", dumpJson(catalog));

    EXPECT_THROW(loadContentCatalog(broken / "catalog.json", false), ProductError);
    // Every slot of the fixture gets no scene, no receipt and the numbered placeholder label,
    // because SetUp left no receipts and the refused catalog gives none.
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const auto entry = extension().timeline(slotKind(slot), numbered(), placed())->entries.front();
        EXPECT_FALSE(entry.scene);
        EXPECT_FALSE(receipt(slot));
        EXPECT_EQ(extension().render(entry, QSizeF(164, 164), 1).accessibilityLabel, QStringLiteral("0%1").arg(slot + 1));
    }
}

TEST_F(PublishedContainer, OnlyTheScenesOfASwapPairCarryTheBadgeSizedByTheirWidth)
{
    const Story& story = publishStory();
    // Pairs hold cell positions, not scene ids, so the position is compared as an int64 against
    // each pair's members.
    const auto inPair = [&](std::size_t position) {
        for (const auto& pair : story.pairs)
            if (std::find(pair.begin(), pair.end(), std::int64_t(position)) != pair.end())
                return true;
        return false;
    };
    // side = min(max(w x 0.07, 14), 24), inset w x 0.05, in points.
    struct Case {
        double width, side, inset;
    };
    for (const Case& c : {Case {170, 14, 8.5}, Case {300, 21, 15}, Case {400, 24, 20}}) {
        for (std::size_t position = 0; position < story.scenes.size(); ++position) {
            SCOPED_TRACE(testing::Message() << "width " << c.width << ", cell " << position);
            const int slot = int(position);
            // Each cell gets its own timeline at the case's width, and its scene must be the
            // story's scene at that position.
            const auto entry = extension().timeline(slotKind(slot), numbered(), placed(c.width))->entries.front();
            ASSERT_EQ(entry.scene, story.scenes[position]);
            const QRect badge = badgeArea(extension().render(entry, QSizeF(c.width, c.width), 1).image);
            if (!inPair(position)) {
                EXPECT_TRUE(badge.isEmpty()) << "a story scene outside every pair";
                continue;
            }
            ASSERT_FALSE(badge.isEmpty());
            EXPECT_NEAR(badge.width(), c.side, 2);
            EXPECT_NEAR(badge.height(), c.side, 2);
            // Top and trailing insets are both the width times 0.05, checked within 2 pixels at
            // ratio 1.
            EXPECT_NEAR(badge.top(), c.inset, 2);
            EXPECT_NEAR(c.width - (badge.right() + 1), c.inset, 2);
        }
    }
}

} // namespace
} // namespace pellowmar
