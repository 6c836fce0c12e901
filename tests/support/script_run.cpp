#include "support/script_run.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

QString ScriptRun::valueAfter(const QString& prefix) const {
    QString value;
    for (const QString& l : lines)
        if (l.startsWith(prefix)) value = l.mid(prefix.size());
    return value;
}

ScriptRun runScript(const QString& script, const QStringList& args, const QString& settingsDir,
                    const QString& dataDir) {
    QTemporaryDir ownSettings, ownData;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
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
    p.write(script.toUtf8());
    p.closeWriteChannel();
    QByteArray pending;
    auto take = [&] {
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            run.lines << QString::fromUtf8(pending.left(nl));
            run.atMs.push_back(clock.elapsed());
        }
    };
    while (p.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        p.waitForReadyRead(50);
        take();
    }
    p.waitForFinished(5000);
    take();
    run.exitCode = p.exitCode();
    return run;
}
