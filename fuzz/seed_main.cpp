// Runs a fuzz target once on each file given, or on each file of each folder given, without
// mutation: how the tests replay the seed corpus where libFuzzer is not built.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
int runFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return -1;
    }
    const QByteArray bytes = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo info(QString::fromLocal8Bit(argv[i]));
        QStringList files;
        if (info.isDir()) {
            for (const QString& name : QDir(info.filePath()).entryList(QDir::Files, QDir::Name))
                files << info.filePath() + "/" + name;
        } else {
            files << info.filePath();
        }
        for (const QString& path : files) {
            const int n = runFile(path);
            if (n < 0) return 1;
            inputs += n;
        }
    }
    std::printf("%d inputs run\n", inputs);
    // An empty corpus would pass without testing anything.
    return inputs > 0 ? 0 : 1;
}
