#pragma once
// Runs the built program with its script console: the script on standard input, every output
// line with the time it arrived.
#include <QString>
#include <QStringList>
#include <vector>

struct ScriptRun {
    QStringList lines;
    std::vector<qint64> atMs; // when each line arrived, from the start
    int exitCode = -1;

    // The first line equal to text, or -1.
    int indexOf(const QString& text) const { return int(lines.indexOf(text)); }
    // The rest of the last line that starts with prefix ("" when none).
    QString valueAfter(const QString& prefix) const;
    QString transcript() const { return lines.join('\n'); }
};

// Starts `tarvelo --node script --audio-sink fakesink` with temporary settings and data folders
// (or the given settings folder), writes the script and reads until the program ends.
ScriptRun runScript(const QString& script, const QStringList& args = {"--callsign", "W1AW-L"},
                    const QString& settingsDir = QString(), const QString& dataDir = QString());
