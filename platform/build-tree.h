#pragma once

namespace pellowmar {

// Whether this program runs from inside the build tree it was built in (a
// developer's run, a test) rather than from an install. Only such a program
// looks for its companions (the views' resources, the widget host, the widget
// extension) in the build tree's and source tree's folders; an installed
// program finds them beside itself and never reaches for a folder of the
// machine that built it.
bool runsFromBuildTree();

} // namespace pellowmar
