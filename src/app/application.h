#pragma once
// The tarvelo program: options, platform wiring and the event loop.
int runTarvelo(int argc, char** argv);

class HostHub;
class LostDisplayWatch;
class ProcessEnd;
class Suite;

// The program's watch on its display, with its own ends: a display that goes away ends the suite
// as the node quitting does, told as a failure, and the end that meets the break again ends at
// once what it began, the lock given up all the same. Every end of programEnd's, by whatever road,
// tells a display found gone by its last words the same way.
LostDisplayWatch watchTheDisplay(Suite& suite, HostHub& hub, ProcessEnd& programEnd);
