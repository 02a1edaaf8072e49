#pragma once
// What the settings panel shows, decided from the model's state: the
// sidebar's categories and titles, the status line, the local data card, the
// clear-data dialog's texts, the language menu's options and the help page's
// questions. Texts come back in the given interface language.
#include "model/app-enums.h"

#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

struct ModelState;
class UILanguage;

// The sidebar's rows in order: the update category only while the app has an
// updater.
std::vector<SettingsCategory> sidebarCategories(bool hasUpdater);
// The category's source title; the account category reads "登录 / 注册" until
// there is an account or a stored credential.
std::string categoryTitle(SettingsCategory category, bool accountKnown);
std::string categorySymbol(SettingsCategory category);
// The line under a category: the inline status, else the notice, else none.
std::optional<std::string> settingsStatusLine(const ModelState& state);

// The local data card.
enum class LocalDataBody { error, usage, nothing };
struct LocalDataCard {
    std::string total; // the size, or what the measurement is doing
    LocalDataBody body = LocalDataBody::nothing;
    std::string clearAllTitle;
    bool clearAllEnabled = false;
    bool operator==(const LocalDataCard&) const = default;
};
LocalDataCard localDataCard(const ModelState& state);

// The clear-data dialog for the model's `cleanupPerformer` (none: everything).
// `inUse` says whether that performer is the draft's, the published or the
// pending one. Rows: the message, the size line (when known), what happens
// next, and the kept-items note (muted) when the app quits.
struct ClearDataTexts {
    std::string title;
    std::string message;
    std::optional<std::string> size;
    std::string consequence;
    std::optional<std::string> keptNote;
    std::string confirmTitle;
    bool quits = false;
    bool operator==(const ClearDataTexts&) const = default;
};
ClearDataTexts clearDataTexts(const ModelState& state, bool inUse);

// The language menu: "system" and the eight interface languages, each with its
// title ("跟随系统" in `language`, else the language's own name).
struct LanguageOption {
    std::string id;
    std::string title;
    bool operator==(const LanguageOption&) const = default;
};
std::vector<LanguageOption> languageOptions(UILanguage language);
// The menu's spoken value for a stored preference ("system" or a code).
std::string languageMenuValue(const std::string& preference, UILanguage language);

// The help page's questions and answers, as source texts. Answers that tell a
// Mac user where to click are worded for the widget host on Linux.
struct HelpQuestion {
    std::string question;
    std::string answer;
};
const std::vector<HelpQuestion>& helpQuestions();

} // namespace pellowmar
