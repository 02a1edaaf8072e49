/*
 * Checks the size bounds that document texts get when read. A title longer than the content-text
 * name limit is emptied while the document is kept, but a name that long makes the document
 * unusable. The tests build multi-megabyte documents by writing a small fixture with a placeholder
 * string, splicing the long text into the written bytes, and decoding through
 * decodeValidatedDocument with stderr captured. shownTitles builds a hero, a choreography and a
 * round plan to sample what a round actually shows. Logs must stay one short line that never holds
 * the text.
 */
#include "performance/document-text-bounds.h"

#include "base/json.h"
#include "performance/document-performer.h"
#include "tests/performance/fixtures.h"
#include "tests/support/case-name.h"
#include "text/content-text-limits.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace pellowmar {
namespace {

using Document = PerformanceDocument;

// The one byte bound shared by titles and names; the tests use it and one byte more.
const std::size_t nameLimit = longestContentText(ContentTextKind::name);

// The document as a file, with `row` in place of the text "@row@": the JSON
// writer never walks the row.
std::string withRow(const Json& document, const std::string& row)
{
    std::string text = dumpJson(document);
    // The quotes make the match a whole string value. Replacing the five placeholder characters
    // from one past the opening quote keeps the quotes around the row, so the row must need no
    // escaping. Only the first placeholder is replaced.
    const std::size_t at = text.find("\"@row@\"");
    return text.replace(at + 1, 5, row);
}

// A text of `bytes` bytes that reads as Chinese, as a crafted title would.
std::string rowOf(std::size_t bytes)
{
    // The character takes three bytes in UTF-8, so the row is the largest multiple of three that
    // fits. 4 MiB is 4194304 bytes, which gives 1398101 characters and 4194303 bytes; that is why
    // the tests check the log against row.size() and not against the requested size.
    const std::string character = "题";
    std::string row;
    row.reserve(bytes);
    while (row.size() + character.size() <= bytes)
        row += character;
    return row;
}

// Decodes like the sprite loader; the log it wrote comes back in `log`.
std::shared_ptr<const Document> decodedLogging(const std::string& bytes, std::string& log)
{
    // The loader reports to stderr, so capturing around the call collects what it wrote.
    testing::internal::CaptureStderr();
    auto document = decodeValidatedDocument(bytes);
    log = testing::internal::GetCapturedStderr();
    return document;
}

// The titles a round plan shows, at the start and in the middle of each phase.
std::vector<SharedText> shownTitles(const Document& document)
{
    // The hero and the plan take a shared document, so the given one is copied into one.
    const auto shared = std::make_shared<const Document>(document);
    const bool free = document.freeRoute.has_value();
    const auto hero = (free ? test::freeRouteHero(shared) : test::authoredHero(shared)).build();
    const auto choreography = documentMakeChoreography("mira", hero);
    // The authored documents here are built as 2 by 3, and the free route is planned on 3 by 3.
    const int rows = free ? 3 : 2;
    const RoundPlan plan
        = buildRoundPlan(*choreography, test::gridCast(rows, 3), test::gridGeometry(rows, 3), hero);
    std::vector<SharedText> titles;
    for (const RoundPlan::Entry& entry : plan.entries) {
        // Two samples per entry, at its first tick and at half its duration; EveryTitle compares
        // their count with twice the number of titles.
        titles.push_back(plan.frame(entry.start).frame.phase);
        titles.push_back(plan.frame(entry.start + entry.phase.duration / 2).frame.phase);
    }
    return titles;
}

// The places of every "title", "leadTitle", ... of a document as JSON.
std::vector<Json::json_pointer> titlesOf(const Json& json)
{
    std::vector<Json::json_pointer> titles;
    // Flatten maps each leaf to its pointer text, so one suffix test finds title, leadTitle and
    // fadeTitle alike; leaves that are not strings are skipped.
    const Json flat = json.flatten();
    for (const auto& [pointer, value] : flat.items()) {
        if (pointer.ends_with("itle") && value.is_string())
            titles.emplace_back(pointer);
    }
    return titles;
}

// One overlong title: the fixture to start from, where the title sits in JSON, how to reach it in
// the decoded document, the phrase the log uses for it, and the size of the text put there.
struct TitleCase {
    std::string name;
    std::function<Json()> document;
    std::string pointer; // where the title stands in the JSON
    std::function<const SharedText&(const Document&)> title;
    std::string logged; // what the log calls it
    std::size_t bytes = 0;
};

// Prints the size in whole MiB by shifting out 20 bits, so a 4 MiB case reads as 4.
void PrintTo(const TitleCase& c, std::ostream* out)
{
    *out << c.name << " of " << (c.bytes >> 20) << " MiB";
}

std::vector<TitleCase> titleCases()
{
    const auto freeRoute = [] { return test::freeRouteJson(); };
    const auto authored = [] { return test::authoredJson(2, 3); };
    const auto route = [](const Document& d) -> const Document::FreeRoute& { return *d.freeRoute; };
    const std::vector<TitleCase> titles {
        {"Landing step", freeRoute, "/freeRoute/landing/0/title",
            [=](const Document& d) -> const SharedText& { return route(d).landing[0].title; }, "the title of a step"},
        {"Climb step", freeRoute, "/freeRoute/climb/prepare/0/title",
            [=](const Document& d) -> const SharedText& { return route(d).climb.prepare[0].title; },
            "the title of a step"},
        {"Jump across", freeRoute, "/freeRoute/moves/across/title",
            [=](const Document& d) -> const SharedText& { return route(d).moves.across.title; }, "the title of a jump"},
        {"Act lead", freeRoute, "/freeRoute/act/leadTitle",
            [=](const Document& d) -> const SharedText& { return route(d).act.leadTitle; },
            "the lead title of the act"},
        {"Exit fade", freeRoute, "/freeRoute/exit/fadeTitle",
            [=](const Document& d) -> const SharedText& { return route(d).exit.fadeTitle; },
            "the fade title of the exit"},
        {"Authored act", authored, "/round/acts/4/0/title",
            [](const Document& d) -> const SharedText& { return d.round->acts[4][0].title; }, "the title of a phase"},
    };
    std::vector<TitleCase> cases;
    for (TitleCase c : titles) {
        // 4 << 20 is 4194304 bytes; every title gets a case of this size.
        c.bytes = std::size_t(4) << 20;
        cases.push_back(c);
        // A title of 30 MiB where one title stands in many phases, and in an
        // authored round.
        if (c.name == "Landing step" || c.name == "Authored act") {
            c.bytes = std::size_t(30) << 20;
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

class OverlongTitles : public testing::TestWithParam<TitleCase> { };

// The document is read and plays; the title is empty, the others stay, and
// the log says which title was not used in one short line.
TEST_P(OverlongTitles, AreEmptiedAndTheDocumentIsKept)
{
    const TitleCase& c = GetParam();
    Json json = c.document();
    // The placeholder goes in through JSON and the long row is spliced into the written bytes, so
    // only the reader ever handles the row.
    json[Json::json_pointer(c.pointer)] = "@row@";
    const std::string row = rowOf(c.bytes);
    std::string log;
    const auto document = decodedLogging(withRow(json, row), log);

    ASSERT_TRUE(document) << log.substr(0, 400);
    // The spoiled title must come out empty, not cut short.
    EXPECT_TRUE(c.title(*document).empty());
    // No case touches the entrance title, so matching it against a plain decode of the fixture
    // shows that the other titles stay.
    const Document original = *test::decoded(c.document());
    EXPECT_EQ(document->freeRoute ? document->freeRoute->entrance.title : document->round->entrance[0].title,
        original.freeRoute ? original.freeRoute->entrance.title : original.round->entrance[0].title);
    // Whatever the plan shows stays within the limit.
    for (const SharedText& title : shownTitles(*document))
        EXPECT_LE(title.str().size(), nameLimit);
    // The logged size is row.size(), the bytes actually written.
    EXPECT_NE(log.find(c.logged + " (" + std::to_string(row.size()) + " bytes) is not used"), std::string::npos)
        << log.substr(0, 400);
    EXPECT_NE(log.find("performance.json of performer \"mira\""), std::string::npos) << log.substr(0, 400);
    EXPECT_LT(log.size(), 400u) << "the log holds a line, never the title";
}

INSTANTIATE_TEST_SUITE_P(Titles, OverlongTitles, testing::ValuesIn(titleCases()), test::NamedByContent());

// A fixture, the length given to every title in it, and whether that length is kept.
struct EveryTitleCase {
    const char* name;
    std::function<Json()> document;
    std::size_t bytes;
    bool kept;
};

void PrintTo(const EveryTitleCase& c, std::ostream* out)
{
    *out << c.name << ' ' << c.bytes;
}

class EveryTitle : public testing::TestWithParam<EveryTitleCase> { };

// Every title of a document at the limit is kept and one byte over it is not:
// no title is left out of the rule. The round's frames show what was kept,
// each from the document's own text rather than a copy of it.
TEST_P(EveryTitle, IsBoundedAndSharedByTheFrames)
{
    const EveryTitleCase& c = GetParam();
    Json json = c.document();
    // One text of c.bytes copies of t goes into every title found in the JSON.
    const std::string title(c.bytes, 't');
    const std::vector<Json::json_pointer> titles = titlesOf(json);
    for (const Json::json_pointer& pointer : titles)
        json[pointer] = title;
    std::string log;
    const auto document = decodedLogging(dumpJson(json), log);
    ASSERT_TRUE(document) << log.substr(0, 400);

    const std::vector<SharedText> shown = shownTitles(*document);
    // Distinct data pointers of the shown titles; if the frames share the document's text, there
    // are no more pointers than titles.
    std::set<const char*> storage;
    for (const SharedText& phase : shown) {
        // The act's performance is titled by the hero's performance name.
        if (phase == "red")
            continue;
        // At the limit each shown phase is the title itself; one byte over, each is empty.
        EXPECT_EQ(phase, c.kept ? title : std::string());
        if (!phase.empty())
            storage.insert(phase.str().data());
    }
    EXPECT_LE(storage.size(), titles.size()) << "a frame shows its own copy of a title";
    // Kept titles log nothing, while dropped ones are reported by their count in a single line
    // rather than one line each.
    if (c.kept) {
        EXPECT_GE(shown.size(), 2 * titles.size());
        EXPECT_EQ(log, "");
    } else {
        EXPECT_NE(log.find(std::to_string(titles.size()) + " titles in all are not used"), std::string::npos) << log;
        EXPECT_LT(log.size(), 400u);
    }
}

// Both fixtures, at the limit and at one byte over it.
INSTANTIATE_TEST_SUITE_P(Limit, EveryTitle,
    testing::Values(EveryTitleCase {"Free route", [] { return test::freeRouteJson(); }, nameLimit, true},
        EveryTitleCase {"Free route", [] { return test::freeRouteJson(); }, nameLimit + 1, false},
        EveryTitleCase {"Authored round", [] { return test::authoredJson(2, 3); }, nameLimit, true},
        EveryTitleCase {"Authored round", [] { return test::authoredJson(2, 3); }, nameLimit + 1, false}),
    test::NamedByContent());

// One name of a decoded document: the setter writes the given text into it, and logged is the
// phrase the log uses.
struct NameCase {
    std::string name;
    std::function<Json()> document;
    // Sets one name of the decoded document to the given text.
    std::function<void(Document&, const std::string&)> set;
    std::string logged;
};

void PrintTo(const NameCase& c, std::ostream* out)
{
    *out << c.name;
}

// The authored 2 by 3 fixture plus one actor, one prop and one environment loop, so the actor,
// prop and loop names exist for the cases to set; the actor and prop refer to their scenes by key.
Json withActorsPropsAndLoops()
{
    Json json = test::authoredJson(2, 3);
    json["actors"] = {{{"id", "cat"}, {"startTick", 0}, {"ticks", 4}, {"clip", "walk"}, {"scene", {{"index", 1}}},
        {"pose", {{"hold", 0}}}, {"position", {{"at", {{"scene", "mira/s1"}}}, {"anchor", "center"}}},
        {"opacity", "visible"}, {"visibleWithoutHero", true}}};
    json["props"] = {{{"id", "cup"}, {"scene", {{"scene", "mira/s2"}}}, {"image", "cup"}, {"width", 10},
        {"front", true}, {"keys", {{0, 0.5, 0.5, 1, 0, 0, 1, 1}}}}};
    json["environment"] = {{{"patch", "door"}, {"states", {"open", "ajar"}}, {"fps", 4}}};
    return json;
}

std::vector<NameCase> nameCases()
{
    const auto freeRoute = [] { return test::freeRouteJson(); };
    const auto authored = [] { return withActorsPropsAndLoops(); };
    // Each setter overwrites a name that already exists or adds one more entry, such as a
    // requirement, a four-frame clip, a supporting clip, an environment state or an outfit key.
    return {
        {"Format", authored, [](Document& d, const std::string& n) { d.format = n; }, "the format"},
        {"Performer", authored, [](Document& d, const std::string& n) { d.performer = n; }, "the performer"},
        {"Capability", authored, [](Document& d, const std::string& n) { d.requirements.push_back(n); },
            "a capability"},
        {"Layout grid", authored, [](Document& d, const std::string& n) { d.layout.grid = n; }, "the layout grid"},
        {"Contract clip", authored, [](Document& d, const std::string& n) { d.sprite.clips[n] = 4; },
            "a clip of the sprite contract"},
        {"Supporting clip", authored, [](Document& d, const std::string& n) { d.sprite.supportingClips.push_back(n); },
            "a supporting clip of the sprite contract"},
        {"Phase clip", authored, [](Document& d, const std::string& n) { d.round->exit[0].clip = n; },
            "the clip of a phase"},
        {"Phase scene key", authored,
            [](Document& d, const std::string& n) {
                // Points the first phase of the third transition at a scene key.
                d.round->transitions[2][0].position.at = {Document::SceneReference::Scene {n}};
            },
            "a scene key"},
        {"Anchor clip", authored,
            [](Document& d, const std::string& n) {
                // Gives the first returning phase a hidden position whose anchor names the clip.
                d.round->returning[0].hiddenPosition
                    = Document::Placement {{Document::SceneReference::Index {0}}, {Document::Anchor::Frame {n, 0}}};
            },
            "the clip of an anchor"},
        {"Actor id", authored, [](Document& d, const std::string& n) { d.actors[0].id = n; }, "the id of an actor"},
        {"Actor scene key", authored,
            [](Document& d, const std::string& n) {
                d.actors[0].position.at = {Document::SceneReference::Scene {n}};
            },
            "a scene key"},
        {"Prop image", authored, [](Document& d, const std::string& n) { (*d.props)[0].image = n; },
            "the image of a prop"},
        {"Environment state", authored,
            [](Document& d, const std::string& n) { (*d.environment)[0].states.push_back(n); },
            "a state of an environment loop"},
        {"Outfit", freeRoute, [](Document& d, const std::string& n) { d.freeRoute->outfits["mira/s4"] = n; },
            "an outfit"},
        {"Outfit scene key", freeRoute, [](Document& d, const std::string& n) { d.freeRoute->outfits[n] = "red"; },
            "a scene key of the outfits"},
        {"State", freeRoute, [](Document& d, const std::string& n) { d.freeRoute->states.jump = n; },
            "a state name"},
        {"Step state", freeRoute, [](Document& d, const std::string& n) { d.freeRoute->climb.finish[0].state = n; },
            "the state of a step"},
    };
}

class OverlongNames : public testing::TestWithParam<NameCase> { };

// A name is matched against the sprite folder and the stage, so it is never
// shortened: a document with one longer than any real name is not used.
TEST_P(OverlongNames, MakeTheDocumentUnusable)
{
    const NameCase& c = GetParam();
    // A name of exactly nameLimit bytes passes boundDocumentTexts.
    Document longest = *test::decoded(c.document());
    c.set(longest, std::string(nameLimit, 'n'));
    EXPECT_TRUE(boundDocumentTexts(longest));

    Document overlong = *test::decoded(c.document());
    c.set(overlong, std::string(nameLimit + 1, 'n'));
    testing::internal::CaptureStderr();
    // One byte more makes boundDocumentTexts return false, and the log names the kind of name, its
    // size, and that the document is not used.
    EXPECT_FALSE(boundDocumentTexts(overlong));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(c.logged + " (" + std::to_string(nameLimit + 1) + " bytes) is not used"), std::string::npos)
        << log;
    EXPECT_NE(log.find("the document is not used"), std::string::npos) << log;
    EXPECT_LT(log.size(), 600u);
}

INSTANTIATE_TEST_SUITE_P(Names, OverlongNames, testing::ValuesIn(nameCases()), test::NamedByContent());

// The same through the reader, with a name of 4 MiB that the sprite contract
// and the phases agree on, so that nothing else refuses the document.
TEST(OverlongNames, AreNotReadAsADocument)
{
    // The contract's only clip becomes the placeholder with 12 frames. Every quoted walk in the
    // written text then becomes the placeholder too, so the phases and the contract agree on the
    // name.
    Json json = test::authoredJson(2, 3);
    json["sprite"]["clips"] = {{"@row@", 12}};
    std::string bytes = dumpJson(json);
    const std::string row = rowOf(std::size_t(4) << 20);
    // The placeholder holds no walk, so the search can resume where it replaced.
    for (std::size_t at = bytes.find("\"walk\""); at != std::string::npos; at = bytes.find("\"walk\"", at))
        bytes.replace(at, 6, "\"@row@\"");
    // Each row is spliced in place of a placeholder, and the search resumes after the inserted
    // row.
    for (std::size_t at = bytes.find("@row@"); at != std::string::npos; at = bytes.find("@row@", at + row.size()))
        bytes.replace(at, 5, row);
    std::string log;
    // The reader refuses the document, naming the clip of the sprite contract with the row's size.
    EXPECT_FALSE(decodedLogging(bytes, log));
    EXPECT_NE(log.find("a clip of the sprite contract (" + std::to_string(row.size()) + " bytes)"), std::string::npos)
        << log.substr(0, 400);
    EXPECT_LT(log.size(), 600u);
}

} // namespace
} // namespace pellowmar
