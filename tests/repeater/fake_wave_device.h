#pragma once
// A scripted wave device: logs every command, fails the commands a test names, and keeps the
// mode a real device would report ("recording" after "record capture", "playing" after "play
// capture", "stopped" after "stop capture" or when the test ends a playback). A recording the
// test has cut short, or whose "record capture" failed, is told so by the stop that ends it.
#include "audio/wave_recorder.h"

#include <QSet>
#include <QStringList>
#include <memory>
#include <utility>

struct ScriptedWave {
    QStringList log;
    QSet<QString> failing; // commands (or their first words, "save capture") that fail
    QString mode = QStringLiteral("stopped");
    QString length = QStringLiteral("0");
    bool cutShort = false; // an error stopped the recording

    bool fails(const QString& command) const {
        for (const QString& f : failing)
            if (command == f || command.startsWith(f + " ")) return true;
        return false;
    }
};

class ScriptedWaveDevice : public WaveDevice {
public:
    explicit ScriptedWaveDevice(std::shared_ptr<ScriptedWave> state) : s_(std::move(state)) {}
    int send(const QString& command, QString& reply) override {
        s_->log << command;
        if (s_->fails(command)) {
            if (command == "record capture") s_->cutShort = true; // its input never started
            return kFailed;
        }
        if (command == "record capture") s_->mode = "recording";
        if (command.startsWith("play capture")) s_->mode = "playing";
        if (command == "stop capture" || command == "close all") s_->mode = "stopped";
        if (command == "stop capture" && std::exchange(s_->cutShort, false)) return kCutShort;
        if (command == "status capture mode")
            reply = s_->mode + "   ";
        else if (command == "status capture length" || command == "status capture position")
            reply = s_->length;
        else if (command == "status capture channels")
            reply = "1";
        else if (command.startsWith("status capture"))
            reply = "16";
        return 0;
    }

private:
    std::shared_ptr<ScriptedWave> s_;
};
