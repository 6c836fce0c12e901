#pragma once
// One window's settings file: INI text with the single section "SETTINGS", read and written the
// way the original platform's profile functions do it. Keys match without regard to letter
// case; a missing file or key gives the default; a value is cut to the window's read buffer
// (buffer size less one characters); blanks around a value and one pair of enclosing quotes
// are dropped on read. Files from the original platform load: Windows-1252 or UTF-8 text, and
// UTF-16 (either byte order) or UTF-8 behind a byte order mark; each is written back in the
// encoding it was read in, a file without a mark as UTF-8. Writes are atomic and keep every
// other line of the file as it was.
//
// A file that is there but is not read whole (no permission, an I/O error, no regular file, more
// than kMostBytes) gives the defaults, and is never written over: a save would put the design
// values over the sysop's own, which come back once the file reads again.
#include <QByteArray>
#include <QString>
#include <QStringList>

class IniText {
public:
    // How the file's bytes are text: no byte order mark (read as UTF-8 when valid, else as
    // Windows-1252; written as UTF-8), or behind the mark of UTF-8 or UTF-16.
    enum class Encoding { Plain, Utf8Bom, Utf16Le, Utf16Be };

    // Decodes bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
    static QString decode(const QByteArray& bytes);
    static IniText parse(const QString& text);
    // The text of a file's bytes in the encoding its byte order mark names.
    static IniText fromBytes(const QByteArray& bytes);
    // The most a settings file is read to: far above any real one (the largest window keeps 86
    // values of at most 255 characters, some 23 KiB; in UTF-16 twice that), so that a settings
    // name linked to a recording or an image costs neither time nor memory.
    static constexpr qsizetype kMostBytes = 1024 * 1024;
    // A missing file reads as empty; so does one that is not read whole (no regular file, no
    // permission, an I/O error, larger than kMostBytes), with why.
    static IniText readFile(const QString& path, QString* why = nullptr);

    // The raw value of key in section, or a null QString when absent.
    QString value(const QString& section, const QString& key) const;
    // Updates the key in place, or adds it at the end of its section (creating the section).
    // A line break or NUL in the key or value becomes a blank, so the line stays one line.
    void setValue(const QString& section, const QString& key, const QString& value);
    QString text() const;
    // The file's bytes in the encoding it was read in: unchanged lines come back byte for byte.
    QByteArray bytes() const;
    Encoding encoding() const { return encoding_; }
    // Writes to a temporary file beside path and renames it over path. Creates the folder. On
    // failure, *why (when given) says what went wrong.
    bool writeFile(const QString& path, QString* why = nullptr) const;

    // The temporary copies a save makes beside path are named path + this + six letters or
    // digits. One left by a save that never finished (the program killed) is removed by the
    // next save of that file or the next read of it, never one that another copy of the suite
    // is still writing; nothing else in the folder is touched.
    static inline const QString kTemporaryInfix = QStringLiteral(".tarvelo-save-");
    static void removeLeftovers(const QString& path);

private:
    int findSection(const QString& section) const;
    QStringList lines_;
    QString lineEnd_ = QStringLiteral("\n");
    bool finalLineEnd_ = true;
    Encoding encoding_ = Encoding::Plain;
};

class SettingsFile {
public:
    static inline const QString kSection = QStringLiteral("SETTINGS");
    static constexpr int kDefaultBuffer = 256;

    // Reads the file once; bufferSize as the window's read buffer (256, 265 or 500). Removes
    // the temporary copies an interrupted save of it left.
    SettingsFile(QString path, int bufferSize = kDefaultBuffer);

    // The path of the settings file bareName in folder: the file of that name whatever the
    // letter case of the name it has (files copied from the original platform may be called
    // TEXTMESSAGE.INI), so it is read and written back in place under its own name. Only where
    // none exists is it the bare name as given. An exact match comes first, then the first
    // match in name order.
    static QString locate(const QString& folder, const QString& bareName);

    QString read(const QString& key, const QString& def) const;
    // A line break in value (pasted into a box) is written as a blank.
    void write(const QString& key, const QString& value);
    // Writes the file if anything was written since it was read. Returns false on failure, and
    // failure() then says why. A file that was not read whole is never written (see keepAsItIs).
    bool save();
    // The values to be saved did not come from this file (the window's load could not read it,
    // for whyNotRead): no save writes over it. An empty whyNotRead changes nothing.
    void keepAsItIs(const QString& whyNotRead);
    const QString& path() const { return path_; }
    const QString& failure() const { return failure_; }
    // Why the file could not be read (its defaults are used); empty when it was read or is not
    // there yet.
    const QString& readFailure() const { return readFailure_; }

private:
    QString path_;
    int buffer_;
    QString readFailure_; // before ini_, which fills it
    IniText ini_;
    bool dirty_ = false;
    QString failure_;
};
