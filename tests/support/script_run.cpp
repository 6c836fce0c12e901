/*
 * Runs the program with its script console and feeds it the script in parts cut at "await" lines.
 * Standard output is collected line by line with arrival times, and standard error is read once
 * the program ends. partsOf cuts the script, the write lambda sends each part once its awaited
 * report has appeared, and take splits the output into lines. The loop polls every 50 ms until the
 * program ends or 60 seconds pass.
 */
#include "support/script_run.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

// Each match overwrites value, so the last one wins: lines "x=1" and "x=2" with prefix "x=" give
// "2".
QString ScriptRun::valueAfter(const QString& prefix) const {
    QString value;
    for (const QString& l : lines)
        if (l.startsWith(prefix)) value = l.mid(prefix.size());
    return value;
}

QString ScriptRun::transcript() const {
    QString text = lines.join('\n');
    for (const QString& report : awaitedInVain)
        text += "\n-- awaited in vain: " + report;
    return text;
}

namespace {

// The script cut at its "await" lines: each part is written once the report it awaits has come
// (the first part awaits nothing).
struct Part {
    QString awaited;
    QByteArray lines;
};

// Lines keep their newlines, and an await line starts a new part but is never written itself:
// "a\nawait R\nb" gives {"", "a\n"} and {"R", "b"}.
std::vector<Part> partsOf(const QString& script) {
    static const QString kAwait = QStringLiteral("await ");
    std::vector<Part> parts(1);
    for (qsizetype start = 0; start < script.size();) {
        qsizetype end = script.indexOf('\n', start);
        end = end < 0 ? script.size() : end + 1;
        const QString line = script.mid(start, end - start);
        if (line.startsWith(kAwait))
            parts.push_back({line.mid(kAwait.size()).chopped(line.endsWith('\n') ? 1 : 0), {}});
        else
            parts.back().lines += line.toUtf8();
        start = end;
    }
    return parts;
}

} // namespace

ScriptRun runScript(const QString& script, const QStringList& args, const QString& settingsDir,
                    const QString& dataDir) {
    return runScript(script, ScriptStart{args, settingsDir, dataDir, {}});
}

ScriptRun runScript(const QString& script, const ScriptStart& start) {
    const QStringList& args = start.args;
    const QString& settingsDir = start.settingsDir;
    const QString& dataDir = start.dataDir;
    // The temporary folders are used only for an empty settingsDir or dataDir, and they last until
    // runScript returns.
    QTemporaryDir ownSettings, ownData;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Inserted last, so the caller's variables override both the system environment and the
    // offscreen platform.
    env.insert(start.environment);
    p.setProcessEnvironment(env);
    if (start.user >= 0 || start.group >= 0 || start.umask >= 0)
        p.setChildProcessModifier([start] {
            if (start.umask >= 0) ::umask(mode_t(start.umask));
            if (start.group >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(start.group)) != 0))
                ::_exit(126);
            if (start.user >= 0 && ::setuid(uid_t(start.user)) != 0) ::_exit(126);
        });
    QStringList all = args;
    all << "--node"
        << "script"
        << "--audio-sink"
        << "fakesink"
        << "--settings-dir" << (settingsDir.isEmpty() ? ownSettings.path() : settingsDir) << "--data-dir"
        << (dataDir.isEmpty() ? ownData.path() : dataDir);
    ScriptRun run;
    p.start(TARVELO_BINARY, all);
    if (!p.waitForStarted(10000)) return run;
    QElapsedTimer clock;
    clock.start();

    const std::vector<Part> parts = partsOf(script);
    std::size_t next = 0;   // the part to write next
    // Each await searches only after the line the previous await found, so awaiting the same
    // report twice needs two such lines.
    qsizetype searched = 0; // where the next await looks from
    QElapsedTimer awaiting;
    // Writes every part whose report has come, up to the first that still waits for one.
    auto write = [&] {
        for (; next < parts.size(); ++next) {
            const Part& part = parts[next];
            if (!part.awaited.isEmpty()) {
                const qsizetype found = run.lines.indexOf(part.awaited, searched);
                if (found < 0) {
                    // The timer starts at the first failed look and is invalidated once the part
                    // is settled, so each await gets its own kAwaitBoundMs.
                    if (!awaiting.isValid()) awaiting.start();
                    if (awaiting.elapsed() < kAwaitBoundMs) return;
                    run.awaitedInVain << part.awaited;
                } else {
                    searched = found + 1;
                }
                awaiting.invalidate();
            }
            p.write(part.lines);
        }
        // Reached only once every part is written; closing standard input tells the program the
        // script has ended.
        p.closeWriteChannel();
    };
    QByteArray pending;
    auto take = [&] {
        pending += p.readAllStandardOutput();
        // Only complete lines are taken, and a partial line waits in pending; times are only as
        // fine as the 50 ms polling.
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            run.lines << QString::fromUtf8(pending.left(nl));
            run.atMs.push_back(clock.elapsed());
        }
    };
    write();
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        p.waitForReadyRead(50);
        take();
        // Retried on each poll, so a pending await sees newly arrived lines and its bound is
        // checked.
        if (next < parts.size()) write();
    }
    p.waitForFinished(5000);
    take();
    run.errorLines = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // Parts never reached before the program ended have their awaits counted as in vain.
    for (; next < parts.size(); ++next)
        if (!parts[next].awaited.isEmpty()) run.awaitedInVain << parts[next].awaited;
    run.exitCode = p.exitCode();
    return run;
}
