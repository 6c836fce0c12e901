#pragma once
// The services a benchmark runs the suite on: real time, real timers, the real network and
// GStreamer through a fake sink, the simulated node without its log, dialogs that answer with
// their defaults, and the tests' recording shell and program end (tests/support).
#include "audio/audio_system.h"
#include "host/sim_node.h"
#include "net/network.h"
#include "runtime/suite.h"
#include "support/test_services.h"

#include <memory>

struct BenchServices {
    BenchServices(const QString& settingsDir, const QString& dataDir) {
        sim.keepLog = false;
        sim.setHub(&hub);
        s.clock = &clock;
        s.timers = &timers;
        s.dialogs = &dialogs;
        s.shell = &shell;
        s.programEnd = &end;
        s.instance = &instance;
        s.registry = &registry;
        s.hub = &hub;
        s.audio = audio.get();
        s.network = &network;
        s.paths = Paths(settingsDir, dataDir);
    }

    SystemClock clock;
    QtTimerService timers;
    SimNode sim{timers, "W1AW-L"};
    HostHub hub{sim};
    ScriptedDialogs dialogs;
    RecordingShell shell;
    RecordingEnd end;
    FixedInstanceLock instance;
    MapRegistry registry;
    std::unique_ptr<AudioSystem> audio = createAudioSystem("fakesink");
    CurlNetwork network;
    Services s;
};
