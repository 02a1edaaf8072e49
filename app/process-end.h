#pragma once
// The end of the app's process, once everything the app made is gone.

namespace pellowmar {

// Awaits the workers' writes, cancels the work still busy on downloaded
// content and gives it a moment to stop, then answers `status` for main to
// return. A job that is still busy then (a decoder inside one picture cannot
// stop halfway) is not waited for: the process ends at once with `status`,
// without the exit handlers, which would destroy what that job still uses.
// What such a job leaves halfway (a staging folder) the next start tidies.
int finishProcess(int status);

} // namespace pellowmar
