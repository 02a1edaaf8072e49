#pragma once
// The install check of staged content: before a downloaded version (or a
// performer's files for the live one) is installed, every file it holds is
// held to the limit of its kind, every picture to its kind's pixel budget,
// by the size its header declares, and every JSON text to the shape of
// base/json.h (its nesting and the memory its value would take), members no
// reader looks at included. A file beyond them is damaged content from the
// content service: installing it would hand it to every reader of the
// version, the app's start among them, at every launch. Headers and shapes
// only: nothing is decoded or built here (the portraits' decoding check is
// verifyPortraits; the index files' shape is checked by their reading).
#include "content/content-manifest.h"

#include <filesystem>
#include <functional>
#include <vector>

namespace pellowmar {

struct ContentCatalog;

// The largest file of its kind that the index files of a version may be
// ("catalog.json" and its listings, "performer-directory.json"): checked on
// the manifest's sizes, before the index files are fetched. Throws
// ContentError::damaged for the first beyond its limit.
void checkIndexFileLimits(const std::vector<ContentManifest::File>& indexFiles);

// Checks the `files` staged in `folder` by their kinds, as the readers of an
// installed version take them: the index files; the scene pictures of
// `catalog` under "Design/"; in each sprite folder (a folder directly in the
// version folder), the portrait, the sprite data files, the performance
// document, the sheet that its "manifest.json" names, the atlas that its
// "props.json" names and the patch pictures under "patches/". A file of no
// kind is read by nobody and left alone. Throws ContentError::damaged for the
// first file beyond its limit, the first picture that has no header its
// kind takes or declares more than its budget, and the first sprite data
// file or performance document beyond the JSON limits (a malformed one is
// its readers' to refuse).
void checkStagedContent(const std::filesystem::path& folder, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files);

// Runs a check of content staged from the content service (its catalog's
// loading, the cast check). What the check finds wrong with that content
// (ProductError::invalidContent, an index file that is no JSON record of its
// kind) is thrown as ContentError::damaged, the failure of content the
// service sent: the advice of ProductError::invalidContent, to reinstall the
// app, cannot mend it. Its detail goes to the log. Other errors (a file
// system's, a cancellation) pass unchanged.
void checkingStagedContent(const std::function<void()>& check);

} // namespace pellowmar
