#pragma once
// The built program run on its script console as a node's copy of the suite would run, with its
// own settings folder and a data folder it may share with other copies; its output is read while
// it is waited for.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace running_copy {

inline constexpr int kBoundMs = 60000;

// The program on its console, started at once; its output is read while it is waited for.
class Program {
public:
    Program(const QString& settings, const QString& data, QProcessEnvironment env) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.start(TARVELO_BINARY, {"--node", "script", "--callsign", "W1AW-L", "--audio-sink",
                                        "fakesink", "--settings-dir", settings, "--data-dir", data});
    }
    ~Program() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(5000);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() { return process_.waitForStarted(10000); }
    qint64 pid() const { return process_.processId(); }
    // Writes lines to its console and ends its input.
    void type(const QByteArray& text) {
        say(text);
        process_.closeWriteChannel();
    }
    // Writes lines to its console, which goes on reading.
    void say(const QByteArray& text) { process_.write(text); }
    // Waits at most ms for the end; true while it still runs.
    bool runs(int ms) {
        process_.waitForFinished(ms);
        pending_ += process_.readAllStandardOutput();
        for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0; pending_.remove(0, nl + 1))
            lines << QString::fromUtf8(pending_.left(nl));
        return process_.state() != QProcess::NotRunning;
    }
    bool ends() {
        QElapsedTimer clock;
        clock.start();
        while (runs(50))
            if (clock.elapsed() > kBoundMs) return false;
        return true;
    }
    bool endedCleanly() const {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    QString transcript() const { return lines.join('\n'); }
    // The rest of the last line read that begins with prefix; a null string when none has.
    QString after(const QString& prefix) const {
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines[i].startsWith(prefix)) return lines[i].sliced(prefix.size());
        return QString();
    }

    QStringList lines;

private:
    QProcess process_;
    QByteArray pending_;
};

} // namespace running_copy
