// The account page's rules: which elements it shows for each state of the
// store, which controls can be used, the failure texts, the passkey dates and
// the privacy link.
#include "accounts/account-page-state.h"
#include "tests/support/text-rows.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

using Page = AccountStore::Page;

// Builds an account with id A1. It has one identity, with link time 0, per provider name, and
// `passkeys` passkeys named key0, key1 and so on. All passkeys share the creation time 1 700 000
// 000 000 ms, so their order can only come from insertion. For example, accountWith({"apple"}, 2)
// has one identity and the passkeys key0 and key1.
PellowmarAccount accountWith(std::vector<std::string> providers, int passkeys = 0)
{
    PellowmarAccount account;
    account.accountId = "A1";
    for (auto& provider : providers)
        account.identities.push_back({std::move(provider), 0});
    for (int i = 0; i < passkeys; ++i)
        account.passkeys.push_back({"key" + std::to_string(i), 1'700'000'000'000.0});
    return account;
}

// One state of the store and the elements it must show.
struct VisibilityCase {
    const char* name;
    AccountPageInputs inputs;
    AccountContent content;
    bool recheck;
    bool cancel;
    bool signOutPill;
};

// Lets gtest print the case's name in failure messages instead of the struct's bytes.
void PrintTo(const VisibilityCase& c, std::ostream* out) { *out << c.name; }

AccountPageInputs inputs(Page page, std::optional<PellowmarAccount> account = {}, bool credential = false,
    bool pending = false, AccountSection section = AccountSection::all)
{
    AccountPageInputs in;
    in.page = page;
    in.account = std::move(account);
    // Giving an account sets hasCredential, so no signed-in case can lack a credential. The flag
    // alone, with no account, gives the credentialHeld state.
    in.hasCredential = credential || in.account.has_value();
    in.hasPendingFlow = pending;
    in.section = section;
    // All three providers are offered by default. Tests that check disabled controls replace this
    // map.
    in.providers = {{"apple", true}, {"google", true}, {"passkey", true}};
    return in;
}

class AccountPageVisibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(AccountPageVisibility, showsTheElementsOfItsState)
{
    const VisibilityCase& c = GetParam();
    // These inputs set neither busy nor a failure code, so every case also expects no failure text
    // and no busy indicator.
    const AccountPageState state = accountPageState(c.inputs);
    EXPECT_EQ(state.content, c.content);
    EXPECT_EQ(state.showsRecheck, c.recheck);
    EXPECT_EQ(state.showsCancel, c.cancel);
    EXPECT_EQ(state.showsSignOutPill, c.signOutPill);
    EXPECT_FALSE(state.failureText);
    EXPECT_FALSE(state.showsBusy);
}

// The cases show the following. Only the account page with section all shows the sign-out pill;
// the security section hides it. A pending flow adds recheck and cancel. Reauth without a pending
// flow shows cancel but not recheck. Each confirmation page shows both.
INSTANTIATE_TEST_SUITE_P(States, AccountPageVisibility,
    ::testing::Values(
        VisibilityCase {"signedOut", inputs(Page::account), AccountContent::signedOut, false, false, false},
        VisibilityCase {"credentialHeld", inputs(Page::account, {}, true), AccountContent::credentialHeld, false, false, false},
        VisibilityCase {"signedInAll", inputs(Page::account, accountWith({"apple"})), AccountContent::signedIn, false, false, true},
        VisibilityCase {"signedInSecurity", inputs(Page::account, accountWith({"apple"}), true, false, AccountSection::security),
            AccountContent::signedIn, false, false, false},
        VisibilityCase {"signedInWithPendingFlow", inputs(Page::account, accountWith({"apple"}), true, true),
            AccountContent::signedIn, true, true, true},
        VisibilityCase {"providerChoice", inputs(Page::providerChoice, {}, false, true), AccountContent::providerChoice, true, true, false},
        VisibilityCase {"reauthWithoutPendingFlow", inputs(Page::reauth, accountWith({"apple"})), AccountContent::reauth, false, true, false},
        VisibilityCase {"linkConfirm", inputs(Page::linkConfirm, accountWith({"apple"}), true, true), AccountContent::linkConfirm, true, true, false},
        VisibilityCase {"deleteConfirm", inputs(Page::deleteConfirm, accountWith({"apple"}), true, true), AccountContent::deleteConfirm, true, true, false},
        VisibilityCase {"passkeyRemoveConfirm", inputs(Page::passkeyRemoveConfirm, accountWith({"apple"}, 1), true, true),
            AccountContent::passkeyRemoveConfirm, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountPageState, busyDisablesEveryPillButCancelAndShowsTheIndicator)
{
    // The account holds only Apple and one passkey, and every provider is offered, so any disabled
    // control here is due to busy alone.
    AccountPageInputs in = inputs(Page::account, accountWith({"apple"}, 1), true, true);
    in.busy = true;
    const AccountPageState state = accountPageState(in);
    EXPECT_TRUE(state.showsBusy);
    EXPECT_FALSE(state.pillsEnabled);
    EXPECT_TRUE(state.showsCancel); // "取消" has no disabled state
    EXPECT_FALSE(state.addPasskeyEnabled);
    // methods[1] is the Google row, which is unlinked here, so its link pill would be enabled if
    // the store were not busy.
    EXPECT_FALSE(state.methods[1].linkEnabled);
    EXPECT_FALSE(state.appleEnabled || state.googleEnabled || state.passkeyEnabled);
}

TEST(AccountPageState, signInMethodsAreAppleThenGoogleAndAnUnknownProviderAddsNoRow)
{
    // The account also has a facebook identity, but the rows stay Apple then Google. Only apple is
    // offered, which matters for Google's link pill below.
    AccountPageInputs in = inputs(Page::account, accountWith({"apple", "facebook"}));
    in.providers = {{"apple", true}};
    const AccountPageState state = accountPageState(in);
    ASSERT_EQ(state.methods.size(), 2u);
    EXPECT_EQ(state.methods[0].name, "Apple");
    EXPECT_TRUE(state.methods[0].linked);
    EXPECT_EQ(state.methods[1].name, "Google");
    EXPECT_FALSE(state.methods[1].linked);
    EXPECT_EQ(state.methods[1].linkTitle, "关联 Google");
    // The Apple row's link title must be one that the helper finds no interface language missing
    // from.
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(state.methods[0].linkTitle), std::vector<std::string> {});
    // The service does not offer Google: its link pill is disabled.
    EXPECT_FALSE(state.methods[1].linkEnabled);
    in.providers = {{"apple", true}, {"google", true}};
    EXPECT_TRUE(accountPageState(in).methods[1].linkEnabled);
}

TEST(AccountPageState, passkeysInTheAccountsOrderAndTheirAddPill)
{
    // With two passkeys but passkey not offered, the list is still shown while the add pill stays
    // disabled.
    AccountPageInputs in = inputs(Page::account, accountWith({"google"}, 2));
    in.providers = {{"google", true}};
    AccountPageState state = accountPageState(in);
    ASSERT_EQ(state.passkeys.size(), 2u);
    EXPECT_EQ(state.passkeys[0].id, "key0");
    EXPECT_EQ(state.passkeys[1].id, "key1");
    EXPECT_FALSE(state.addPasskeyEnabled);
    // operator[] adds passkey to the offered map, which alone enables the add pill.
    in.providers["passkey"] = true;
    EXPECT_TRUE(accountPageState(in).addPasskeyEnabled);
    // An account without passkeys gives an empty list.
    in.account = accountWith({"google"});
    EXPECT_TRUE(accountPageState(in).passkeys.empty());
}

TEST(AccountPageState, signedOutEnablesOnlyTheOfferedProviders)
{
    AccountPageInputs in = inputs(Page::account);
    in.providers = {{"apple", true}};
    AccountPageState state = accountPageState(in);
    EXPECT_TRUE(state.appleEnabled);
    EXPECT_FALSE(state.googleEnabled);
    EXPECT_FALSE(state.passkeyEnabled);
    // A provider listed as false counts the same as one missing from the map.
    in.providers = {{"apple", true}, {"google", false}};
    EXPECT_FALSE(accountPageState(in).googleEnabled);
    // Before the service's configuration reply nothing is offered.
    in.providers.clear();
    state = accountPageState(in);
    EXPECT_FALSE(state.appleEnabled || state.googleEnabled || state.passkeyEnabled);
}

TEST(AccountPageState, reauthenticationOffersTheAccountsIdentitiesAndItsPasskeys)
{
    // Buttons follow the account's identity order. The third identity, "other", is expected as a
    // google button. A single passkey is enough to offer passkey reauthentication.
    AccountPageState state = accountPageState(inputs(Page::reauth, accountWith({"google", "apple", "other"}, 1)));
    EXPECT_EQ(state.reauthButtons, (std::vector<std::string> {"google", "apple", "google"}));
    EXPECT_TRUE(state.showsReauthPasskey);
    state = accountPageState(inputs(Page::reauth, accountWith({"apple"})));
    EXPECT_FALSE(state.showsReauthPasskey);
    // No account held: the title and text alone, and "取消".
    state = accountPageState(inputs(Page::reauth));
    EXPECT_TRUE(state.reauthButtons.empty());
    EXPECT_FALSE(state.showsReauthPasskey);
    EXPECT_TRUE(state.showsCancel);
}

TEST(AccountPageState, linkConfirmationNamesTheProviderAndGoogleWithoutOne)
{
    // The name comes from providerIdentity. When none is set, the name shown is Google.
    AccountPageInputs in = inputs(Page::linkConfirm, accountWith({"google"}));
    in.providerIdentity = "apple";
    EXPECT_EQ(accountPageState(in).linkProviderName, "Apple");
    in.providerIdentity = "google";
    EXPECT_EQ(accountPageState(in).linkProviderName, "Google");
    in.providerIdentity.reset();
    EXPECT_EQ(accountPageState(in).linkProviderName, "Google");
}

// A failure text case: the service's code, the expected text, and an optional keychain problem.
struct FailureCase {
    const char* code;
    const char* text;
    std::optional<KeychainProblem> keychainProblem = std::nullopt;

    std::string name() const
    {
        // Codes alone are unique except KEYCHAIN_UNAVAILABLE, so a suffix keeps gtest names
        // distinct. For example, the noService case is named KEYCHAIN_UNAVAILABLE_noService.
        if (!keychainProblem)
            return code;
        return std::string(code) + (*keychainProblem == KeychainProblem::noService ? "_noService" : "_locked");
    }
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name(); }

class AccountFailureText : public ::testing::TestWithParam<FailureCase> {};

TEST_P(AccountFailureText, isChosenByTheCode)
{
    // Checked directly and again through accountPageState, so the page must pass the code and
    // keychain problem on unchanged.
    EXPECT_EQ(accountFailureText(GetParam().code, GetParam().keychainProblem), GetParam().text);
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(GetParam().text), std::vector<std::string> {});
    AccountPageInputs in = inputs(Page::account);
    in.failureCode = GetParam().code;
    in.keychainProblem = GetParam().keychainProblem;
    EXPECT_EQ(accountPageState(in).failureText, GetParam().text);
}

// Several codes share one text. KEYCHAIN_UNAVAILABLE with no problem gets the same text as locked.
// An unlisted code such as SOMETHING_NEW falls back to the general text.
INSTANTIATE_TEST_SUITE_P(Codes, AccountFailureText,
    ::testing::Values(FailureCase {"NOT_CONFIGURED", "此登录方式暂不可用，请选择其他方式。"},
        FailureCase {"SESSION_EXPIRED", "登录已过期"},
        FailureCase {"ACCOUNT_DELETED", "登录已过期"},
        FailureCase {"ACCOUNT_CHANGED", "登录已过期"},
        FailureCase {"RATE_LIMITED", "操作过于频繁，请稍后重试。"},
        FailureCase {"IDENTITY_CONFLICT", "此身份已关联账户，请使用原登录方式。"},
        FailureCase {"PROVIDER_ALREADY_LINKED", "此身份已关联账户，请使用原登录方式。"},
        FailureCase {"ACCOUNT_MISMATCH", "请选择当前账户已关联的身份。"},
        FailureCase {"PROVIDER_CANCELLED", "已取消授权，原作品与草稿保留。"},
        FailureCase {"PASSKEY_REJECTED", "Passkey 验证未通过，请重试或使用 Apple／Google。"},
        FailureCase {"PROOF_INVALID", "操作已过期，请重新开始。"},
        FailureCase {"TRANSACTION_EXPIRED", "操作已过期，请重新开始。"},
        FailureCase {"NETWORK_UNKNOWN", "网络中断，结果尚未确认。请查询原操作或重试。"},
        FailureCase {"KEYCHAIN_UNAVAILABLE", "无法访问系统密钥环，请解锁后重试。"},
        FailureCase {"KEYCHAIN_UNAVAILABLE", "无法访问系统密钥环，请解锁后重试。", KeychainProblem::locked},
        FailureCase {"KEYCHAIN_UNAVAILABLE", "没有正在运行的密钥环服务，请安装或启动一个后重试。", KeychainProblem::noService},
        FailureCase {"STATE_INVALID", "操作未完成，请重试或选择其他登录方式。"},
        FailureCase {"INVALID_RESPONSE", "操作未完成，请重试或选择其他登录方式。"},
        FailureCase {"PROVIDER_UNAVAILABLE", "操作未完成，请重试或选择其他登录方式。"},
        FailureCase {"SOMETHING_NEW", "操作未完成，请重试或选择其他登录方式。"}),
    [](const auto& info) { return info.param.name(); });

// A date case: a time zone name, an interface language and the exact text expected.
struct DateCase {
    const char* name;
    const char* zone;
    UILanguage language;
    const char* shown;
};

void PrintTo(const DateCase& c, std::ostream* out) { *out << c.name; }

class PasskeyDate : public ::testing::TestWithParam<DateCase> {};

// 1 700 000 000 000 ms is 14 November 2023, 22:13:20 UTC.
TEST_P(PasskeyDate, isTheCalendarDateOfTheTimeZone)
{
    EXPECT_EQ(passkeyDateText(1'700'000'000'000.0, GetParam().language, GetParam().zone), GetParam().shown);
}

// The instant is 22:13 UTC on the 14th. That is 00:13 on the 15th at GMT+02:00 and 07:13 on the
// 15th in Tokyo, but 17:13 on the 14th in New York (UTC−5 in November).
INSTANTIATE_TEST_SUITE_P(Zones, PasskeyDate,
    ::testing::Values(DateCase {"utcEnglish", "UTC", UILanguage::en, "Nov 14, 2023"},
        DateCase {"utcPlus2English", "GMT+02:00", UILanguage::en, "Nov 15, 2023"},
        DateCase {"tokyoJapanese", "Asia/Tokyo", UILanguage::ja, "2023/11/15"},
        DateCase {"newYorkGerman", "America/New_York", UILanguage::de, "14.11.2023"},
        DateCase {"utcChinese", "UTC", UILanguage::zh, "2023年11月14日"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccountPrivacyURL, namesTheLanguageInLowerCase)
{
    // The language tag is written in lower case (zhHant becomes zh-hant). A trailing slash on the
    // base does not double the slash before the tag.
    EXPECT_EQ(accountPrivacyURL("https://pellowmar.example", UILanguage::zhHant),
        "https://pellowmar.example/zh-hant/account/?action=privacy");
    EXPECT_EQ(accountPrivacyURL("https://pellowmar.example/", UILanguage::en),
        "https://pellowmar.example/en/account/?action=privacy");
    // No website, no link: never an address relative to whatever opens it.
    EXPECT_EQ(accountPrivacyURL("", UILanguage::en), std::nullopt);
}

} // namespace
} // namespace pellowmar
