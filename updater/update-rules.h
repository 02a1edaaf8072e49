#pragma once
#include "text/ui-language.h"
#include "updater/update-framework.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pellowmar {

// The app's own domain for refusals, and the code of a refused update.
inline constexpr const char* appUpdateErrorDomain = "dev.pellowmar.app.update";
inline constexpr int updateRefusedErrorCode = 1;

// An update's build: its build-number string as a decimal integer, else 0.
std::int64_t updateBuild(std::string_view buildString);

// The channels besides the default one that a running version may see: none for
// a final release, "beta" and "rc" for a pre-release or a version that does not
// parse.
std::set<std::string> allowedUpdateChannels(std::string_view currentVersion);

// The running app, as the version rules see it.
struct RunningApp {
    std::string version;
    std::int64_t build = 0;
    bool distributionBuild = false;
    std::string sourceRevision;
};

// Whether an update may proceed: it must be newer in version and in build, and a
// final release moves only to a final release. A refusal carries the app's
// update domain, code 1 and its text in `language`.
std::optional<UpdateError> updateRefusal(const RunningApp& app, const UpdateItem& item, UILanguage language);

// The app's version as shown to the user: the release version of a distribution
// build, else the local-build text and the source revision.
std::string displayVersion(const RunningApp& app, UILanguage language);

} // namespace pellowmar
