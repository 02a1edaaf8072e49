#pragma once
#include "accounts/account-reply.h"
#include "accounts/account-store.h"
#include "text/ui-language.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// Which parts of a signed-in account the account page shows: `all` where the
// page stands alone, `security` inside the settings, which have a sign-out
// control of their own.
enum class AccountSection { all, security };

// What the account page reads of the store, as plain values.
struct AccountPageInputs {
    AccountStore::Page page = AccountStore::Page::account;
    bool busy = false;
    bool hasPendingFlow = false;
    std::optional<std::string> failureCode;
    // Why the keychain refused, with "KEYCHAIN_UNAVAILABLE".
    std::optional<KeychainProblem> keychainProblem;
    std::optional<PellowmarAccount> account;
    bool hasCredential = false;
    std::map<std::string, bool> providers;
    // The provider of the sign-in a link confirmation is about.
    std::optional<std::string> providerIdentity;
    AccountSection section = AccountSection::all;

    static AccountPageInputs of(const AccountStore& store, AccountSection section);
};

// What the page shows in its column below the title and the failure.
enum class AccountContent {
    signedIn,       // the account's sign-in methods, passkeys and deletion
    credentialHeld, // a session token whose account is not confirmed yet
    signedOut,      // the sign-in choices
    providerChoice,
    reauth,
    linkConfirm,
    deleteConfirm,
    passkeyRemoveConfirm,
};

// The elements of the account page and whether each control can be used. Texts
// are Simplified Chinese source texts, to be looked up in the page's language;
// provider names ("Apple", "Google") are shown as they stand.
struct AccountPageState {
    // One of the fixed sign-in methods of a signed-in account.
    struct MethodRow {
        std::string provider; // "apple" or "google"
        std::string name;     // "Apple" or "Google"
        bool linked = false;  // shows "已关联", else its link pill
        std::string linkTitle;
        bool linkEnabled = false;
    };
    struct PasskeyRow {
        std::string id;
        double createdAt = 0; // milliseconds since 1970
    };

    std::optional<std::string> failureText;
    bool showsBusy = false;
    AccountContent content = AccountContent::signedOut;
    // Every pill but "取消" is disabled while an operation runs.
    bool pillsEnabled = true;
    bool showsRecheck = false; // "查询原操作结果"
    bool showsCancel = false;  // "取消", never disabled

    // Signed in.
    std::vector<MethodRow> methods;
    std::vector<PasskeyRow> passkeys;
    bool addPasskeyEnabled = false;
    bool showsSignOutPill = false; // the last element, section `all` only

    // Signed out, and the provider buttons anywhere.
    bool appleEnabled = false;
    bool googleEnabled = false;
    bool passkeyEnabled = false;

    // Reauthentication: one sign-in button per identity of the account, in its
    // order ("apple", or "google" for any other provider), then "使用 Passkey"
    // when the account has a passkey.
    std::vector<std::string> reauthButtons;
    bool showsReauthPasskey = false;

    // Link confirmation: the provider being linked.
    std::string linkProviderName;
};

AccountPageState accountPageState(const AccountPageInputs& inputs);

// The text the failure box shows for a failure code (a source text); the
// keychain's tells its two problems apart.
std::string_view accountFailureText(std::string_view code, std::optional<KeychainProblem> keychainProblem = std::nullopt);

// A provider's control can be used: nothing runs and the service offers it.
bool accountProviderEnabled(const std::map<std::string, bool>& providers, bool busy, std::string_view provider);

// The creation date of a passkey (milliseconds since 1970) as the calendar date
// of the time zone (the user's own when empty).
std::string passkeyDateText(double createdAt, UILanguage language, std::string_view timeZone = {});

// The public website's privacy page for the account, in the interface
// language; none without a website (its origin was refused).
std::optional<std::string> accountPrivacyURL(std::string_view siteOrigin, UILanguage language);

} // namespace pellowmar
