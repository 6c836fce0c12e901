#pragma once
// What the tests of the sound files' placing read back: the files below a folder and their
// bytes, the temporary copies among them, and the source each placed file is a copy of.
#include "engine/program_files.h"
#include "repeater/clock_voices.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace placed_files {

// Everything a start places: the program folder's files and the clock's voices.
inline std::vector<ProgramFiles::Placement> everything() {
    auto all = ProgramFiles::placements();
    for (auto& p : ClockVoices::toPlace())
        all.push_back(p);
    return all;
}

// Every file below folder, relative to it.
inline QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

inline QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy under way, in the naming of this version or of the earlier ones.
inline bool isTemporaryCopy(const QString& file) {
    static const QRegularExpression pattern(R"((\.part|\.tarvelo-place-[A-Za-z0-9]{6})$)");
    return pattern.match(file).hasMatch();
}

inline QStringList temporaryCopiesBelow(const QString& folder) {
    QStringList out;
    for (const QString& file : filesBelow(folder))
        if (isTemporaryCopy(file)) out << file;
    return out;
}

// The source of each file the placements put below the drive root, by the file's local path in
// lower case.
inline QHash<QString, QString> sourcesOf(const Paths& paths,
                                         const std::vector<ProgramFiles::Placement>& all) {
    QHash<QString, QString> out;
    for (const auto& p : all) {
        const QStringList names =
            p.names.isEmpty() ? QDir(p.sourceDir).entryList({"*.wav"}, QDir::Files) : p.names;
        for (const QString& name : names)
            out.insert((paths.local(p.folder) + "/" + name).toLower(), QDir(p.sourceDir).filePath(name));
    }
    return out;
}

// Each file below the drive root is a whole copy of its source under its own name; a missing
// file is no fault here.
inline void expectEachFileWholeOrAbsent(const Paths& paths) {
    const QHash<QString, QString> sourceOf = sourcesOf(paths, everything());
    for (const QString& file : filesBelow(paths.driveRoot())) {
        const QString path = paths.driveRoot() + "/" + file;
        ASSERT_TRUE(sourceOf.contains(path.toLower())) << "left behind: " << file.toStdString();
        EXPECT_EQ(bytesOf(path), bytesOf(sourceOf.value(path.toLower()))) << file.toStdString();
    }
}

} // namespace placed_files
