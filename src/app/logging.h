#pragma once
// What reaches the terminal. The suite's own messages and real errors go to standard error; the
// chatter of the libraries beneath it (sound devices probed on a machine without one, the browser
// engine's settings dump, the display's runtime folder) says nothing to a sysop and is left out,
// unless everything is asked for with --verbose or TARVELO_VERBOSE=1.

// Whether everything is asked for: the option --verbose, or TARVELO_VERBOSE set to anything but
// "" or "0".
bool verboseLoggingAsked(bool verboseOption);

// Leaves the libraries' chatter out. Called first thing, before the application object and
// before any library starts, since some libraries read their switches only once.
void quietLibraryChatter();
