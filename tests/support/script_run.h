#pragma once
// Runs the built program with its script console: the script on standard input, every output
// line with the time it arrived.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

struct ScriptRun {
    QStringList lines;
    std::vector<qint64> atMs; // when each line arrived, from the start
    int exitCode = -1;
    QStringList awaitedInVain; // the reports an "await" line waited for that never came
    QStringList errorLines;    // standard error, line by line

    // The first line equal to text, or -1.
    int indexOf(const QString& text) const { return int(lines.indexOf(text)); }
    // The rest of the last line that starts with prefix ("" when none).
    QString valueAfter(const QString& prefix) const;
    QString transcript() const;
};

// Starts `tarvelo --node script --audio-sink fakesink` with temporary settings and data folders
// (or the given settings folder), writes the script and reads until the program ends.
//
// A script line "await REPORT" is the runner's own, not the console's: the lines after it are
// written only once the program has reported a line equal to REPORT, after the line the await
// before it found. A script waits so for what it awaits, however slowly a loaded machine runs the
// program, rather than for a time that is long enough only on a quiet one. An await that is not
// met within a generous bound (kAwaitBoundMs) is given up: the rest is written all the same, and
// the report is named in awaitedInVain and in the transcript.
constexpr int kAwaitBoundMs = 30000;
ScriptRun runScript(const QString& script, const QStringList& args = {"--callsign", "W1AW-L"},
                    const QString& settingsDir = QString(), const QString& dataDir = QString());

// How else the program is started: variables added to its environment (a preloaded library), and
// the user, group and umask it runs with (a test run as root starts the sysop's side so; -1
// keeps the test's own).
struct ScriptStart {
    QStringList args = {"--callsign", "W1AW-L"};
    QString settingsDir, dataDir;
    QProcessEnvironment environment;
    int user = -1, group = -1, umask = -1;
};
ScriptRun runScript(const QString& script, const ScriptStart& start);
