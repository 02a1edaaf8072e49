/*
 * Tests how locale identifiers and the session environment become an interface language, and what
 * depends on that language. A parameterised suite feeds lists of identifiers to
 * UILanguage::resolve. Other tests fix the raw codes, endonyms and listing order,
 * LanguagePreference parsing and its JSON form, and how LANGUAGE, LC_ALL, LC_MESSAGES and LANG
 * become a preferred-language list. The last checks the CJK cascade face chosen by interfaceFont.
 * Tests that change the process-wide current language set it back to zh before they end, because
 * another test expects zh as the starting value.
 */
#include "text/interface-font.h"
#include "base/json.h"
#include "tests/support/case-name.h"
#include "text/language-json.h"
#include "text/language-preference.h"
#include "text/preferred-languages.h"
#include "text/ui-language.h"

#include "tests/support/scoped-env.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// One row of the parameterised suite: identifiers in preference order and the language resolve
// must return for them.
struct ResolveCase {
    std::vector<std::string> identifiers;
    UILanguage expected;
};

// gtest uses this to describe a failing row: the identifiers in brackets, then the expected raw
// code.
void PrintTo(const ResolveCase& testCase, std::ostream* out)
{
    *out << "[";
    for (const auto& identifier : testCase.identifiers)
        *out << '"' << identifier << "\" ";
    *out << "] -> " << testCase.expected.rawValue();
}

class ResolveTest : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, PicksTheInterfaceLanguage)
{
    EXPECT_EQ(UILanguage::resolve(GetParam().identifiers), GetParam().expected);
}

// The rows pin these rules. Unsupported or absent identifiers fall back to en. Underscores and any
// letter case are accepted. Empty or malformed entries are skipped, and the first supported entry
// wins, so pt gives way to de-CH. Chinese in TW, HK or MO, or with Hant, is traditional; CN, SG
// and bare zh are simplified. An explicit script beats the region, so zh-Hans-HK is simplified.
// yue is not treated as Chinese, so ja wins there.
INSTANTIATE_TEST_SUITE_P(Identifiers, ResolveTest,
    testing::Values(ResolveCase{{}, UILanguage::en}, ResolveCase{{"pt-BR"}, UILanguage::en},
        ResolveCase{{"zh-TW"}, UILanguage::zhHant}, ResolveCase{{"zh_HK"}, UILanguage::zhHant},
        ResolveCase{{"zh-MO"}, UILanguage::zhHant}, ResolveCase{{"zh-Hant"}, UILanguage::zhHant},
        ResolveCase{{"zh"}, UILanguage::zh}, ResolveCase{{"zh-CN"}, UILanguage::zh},
        ResolveCase{{"zh-SG"}, UILanguage::zh}, ResolveCase{{"zh-Hans-HK"}, UILanguage::zh},
        ResolveCase{{"zh-Hant-CN"}, UILanguage::zhHant}, ResolveCase{{"zh-SG", "ja"}, UILanguage::zh},
        ResolveCase{{"yue-Hant-HK", "ja"}, UILanguage::ja}, ResolveCase{{"EN_us"}, UILanguage::en},
        ResolveCase{{"en-GB"}, UILanguage::en}, ResolveCase{{"", "--", "fr-CA"}, UILanguage::fr},
        ResolveCase{{"pt", "de-CH", "en"}, UILanguage::de}, ResolveCase{{"KO_kr"}, UILanguage::ko},
        ResolveCase{{"es-419"}, UILanguage::es}, ResolveCase{{"zh-Hans", "ja"}, UILanguage::zh},
        // "hans" must be its own part, not a prefix of one.
        ResolveCase{{"zh-hansx-tw"}, UILanguage::zhHant}),
    test::NamedByContent());

TEST(UILanguageTest, CodesAndEndonymsRoundTripInListingOrder)
{
    // Listing order with code and endonym; simplified Chinese is coded zh-Hans here, although
    // resolve also accepts bare zh.
    const std::vector<std::pair<std::string, std::string>> expected{{"zh-Hans", "简体中文"}, {"zh-Hant", "繁體中文"},
        {"en", "English"}, {"fr", "Français"}, {"de", "Deutsch"}, {"ja", "日本語"}, {"ko", "한국어"},
        {"es", "Español"}};
    ASSERT_EQ(UILanguage::allCases().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const UILanguage language = UILanguage::allCases()[i];
        EXPECT_EQ(language.rawValue(), expected[i].first);
        EXPECT_EQ(language.endonym(), expected[i].second);
        EXPECT_EQ(UILanguage::fromRawValue(expected[i].first), language);
    }
    // fromRawValue takes only the exact codes above, so other letter cases, bare zh, regional
    // forms and system all give nullopt.
    for (const char* wrong : {"zh-hans", "ZH-Hans", "zh", "EN", "", "en-US", "system"})
        EXPECT_EQ(UILanguage::fromRawValue(wrong), std::nullopt) << wrong;
}

TEST(LanguagePreferenceTest, RawValuesAreCaseSensitiveAndResolveToTheirLanguage)
{
    // system comes first, ahead of one preference per UI language.
    ASSERT_EQ(LanguagePreference::allCases().front(), LanguagePreference::system);
    EXPECT_EQ(LanguagePreference(LanguagePreference::system).rawValue(), "system");
    // Each UI language has a preference with the same raw code, and that preference resolves
    // straight back to it.
    for (UILanguage language : UILanguage::allCases()) {
        const auto preference = LanguagePreference::fromRawValue(language.rawValue());
        ASSERT_TRUE(preference.has_value()) << language.rawValue();
        EXPECT_EQ(preference->rawValue(), language.rawValue());
        EXPECT_EQ(preference->resolved(), language);
    }
    EXPECT_EQ(LanguagePreference::fromRawValue("system"), LanguagePreference::system);
    for (const char* wrong : {"zh-hans", "System", "", "auto"})
        EXPECT_EQ(LanguagePreference::fromRawValue(wrong), std::nullopt) << wrong;
}

TEST(LanguagePreferenceTest, JsonIsThePlainRawValue)
{
    // The JSON form is the raw code as a plain string; an unknown code or a non-string value
    // throws JsonError instead of falling back.
    EXPECT_EQ(JsonCoding<LanguagePreference>::write(LanguagePreference::zhHant), Json("zh-Hant"));
    EXPECT_EQ(JsonCoding<LanguagePreference>::read(Json("system")), LanguagePreference::system);
    EXPECT_EQ(JsonCoding<UILanguage>::read(Json("ko")), UILanguage::ko);
    EXPECT_THROW(JsonCoding<LanguagePreference>::read(Json("zh-hans")), JsonError);
    EXPECT_THROW(JsonCoding<UILanguage>::read(Json(3)), JsonError);
}

// The four LocaleEnvironment fields are, in order, LANGUAGE, LC_ALL, LC_MESSAGES and LANG, with
// nullopt meaning unset, as the cases below show.
struct EnvironmentCase {
    const char* name;
    LocaleEnvironment environment;
    std::vector<std::string> expected;
};

TEST(PreferredLanguagesTest, FollowTheLocaleVariablesAsTheCLibraryDoes)
{
    // The locale is the first non-empty value of LC_ALL, LC_MESSAGES and LANG, with codeset and
    // @modifier cut off, so an empty LC_ALL counts as unset. LANGUAGE, a colon list, is read only
    // when such a locale exists and is not C or C.UTF-8. Its entries then come before the locale's
    // own name, with empty entries and repeats dropped.
    const std::vector<EnvironmentCase> cases{
        {"nothing set", {}, {}},
        {"LANG only", {std::nullopt, std::nullopt, std::nullopt, "de_CH.UTF-8"}, {"de_CH"}},
        {"LC_ALL beats the rest", {std::nullopt, "ja_JP.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8"}, {"ja_JP"}},
        {"LC_MESSAGES beats LANG", {std::nullopt, "", "fr_FR.UTF-8", "de_DE.UTF-8"}, {"fr_FR"}},
        {"LANGUAGE list first", {"zh_TW:en", std::nullopt, std::nullopt, "de_DE.UTF-8"}, {"zh_TW", "en", "de_DE"}},
        {"modifier cut off", {std::nullopt, std::nullopt, std::nullopt, "sr_RS.UTF-8@latin"}, {"sr_RS"}},
        {"C locale disables LANGUAGE", {"fr", "C", std::nullopt, "de_DE.UTF-8"}, {}},
        {"C.UTF-8 locale", {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8"}, {}},
        {"LANGUAGE without a locale is ignored", {"fr", std::nullopt, std::nullopt, std::nullopt}, {}},
        {"empty and repeated entries", {"::ko:ko_KR:", std::nullopt, std::nullopt, "ko_KR.UTF-8"}, {"ko", "ko_KR"}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(preferredLanguages(testCase.environment), testCase.expected) << testCase.name;
}

// system resolves through the real process environment; each ScopedEnv sets or unsets one variable
// for the test and restores it at scope end.
TEST(PreferredLanguagesTest, SystemPreferenceReadsTheSessionEnvironment)
{
    test::ScopedEnv language("LANGUAGE", "de_CH:en");
    test::ScopedEnv all("LC_ALL", std::nullopt);
    test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    test::ScopedEnv lang("LANG", "en_US.UTF-8");
    // LANGUAGE de_CH:en comes ahead of LANG, so the result is de rather than en.
    EXPECT_EQ(LanguagePreference(LanguagePreference::system).resolved(), UILanguage::de);

    // A second LC_ALL guard set to POSIX turns the result to en, so LANGUAGE no longer yields de.
    test::ScopedEnv portable("LC_ALL", "POSIX");
    EXPECT_EQ(LanguagePreference(LanguagePreference::system).resolved(), UILanguage::en);
}

TEST(UILanguageTest, CurrentStartsChineseAndIsSettable)
{
    // The current language starts as zh; the last line restores it so later tests see that value.
    EXPECT_EQ(UILanguage::current(), UILanguage::zh);
    UILanguage::setCurrent(UILanguage::ko);
    EXPECT_EQ(UILanguage::current(), UILanguage::ko);
    UILanguage::setCurrent(UILanguage::zh);
}

// Only zh, zhHant, ja and ko get a cascade face, and it has just two weights: medium and lighter
// map to regular, semibold and heavier map to bold. The font itself keeps the requested weight and
// size whatever the cascade is.
TEST(InterfaceFontTest, CascadesTheLanguagesCjkFaceByWeight)
{
    struct Case {
        UILanguage language;
        FontWeight weight;
        std::optional<CascadeFace> cascade;
    };
    const std::vector<Case> cases{
        {UILanguage::zhHant, FontWeight::medium, CascadeFace{"Noto Sans CJK TC", FontWeight::regular}},
        {UILanguage::zhHant, FontWeight::semibold, CascadeFace{"Noto Sans CJK TC", FontWeight::bold}},
        {UILanguage::zhHant, FontWeight::bold, CascadeFace{"Noto Sans CJK TC", FontWeight::bold}},
        {UILanguage::zh, FontWeight::regular, CascadeFace{"Noto Sans CJK SC", FontWeight::regular}},
        {UILanguage::zh, FontWeight::heavy, CascadeFace{"Noto Sans CJK SC", FontWeight::bold}},
        {UILanguage::ja, FontWeight::light, CascadeFace{"Noto Sans CJK JP", FontWeight::regular}},
        {UILanguage::ko, FontWeight::black, CascadeFace{"Noto Sans CJK KR", FontWeight::bold}},
        {UILanguage::en, FontWeight::bold, std::nullopt},
        {UILanguage::de, FontWeight::regular, std::nullopt},
    };
    for (const auto& testCase : cases) {
        const InterfaceFont font = interfaceFont(testCase.language, 15, testCase.weight);
        EXPECT_EQ(font.cascade, testCase.cascade) << testCase.language.rawValue();
        EXPECT_EQ(font.weight, testCase.weight);
        EXPECT_EQ(font.pointSize, 15);
    }
    UILanguage::setCurrent(UILanguage::zhHant);
    // uiFont is interfaceFont for whatever language is current.
    EXPECT_EQ(uiFont(12, FontWeight::regular), interfaceFont(UILanguage::zhHant, 12, FontWeight::regular));
    UILanguage::setCurrent(UILanguage::zh);
}

} // namespace
} // namespace pellowmar
