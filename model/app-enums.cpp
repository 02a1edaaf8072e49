/*
 * Converts settings categories and frequencies to and from their stored raw values, using two
 * constant tables, and answers each frequency's rest and label. Detection steps are checked by
 * range instead.
 */
#include "model/app-enums.h"

#include <array>
#include <utility>

namespace pellowmar {

namespace {

// Lookups index this table by the enumeration's integer value, so row i must hold case i in
// declaration order.
constexpr std::array<std::pair<SettingsCategory, std::string_view>, 5> categoryRawValues {{
    {SettingsCategory::Account, "登录与安全"},
    {SettingsCategory::General, "通用"},
    {SettingsCategory::Desktop, "桌面布置"},
    {SettingsCategory::Data, "本地数据"},
    {SettingsCategory::Updates, "App 更新"},
}};

struct FrequencyRow {
    Frequency frequency;
    std::string_view rawValue;
    double rest;
    std::string_view label;
};

constexpr std::array<FrequencyRow, 4> frequencies {{
    {Frequency::Loop, "loop", 0, "一直循环"},
    {Frequency::OneMinute, "1m", 60, "间隔 1 分钟"},
    {Frequency::FiveMinutes, "5m", 300, "间隔 5 分钟"},
    {Frequency::FifteenMinutes, "15m", 900, "间隔 15 分钟"},
}};

// Indexes directly, with no search. For example, FiveMinutes is 2, so row 2 gives "5m" and 300
// seconds.
const FrequencyRow& rowOf(Frequency frequency) { return frequencies[static_cast<std::size_t>(frequency)]; }

} // namespace

std::string_view rawValue(SettingsCategory category)
{
    return categoryRawValues[static_cast<std::size_t>(category)].second;
}

// A linear scan with exact comparison. Text matching no row, such as "10m" for frequencies, gives
// none.
std::optional<SettingsCategory> settingsCategoryFromRawValue(std::string_view text)
{
    for (const auto& [category, raw] : categoryRawValues)
        if (raw == text)
            return category;
    return std::nullopt;
}

std::string_view rawValue(Frequency frequency) { return rowOf(frequency).rawValue; }

std::optional<Frequency> frequencyFromRawValue(std::string_view text)
{
    for (const auto& row : frequencies)
        if (row.rawValue == text)
            return row.frequency;
    return std::nullopt;
}

double restSeconds(Frequency frequency) { return rowOf(frequency).rest; }

std::string_view label(Frequency frequency) { return rowOf(frequency).label; }

std::optional<DetectionStep> detectionStepFromRawValue(int value)
{
    // The steps run contiguously from 0 to Complete (4), so a range check suffices: -1 or 5 give
    // none.
    if (value < 0 || value > static_cast<int>(DetectionStep::Complete))
        return std::nullopt;
    return static_cast<DetectionStep>(value);
}

} // namespace pellowmar
