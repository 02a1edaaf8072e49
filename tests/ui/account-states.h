#pragma once
// The account and update objects the render program and the view tests show:
// an account view object that shows given page inputs whatever its (idle,
// offline) store holds, and a real updater over a scripted framework, brought
// to one of its phases.
#include "accounts/account-page-state.h"

#include <string>
#include <vector>

class QObject;

namespace pellowmar::test {

// An account view object showing `inputs`, destroyed with `owner`. Its
// controls reach an offline store and change nothing; it opens no page. Its
// public website is `siteOrigin` (none when empty).
QObject* shownAccount(AccountPageInputs inputs, QObject* owner, std::string siteOrigin = "https://pellowmar.example");

// An account with the given identities and `passkeys` passkeys, made on
// 14 November 2023 (UTC) and the days after.
PellowmarAccount renderedAccount(std::vector<std::string> providers, int passkeys = 0);

// Where the shown updater stands; blockedByEntries: the update the last quit
// was to install was refused by what lay in the install folder.
enum class ShownUpdate { localBuild, notChecked, checking, downloading, ready, failed, upToDate, blockedByEntries };

// An updater of a distribution build (a local build for localBuild) at that
// stage, destroyed with `owner`.
QObject* shownUpdater(ShownUpdate stage, QObject* owner);

} // namespace pellowmar::test
