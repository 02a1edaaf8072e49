// A person whose desktop speaks French or Japanese starts the app for the
// first time: the first download and the home page come up in that language,
// every visible text fits its place, and none is still the source text the
// tables translate. Screenshots go to the test's folder in the build tree.
#include "app/setup-window.h"
#include "base/file.h"
#include "base/json.h"
#include "model/pellowmar-model.h"
#include "tests/app/running-app.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QQuickWindow>

#include <map>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// Source text -> translation, of the interface and content tables of one
// language.
std::map<QString, QString> translations(const std::string& language)
{
    std::map<QString, QString> table;
    for (const char* kind : {"interface", "content"}) {
        const auto file = std::filesystem::path(PELLOWMAR_SOURCE_DIR) / "text/tables" / kind / (language + ".json");
        const Json rows = parseJson(readFile(file));
        for (const auto& [source, translation] : rows.items())
            table[QString::fromStdString(source)] = QString::fromStdString(translation.get<std::string>());
    }
    return table;
}

// What is wrong with the texts the window shows now, one line each.
std::vector<std::string> textFaults(const test::RunningApp& app, const std::map<QString, QString>& table)
{
    std::vector<std::string> faults;
    const QRectF window(QPointF(0, 0), QSizeF(app.window()->size()));
    for (const auto& [text, item] : app.visibleTexts()) {
        const auto row = table.find(text);
        if (row != table.end() && row->second != text)
            faults.push_back("untranslated: " + text.toStdString());
        // Names on cards may end in "…" where the design lets them.
        if (item->property("truncated").toBool() && !item->property("truncates").toBool())
            faults.push_back("cut off: " + text.toStdString());
        const QRectF frame = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!window.contains(frame.adjusted(1, 1, -1, -1)) && !frame.isEmpty())
            faults.push_back("outside the window: " + text.toStdString());
    }
    return faults;
}

class LanguageJourney : public testing::TestWithParam<std::string> {};

TEST_P(LanguageJourney, TheFirstStartShowsTheHomePageInTheDesktopsLanguage)
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("site/v1/manifest.json");
    const std::filesystem::path site = test::demoSite();
    test::widgetApplication();
    test::TestUser user;
    // The desktop's locale, as a login in that language sets it.
    const test::ScopedEnv locale("LANG", GetParam() == "fr" ? "fr_FR.UTF-8" : "ja_JP.UTF-8");
    const test::ScopedEnv language("LANGUAGE", std::nullopt);
    const test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    const test::ScopedEnv all("LC_ALL", std::nullopt);
    test::Companions companions;
    ASSERT_FALSE(companions.serveContent(site).isEmpty());
    ASSERT_TRUE(companions.startWidgetHost());
    const auto table = translations(GetParam());
    const auto folder = test::screenshotFolder("LanguageJourney." + GetParam());

    test::RunningApp app;
    ASSERT_TRUE(app.launch(30s));
    if (!app.model()) {
        ASSERT_TRUE(test::runUntil([&] { return app.item(QStringLiteral("contentDownload")) || app.model(); }, 10s));
        if (!app.model()) {
            app.screenshot(folder / "1-first-download.png");
            for (const std::string& fault : textFaults(app, table))
                ADD_FAILURE() << "first download: " << fault;
        }
    }
    ASSERT_TRUE(test::runUntil([&] { return app.model() != nullptr; }, 120s)) << "the first download did not end";
    EXPECT_EQ(app.model()->language().toStdString(), GetParam());
    ASSERT_TRUE(test::runUntil([&] { return app.item(QStringLiteral("homePage")) != nullptr; }, 10s));
    // The scene pictures and fonts settle in a few frames.
    test::runUntil([] { return false; }, 1s);
    app.screenshot(folder / "2-home.png");
    EXPECT_GT(app.visibleTexts().size(), 10U);
    for (const std::string& fault : textFaults(app, table))
        ADD_FAILURE() << "home page: " << fault;
}

INSTANTIATE_TEST_SUITE_P(Desktop, LanguageJourney, testing::Values("fr", "ja"),
    [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
} // namespace pellowmar
