#include "runtime/settings_file.h"

#include "runtime/staged_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Windows-1252 differs from Latin-1 in 0x80..0x9F only.
const char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                  0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

bool isSectionLine(const QString& line, QString* name = nullptr) {
    QString t = line.trimmed();
    if (!t.startsWith('[')) return false;
    int close = t.indexOf(']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyOf(const QString& line, QString& key, QString& value) {
    int eq = line.indexOf('=');
    if (eq < 0) return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1);
    return !key.isEmpty();
}

// A line of the file stays one line: what would break it (a line end pasted into a box, a NUL
// no save may write) is a blank.
QString oneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : text)
        if (c == '\r' || c == '\n' || c == QChar(0)) c = ' ';
    return text;
}

// A save is written beside its file as NAME + this + six letters or digits.
const StagedFile::Naming kSaveNaming{IniText::kTemporaryInfix, QString()};

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");
const QByteArray kUtf16BeBom("\xFE\xFF");

} // namespace

QString IniText::decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    QString out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes)
        out.append(c >= 0x80 && c < 0xA0 ? QChar(kCp1252High[c - 0x80]) : QChar(c));
    return out;
}

IniText IniText::parse(const QString& text) {
    IniText ini;
    if (text.contains("\r\n")) ini.lineEnd_ = QStringLiteral("\r\n");
    QString t = text;
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    t.replace(QChar(0), QChar(' '));
    ini.finalLineEnd_ = t.isEmpty() || t.endsWith('\n');
    ini.lines_ = t.split('\n');
    if (!ini.lines_.isEmpty() && ini.lines_.last().isEmpty()) ini.lines_.removeLast();
    return ini;
}

IniText IniText::fromBytes(const QByteArray& bytes) {
    struct Marked {
        const QByteArray& mark;
        Encoding encoding;
        QStringConverter::Encoding decoder;
    };
    const Marked marks[] = {
        {kUtf8Bom, Encoding::Utf8Bom, QStringConverter::Utf8},
        {kUtf16LeBom, Encoding::Utf16Le, QStringConverter::Utf16LE},
        {kUtf16BeBom, Encoding::Utf16Be, QStringConverter::Utf16BE},
    };
    for (const Marked& m : marks) {
        if (!bytes.startsWith(m.mark)) continue;
        // The mark is taken off here; a second one after it is text and stays.
        QStringDecoder decoder(m.decoder,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        IniText ini = parse(decoder.decode(QByteArrayView(bytes).sliced(m.mark.size())));
        ini.encoding_ = m.encoding;
        return ini;
    }
    return parse(decode(bytes));
}

QByteArray IniText::bytes() const {
    const QString t = text();
    switch (encoding_) {
    case Encoding::Plain:
        return t.toUtf8();
    case Encoding::Utf8Bom:
        return kUtf8Bom + t.toUtf8();
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        const bool le = encoding_ == Encoding::Utf16Le;
        QStringEncoder encoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                               QStringEncoder::Flag::Stateless);
        return (le ? kUtf16LeBom : kUtf16BeBom) + QByteArray(encoder.encode(t));
    }
    }
    return t.toUtf8();
}

namespace {

QString tooLarge(qint64 size) {
    const QString most =
        QStringLiteral("the 1 MiB (%1 bytes) a settings file may have").arg(IniText::kMostBytes);
    return size > 0 ? QStringLiteral("%1 bytes, more than ").arg(size) + most : "more than " + most;
}

// The whole of the open file fd into bytes, or false with why: an I/O error at any read, the first
// included, or more than the bound. A file's size may not be what it holds (it grows while it is
// read, or the file system gives none), so the bound is kept by what is read too.
bool readWhole(int fd, QByteArray& bytes, QString* why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (st.st_size > IniText::kMostBytes) {
        *why = tooLarge(st.st_size);
        return false;
    }
    bytes.reserve(qsizetype(st.st_size) + 1);
    char block[16384];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() + n > IniText::kMostBytes) {
            *why = tooLarge(0);
            return false;
        }
        bytes.append(block, n);
    }
}

} // namespace

IniText IniText::readFile(const QString& path, QString* why) {
    QFile f(path);
    QString failure;
    if (!openRegularFile(f, path, &failure)) {
        // No file yet is no failure: the defaults are what a first start has. Anything else that
        // keeps the file from being read (a folder on the way that may not be searched, a disk
        // that fails) is one.
        struct stat st {};
        const bool absent =
            ::stat(QFile::encodeName(path).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
        if (why && !absent) *why = failure;
        return IniText();
    }
    QByteArray bytes;
    if (!readWhole(f.handle(), bytes, &failure)) {
        if (why) *why = failure;
        return IniText();
    }
    return fromBytes(bytes);
}

int IniText::findSection(const QString& section) const {
    QString name;
    for (int i = 0; i < lines_.size(); ++i)
        if (isSectionLine(lines_[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString IniText::value(const QString& section, const QString& key) const {
    int start = findSection(section);
    if (start < 0) return QString();
    QString k, v;
    for (int i = start + 1; i < lines_.size() && !isSectionLine(lines_[i]); ++i)
        if (keyOf(lines_[i], k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return v.isNull() ? QString("") : v;
    return QString();
}

void IniText::setValue(const QString& section, const QString& key, const QString& value) {
    const QString line = oneLine(key) + "=" + oneLine(value);
    int start = findSection(section);
    if (start < 0) {
        lines_.append("[" + oneLine(section) + "]");
        lines_.append(line);
        finalLineEnd_ = true;
        return;
    }
    int end = start + 1;
    QString k, v;
    for (; end < lines_.size() && !isSectionLine(lines_[end]); ++end)
        if (keyOf(lines_[end], k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            lines_[end] = line;
            return;
        }
    // after the section's last non-blank line
    int at = end;
    while (at > start + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    if (at == lines_.size()) finalLineEnd_ = true;
    lines_.insert(at, line);
}

QString IniText::text() const {
    if (lines_.isEmpty()) return QString();
    return lines_.join(lineEnd_) + (finalLineEnd_ ? lineEnd_ : QString());
}

void IniText::removeLeftovers(const QString& path) {
    StagedFile::removeLeftovers(path, kSaveNaming);
}

bool IniText::writeFile(const QString& path, QString* why) const {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return fail("the folder " + folder + " cannot be created");
    if (QFileInfo(path).isDir()) return fail("a folder of that name stands in its place");
    removeLeftovers(path);

    StagedFile file(path, kSaveNaming);
    const QByteArray data = bytes();
    return file.create(why) && file.write(data.constData(), data.size(), why) && file.sync(why) &&
           file.putInPlace(StagedFile::Put::Replace, why) == StagedFile::Placed::Yes;
}

SettingsFile::SettingsFile(QString path, int bufferSize)
    : path_(std::move(path)), buffer_(bufferSize), ini_(IniText::readFile(path_, &readFailure_)) {
    IniText::removeLeftovers(path_);
}

QString SettingsFile::read(const QString& key, const QString& def) const {
    QString v = ini_.value(kSection, key);
    if (v.isNull()) v = def;
    v = v.trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v.left(buffer_ - 1);
}

void SettingsFile::write(const QString& key, const QString& text) {
    const QString value = oneLine(text);
    // A value the reader would change (blanks around it, or a pair of enclosing quotes of its
    // own) is stored inside double quotes, which the reader takes off again, as the original
    // platform's profile functions do: what is saved reads back as it was.
    const bool enclosed = value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                                                (value.startsWith('\'') && value.endsWith('\'')));
    const bool quote = enclosed || value != value.trimmed();
    ini_.setValue(kSection, key, quote ? '"' + value + '"' : value);
    dirty_ = true;
}

void SettingsFile::keepAsItIs(const QString& whyNotRead) {
    if (readFailure_.isEmpty()) readFailure_ = whyNotRead;
}

bool SettingsFile::save() {
    if (!dirty_) return true;
    failure_.clear();
    if (!readFailure_.isEmpty()) {
        failure_ =
            "not read: " + readFailure_ + "; it is kept as it is, and the window's changes are not saved";
        return false;
    }
    bool ok = ini_.writeFile(path_, &failure_);
    if (ok) dirty_ = false;
    return ok;
}

QString SettingsFile::locate(const QString& folder, const QString& bareName) {
    const QString exact = folder + "/" + bareName;
    if (QFileInfo::exists(exact)) return exact;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        if (name.compare(bareName, Qt::CaseInsensitive) == 0) return folder + "/" + name;
    return exact;
}
