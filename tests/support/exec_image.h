#pragma once
// A program's arguments and environment as execve takes them, made before a fork: after it, a
// copy of a process with threads may make only the calls that are safe there, and building
// these strings is none of them.
#include <QByteArray>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <csignal>
#include <unistd.h>
#include <vector>

class ExecImage {
public:
    ExecImage(const QStringList& args, const QProcessEnvironment& env) {
        for (const QString& a : args)
            argBytes_.push_back(QFile::encodeName(a));
        for (const QString& e : env.toStringList())
            envBytes_.push_back(e.toLocal8Bit());
        for (QByteArray& a : argBytes_)
            argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (QByteArray& e : envBytes_)
            envp_.push_back(e.data());
        envp_.push_back(nullptr);
    }
    ExecImage(const ExecImage&) = delete;
    ExecImage& operator=(const ExecImage&) = delete;

    // In the child: becomes the program on the descriptors `in`, `out` and `err` as its standard
    // streams, with the stop signals (and a broken pipe's) acted on as by default, or the hangup
    // ignored where `hangupIgnored` (as under nohup); or ends with 127 as a shell does for a program
    // it cannot run.
    [[noreturn]] void execOn(int in, int out, int err, bool hangupIgnored = false) const {
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
            std::signal(s, SIG_DFL);
        if (hangupIgnored) std::signal(SIGHUP, SIG_IGN);
        execve(argv_[0], argv_.data(), envp_.data());
        _exit(127);
    }

private:
    std::vector<QByteArray> argBytes_, envBytes_;
    std::vector<char*> argv_, envp_; // each ends in a null
};
