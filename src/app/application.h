#pragma once
// The tarvelo program: options, platform wiring and the event loop.
int runTarvelo(int argc, char** argv);
