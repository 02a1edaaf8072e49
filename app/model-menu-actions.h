#pragma once
// The two menu actions that ask the model more than one thing.
namespace pellowmar {

class PellowmarModel;

// Pauses or resumes playback; while the arrangement awaits review it shows
// the hint instead, and while local data is cleared it does nothing.
void togglePlayback(PellowmarModel& model);

// Locates the widgets again: a notice when nothing is published or the draft
// has unapplied changes (then on the home page), else a relocation that
// returns to the settings when asked from there, else to the home page.
void relocateFromMenu(PellowmarModel& model);

} // namespace pellowmar
