#pragma once
// A fresh suite on test services: virtual time, scripted dialogs, a recording shell and program
// end, the simulated node, and temporary settings and data folders.
#include "audio/audio_system.h"
#include "host/sim_node.h"
#include "runtime/suite.h"
#include "runtime/tool_window.h"
#include "support/fake_network.h"
#include "support/qt_printers.h"
#include "support/test_services.h"
#include "support/virtual_time.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>

class TestSuite {
public:
    explicit TestSuite(const QString& callsign = "W1AW-L");
    ~TestSuite();

    VirtualTime time;
    ScriptedDialogs dialogs;
    RecordingShell shell;
    RecordingEnd end;
    FixedInstanceLock instance;
    MapRegistry registry;
    SimNode node;
    HostHub hub;
    QTemporaryDir settingsDir;
    QTemporaryDir dataDir;
    std::unique_ptr<AudioSystem> audio;
    FakeNetwork network;
    std::unique_ptr<Suite> suite;

    // Runs fn; true when it ended the program.
    bool ends(const std::function<void()>& fn);
    // Advances virtual time; true when the program ended on the way.
    bool advance(qint64 ms);
    // The text of a settings file in the settings folder ("" when missing).
    QString settingsText(const QString& bareName) const;
    void writeSettings(const QString& bareName, const QString& text) const;
    QString settingsPath(const QString& bareName) const;
    // Messages shown, as "title | text".
    QStringList messages() const;
};
