/*
 * Turns the account store into plain display values. `AccountPageInputs::of` copies what the page
 * reads from the store, and `accountPageState` derives the content, texts and usable controls from
 * those inputs alone, so the mapping can be exercised without a store. Failure codes map to source
 * texts through a fixed table, and provider controls depend on the store's provider map and busy
 * flag. The helpers format a passkey's date and build the privacy page address.
 */
#include "accounts/account-page-state.h"

#include "text/calendar-date.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pellowmar {

AccountPageInputs AccountPageInputs::of(const AccountStore& store, AccountSection section)
{
    AccountPageInputs inputs;
    inputs.page = store.page();
    inputs.busy = store.busy();
    inputs.hasPendingFlow = store.hasPendingFlow();
    // The code and the keychain problem are copied only when the store holds a failure; otherwise
    // both stay empty.
    if (store.failure()) {
        inputs.failureCode = store.failure()->code();
        inputs.keychainProblem = store.failure()->keychainProblem();
    }
    inputs.account = store.account();
    inputs.hasCredential = store.hasCredential();
    inputs.providers = store.providers();
    // Only the provider name of the identity is kept.
    if (store.providerIdentity())
        inputs.providerIdentity = store.providerIdentity()->provider;
    inputs.section = section;
    return inputs;
}

std::string_view accountFailureText(std::string_view code, std::optional<KeychainProblem> keychainProblem)
{
    // The credentials live in the desktop's secret service, which a Linux user
    // knows as the keyring; without one running, unlocking is no remedy.
    if (code == accountCode::keychainUnavailable && keychainProblem == KeychainProblem::noService)
        return "没有正在运行的密钥环服务，请安装或启动一个后重试。";
    // Compared in this order; codes the service adds fall to the last text.
    static constexpr std::pair<std::string_view, std::string_view> texts[] {
        {accountCode::notConfigured, "此登录方式暂不可用，请选择其他方式。"},
        {accountCode::sessionExpired, "登录已过期"},
        {accountCode::accountDeleted, "登录已过期"},
        {accountCode::accountChanged, "登录已过期"},
        {accountCode::rateLimited, "操作过于频繁，请稍后重试。"},
        {accountCode::identityConflict, "此身份已关联账户，请使用原登录方式。"},
        {accountCode::providerAlreadyLinked, "此身份已关联账户，请使用原登录方式。"},
        {accountCode::accountMismatch, "请选择当前账户已关联的身份。"},
        {accountCode::providerCancelled, "已取消授权，原作品与草稿保留。"},
        {accountCode::passkeyRejected, "Passkey 验证未通过，请重试或使用 Apple／Google。"},
        {accountCode::proofInvalid, "操作已过期，请重新开始。"},
        {accountCode::transactionExpired, "操作已过期，请重新开始。"},
        {accountCode::networkUnknown, "网络中断，结果尚未确认。请查询原操作或重试。"},
        {accountCode::keychainUnavailable, "无法访问系统密钥环，请解锁后重试。"},
    };
    for (const auto& [known, text] : texts)
        if (known == code)
            return text;
    return "操作未完成，请重试或选择其他登录方式。";
}

bool accountProviderEnabled(const std::map<std::string, bool>& providers, bool busy, std::string_view provider)
{
    // Busy disables every provider. Otherwise a provider needs an entry set to true, so with
    // {"apple": true} Apple is enabled and Google, being absent, is not.
    if (busy)
        return false;
    const auto found = providers.find(std::string(provider));
    return found != providers.end() && found->second;
}

AccountPageState accountPageState(const AccountPageInputs& in)
{
    using Page = AccountStore::Page;
    AccountPageState state;
    if (in.failureCode)
        state.failureText = std::string(accountFailureText(*in.failureCode, in.keychainProblem));
    state.showsBusy = in.busy;
    state.pillsEnabled = !in.busy;
    state.showsRecheck = in.hasPendingFlow;
    // Cancel shows on every page but the account page, and there too while a flow awaits its
    // result.
    state.showsCancel = in.page != Page::account || in.hasPendingFlow;
    const auto enabled = [&](std::string_view provider) { return accountProviderEnabled(in.providers, in.busy, provider); };
    state.appleEnabled = enabled("apple");
    state.googleEnabled = enabled("google");
    state.passkeyEnabled = enabled("passkey");

    switch (in.page) {
    case Page::account:
        // A confirmed account shows its methods, and a held token without one shows the pending
        // state. Neither means signed out.
        if (in.account) {
            state.content = AccountContent::signedIn;
            // Both rows always appear, Apple first. A row is linked when any identity has its
            // provider, and its pill is usable only while unlinked and the provider is enabled.
            for (const auto& [provider, name] : {std::pair {"apple", "Apple"}, std::pair {"google", "Google"}}) {
                AccountPageState::MethodRow row;
                row.provider = provider;
                row.name = name;
                row.linked = std::any_of(in.account->identities.begin(), in.account->identities.end(),
                    [&](const AccountIdentity& identity) { return identity.provider == row.provider; });
                row.linkTitle = std::string(provider == std::string_view("apple") ? "关联 Apple" : "关联 Google");
                row.linkEnabled = !row.linked && enabled(provider);
                state.methods.push_back(std::move(row));
            }
            for (const AccountPasskey& passkey : in.account->passkeys)
                state.passkeys.push_back({passkey.id, passkey.createdAt});
            // Adding a passkey follows the passkey provider's state. The sign-out pill appears
            // only where the page stands alone.
            state.addPasskeyEnabled = state.passkeyEnabled;
            state.showsSignOutPill = in.section == AccountSection::all;
        } else if (in.hasCredential) {
            state.content = AccountContent::credentialHeld;
        } else {
            state.content = AccountContent::signedOut;
        }
        break;
    case Page::providerChoice:
        state.content = AccountContent::providerChoice;
        break;
    case Page::reauth:
        state.content = AccountContent::reauth;
        // Without an account, the reauth page gets no buttons. With one, each identity adds a
        // button, and any provider but "apple" becomes "google".
        if (in.account) {
            for (const AccountIdentity& identity : in.account->identities)
                state.reauthButtons.push_back(identity.provider == "apple" ? "apple" : "google");
            state.showsReauthPasskey = !in.account->passkeys.empty();
        }
        break;
    case Page::linkConfirm:
        state.content = AccountContent::linkConfirm;
        // Anything but "apple", including no identity, names Google.
        state.linkProviderName = in.providerIdentity == "apple" ? "Apple" : "Google";
        break;
    case Page::deleteConfirm:
        state.content = AccountContent::deleteConfirm;
        break;
    case Page::passkeyRemoveConfirm:
        state.content = AccountContent::passkeyRemoveConfirm;
        break;
    }
    return state;
}

std::string passkeyDateText(double createdAt, UILanguage language, std::string_view timeZone)
{
    // Converts milliseconds to the seconds the calendar date takes.
    return calendarDateText(createdAt / 1000.0, language, timeZone);
}

std::optional<std::string> accountPrivacyURL(std::string_view siteOrigin, UILanguage language)
{
    if (siteOrigin.empty())
        return std::nullopt;
    // Trailing slashes are stripped so exactly one separates origin and language. The code is
    // lowered, so a raw value "EN" gives "/en/account/?action=privacy".
    while (!siteOrigin.empty() && siteOrigin.back() == '/')
        siteOrigin.remove_suffix(1);
    std::string code(language.rawValue());
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::string(siteOrigin) + "/" + code + "/account/?action=privacy";
}

} // namespace pellowmar
