#include "runtime/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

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
    if (t.startsWith(QChar(0xFEFF))) t.remove(0, 1);
    ini.lines_ = t.split('\n');
    if (!ini.lines_.isEmpty() && ini.lines_.last().isEmpty()) ini.lines_.removeLast();
    return ini;
}

IniText IniText::readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return IniText();
    return parse(decode(f.readAll()));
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
    int start = findSection(section);
    if (start < 0) {
        lines_.append("[" + section + "]");
        lines_.append(key + "=" + value);
        return;
    }
    int end = start + 1;
    QString k, v;
    for (; end < lines_.size() && !isSectionLine(lines_[end]); ++end)
        if (keyOf(lines_[end], k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            lines_[end] = key + "=" + value;
            return;
        }
    // after the section's last non-blank line
    int at = end;
    while (at > start + 1 && lines_[at - 1].trimmed().isEmpty())
        --at;
    lines_.insert(at, key + "=" + value);
}

QString IniText::text() const {
    return lines_.isEmpty() ? QString() : lines_.join(lineEnd_) + lineEnd_;
}

bool IniText::writeFile(const QString& path, QString* why) const {
    auto fail = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return fail("the folder " + folder + " cannot be created");
    if (QFileInfo(path).isDir()) return fail("a folder of that name stands in its place");
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return fail(f.errorString());
    f.write(text().toUtf8());
    if (!f.commit()) return fail(f.errorString());
    return true;
}

SettingsFile::SettingsFile(QString path, int bufferSize)
    : path_(std::move(path)), buffer_(bufferSize), ini_(IniText::readFile(path_)) {}

QString SettingsFile::read(const QString& key, const QString& def) const {
    QString v = ini_.value(kSection, key);
    if (v.isNull()) v = def;
    v = v.trimmed();
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v.left(buffer_ - 1);
}

void SettingsFile::write(const QString& key, const QString& value) {
    // A value the reader would change (blanks around it, or a pair of enclosing quotes of its
    // own) is stored inside double quotes, which the reader takes off again, as the original
    // platform's profile functions do: what is saved reads back as it was.
    const bool enclosed = value.size() >= 2 && ((value.startsWith('"') && value.endsWith('"')) ||
                                                (value.startsWith('\'') && value.endsWith('\'')));
    const bool quote = enclosed || value != value.trimmed();
    ini_.setValue(kSection, key, quote ? '"' + value + '"' : value);
    dirty_ = true;
}

bool SettingsFile::save() {
    if (!dirty_) return true;
    failure_.clear();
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
