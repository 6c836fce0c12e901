#pragma once
// What reaches the terminal. The suite's own messages and real errors go to standard error; the
// chatter of the libraries beneath it (sound devices probed on a machine without one, the browser
// engine's settings dump, the display's runtime folder) says nothing to a sysop and is left out,
// unless everything is asked for with --verbose or TARVELO_VERBOSE=1.

// Whether everything is asked for: the option --verbose, or TARVELO_VERBOSE set to anything but
// "" or "0".
bool verboseLoggingAsked(bool verboseOption);

// Sends every message (Qt's, the suite's log lines) to standard error in Qt's format
// (QT_MESSAGE_PATTERN), GLib's log (GStreamer's) as GLib formats it, through the stream's line
// writer: a terminal or pipe that is not read never holds the thread that logs. Called before
// quietLibraryChatter, whose filter passes on to it.
void logToStandardError();

// Leaves the libraries' chatter out, passing the rest to the handler installed before. Called
// first thing, before the application object and before any library starts, since some
// libraries read their switches only once.
void quietLibraryChatter();
