#pragma once
// One window's settings file: INI text with the single section "SETTINGS", read and written the
// way the original platform's profile functions do it. Keys match without regard to letter
// case; a missing file or key gives the default; a value is cut to the window's read buffer
// (buffer size less one characters); blanks around a value and one pair of enclosing quotes
// are dropped on read. Files from the original platform (Windows-1252, CR LF) load; writes are
// UTF-8 and atomic, and keep every other line of the file as it was.
#include <QString>
#include <QStringList>

class IniText {
public:
    // Decodes bytes as UTF-8 when they are valid UTF-8, else as Windows-1252.
    static QString decode(const QByteArray& bytes);
    static IniText parse(const QString& text);
    static IniText readFile(const QString& path); // a missing file reads as empty

    // The raw value of key in section, or a null QString when absent.
    QString value(const QString& section, const QString& key) const;
    // Updates the key in place, or adds it at the end of its section (creating the section).
    void setValue(const QString& section, const QString& key, const QString& value);
    QString text() const;
    // Writes to a temporary file beside path and renames it over path. Creates the folder. On
    // failure, *why (when given) says what went wrong.
    bool writeFile(const QString& path, QString* why = nullptr) const;

private:
    int findSection(const QString& section) const;
    QStringList lines_;
    QString lineEnd_ = QStringLiteral("\n");
};

class SettingsFile {
public:
    static inline const QString kSection = QStringLiteral("SETTINGS");
    static constexpr int kDefaultBuffer = 256;

    // Reads the file once; bufferSize as the window's read buffer (256, 265 or 500).
    SettingsFile(QString path, int bufferSize = kDefaultBuffer);

    // The path of the settings file bareName in folder: the file of that name whatever the
    // letter case of the name it has (files copied from the original platform may be called
    // TEXTMESSAGE.INI), so it is read and written back in place under its own name. Only where
    // none exists is it the bare name as given. An exact match comes first, then the first
    // match in name order.
    static QString locate(const QString& folder, const QString& bareName);

    QString read(const QString& key, const QString& def) const;
    void write(const QString& key, const QString& value);
    // Writes the file if anything was written since it was read. Returns false on failure, and
    // failure() then says why.
    bool save();
    const QString& path() const { return path_; }
    const QString& failure() const { return failure_; }

private:
    QString path_;
    int buffer_;
    IniText ini_;
    bool dirty_ = false;
    QString failure_;
};
