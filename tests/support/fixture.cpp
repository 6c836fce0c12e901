/*
 * Builds a Suite over test services that live in TestSuite's members, and gives helpers that run
 * code while catching the program's end and read settings files and shown messages.
 */
#include "support/fixture.h"
#include "support/fake_audio.h"

#include <QDir>
#include <QFile>

// Members are built in declared order, so time exists before node and hub take it; audio is made
// in the body from that time.
TestSuite::TestSuite(const QString& callsign) : node(time, callsign), hub(node) {
    node.setHub(&hub);
    audio = createTestAudio(time);
    Services s;
    s.clock = &time;
    s.timers = &time;
    s.dialogs = &dialogs;
    s.shell = &shell;
    s.programEnd = &end;
    s.instance = &instance;
    s.registry = &registry;
    s.hub = &hub;
    s.audio = audio.get();
    s.network = &network;
    s.paths = Paths(settingsDir.path(), dataDir.path());
    suite = std::make_unique<Suite>(s);
}

TestSuite::~TestSuite() {
    // The suite goes first, while every service it was given is still alive.
    suite.reset();
}

bool TestSuite::ends(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProgramEnded&) {
        return true;
    }
    return false;
}

bool TestSuite::advance(qint64 ms) {
    return ends([&] { time.advance(ms); });
}

QString TestSuite::settingsPath(const QString& bareName) const {
    return settingsDir.path() + "/" + bareName;
}

QString TestSuite::settingsText(const QString& bareName) const {
    QFile f(settingsPath(bareName));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

void TestSuite::writeSettings(const QString& bareName, const QString& text) const {
    QFile f(settingsPath(bareName));
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
}

QStringList TestSuite::messages() const {
    QStringList out;
    for (const auto& m : dialogs.shown())
        if (m.kind == ScriptedDialogs::Shown::Message) out << m.title + " | " + m.text;
    return out;
}
