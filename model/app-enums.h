#pragma once
// The enumerations the model shares with the views and the shell. They are Qt
// enumerations so that QML can name them. QML reaches an enumeration key only
// when the key begins with an upper-case letter, so each key is the case name
// of the design with its first letter raised (`AppPage::Desktop` is the case
// `desktop`). The views register the namespace once, for example
//   qmlRegisterUncreatableMetaObject(pellowmar::AppEnums::staticMetaObject,
//       "Pellowmar.Model", 1, 0, "App", "enumerations only");
// and write the keys with their enumeration: `App.AppPage.Desktop`,
// `App.SettingsCategory.Desktop`.
#include <QObject>

#include <optional>
#include <string_view>

namespace pellowmar {
namespace AppEnums {
Q_NAMESPACE
// Several enumerations share key names (`Desktop`, `Account`), so the keys are
// only reachable through their enumeration.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

// The page the main window shows, in the design's order.
enum class AppPage { Desktop, Settings, Account, Help, Place, Permission, Locating, LocateError, Ready, Resume, SyncError };
Q_ENUM_NS(AppPage)

// The modal dialog over the page.
enum class AppDialog { Performers, Scenes, Layouts, ClearData };
Q_ENUM_NS(AppDialog)

// The categories of the settings page, in sidebar order; stored and compared by
// their raw values (`rawValue`).
enum class SettingsCategory { Account, General, Desktop, Data, Updates };
Q_ENUM_NS(SettingsCategory)

// The rest between rounds.
enum class Frequency { Loop, OneMinute, FiveMinutes, FifteenMinutes };
Q_ENUM_NS(Frequency)

// The steps of a locate run; the integer values are the raw values, and views
// compare steps by them.
enum class DetectionStep { Inventory = 0, Identities = 1, Receipts = 2, Scenes = 3, Complete = 4 };
Q_ENUM_NS(DetectionStep)

// Why a locate run was started (`LocateKind` carries the page a relocation
// returns to).
enum class LocateReason { Relocate, Placement, Content, Resume, Launch, Monitor };
Q_ENUM_NS(LocateReason)

// The three cases of a flow failure.
enum class FailureKind { NotRead, Alignment, Other };
Q_ENUM_NS(FailureKind)

// The synthesised click sounds.
enum class ClickTone { Tap, Select, Toggle, Confirm };
Q_ENUM_NS(ClickTone)

// The five brand pictures.
enum class BrandImage { Wordmark, JapaneseWordmark, ChineseTagline, JapaneseTagline, Symbol };
Q_ENUM_NS(BrandImage)
} // namespace AppEnums

using AppEnums::AppDialog;
using AppEnums::AppPage;
using AppEnums::BrandImage;
using AppEnums::ClickTone;
using AppEnums::DetectionStep;
using AppEnums::FailureKind;
using AppEnums::Frequency;
using AppEnums::LocateReason;
using AppEnums::SettingsCategory;

// The Simplified Chinese titles ("登录与安全", "通用", ...), compared exactly.
std::string_view rawValue(SettingsCategory category);
std::optional<SettingsCategory> settingsCategoryFromRawValue(std::string_view text);

// "loop", "1m", "5m", "15m", as the user defaults store them.
std::string_view rawValue(Frequency frequency);
std::optional<Frequency> frequencyFromRawValue(std::string_view text);
// The rest after a round: 0, 60, 300 or 900 seconds.
double restSeconds(Frequency frequency);
// The source text of the frequency's label ("一直循环", "间隔 1 分钟", ...).
std::string_view label(Frequency frequency);

// The step of raw value 0 to 4; none otherwise.
std::optional<DetectionStep> detectionStepFromRawValue(int value);

} // namespace pellowmar
