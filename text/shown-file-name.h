#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pellowmar {

// A file's name or path as an interface text may show it. A name is whatever
// bytes the person's file system holds: it may not be UTF-8, may be very long,
// and may hold characters that change how the text around it reads (a line
// feed, an escape, a right-to-left override that turns "txt.exe" around). The
// shown form is valid UTF-8 without any of those: each byte that is not part
// of a UTF-8 character and each control, line-breaking or bidirectional
// formatting character becomes U+FFFD, and a name longer than
// `maxCharacters` characters keeps its beginning and ends with "…", so that
// the shown form never has more. A shown form shows again as it is.
std::string shownFileName(std::string_view name, std::size_t maxCharacters = 80);

} // namespace pellowmar
