// Settings files: read and written as the original platform's profile functions do it; one that
// is not read whole is never written over.
#include "support/failing_calls.h"
#include "support/fixture.h"
#include "support/other_user.h"

#include "runtime/settings_file.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Every call writes to the same name, test.ini, in the given folder, so a second call there
// replaces the first one's bytes. Tests that later look for test.ini by name, such as the
// leftover-copy and not-read-whole tests, depend on that name.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    QString path = dir.path() + "/test.ini";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(SettingsFile, ReadsValuesAsTheProfileFunctionsDo) {
    QTemporaryDir dir;
    // At 300 characters, this value is longer than the smaller buffers below, so those cases show
    // where a read cuts it.
    const QString long300(300, 'x');
    QString path =
        writeFile(dir, ("[SETTINGS]\r\nCheck1=1\r\nText1=  padded  \r\nQuoted=\"a b\"\r\nLong=" + long300 +
                        "\r\n[OTHER]\r\nElse=9\r\n")
                           .toUtf8());
    struct Case {
        const char* key;
        const char* def;
        // The buffer size given to the SettingsFile constructor. A read gives at most this less
        // one character: 256 gives 255 x's, 265 gives 264, and 500 gives all 300.
        int buffer;
        QString expected;
    } cases[] = {
        {"CHECK1", "0", 256, "1"}, // keys match without regard to case
        {"check1", "0", 256, "1"},
        {"Text1", "", 256, "padded"},         // blanks around dropped
        {"Quoted", "", 256, "a b"},           // one pair of quotes dropped
        {"Missing", "300", 256, "300"},       // missing key: the default
        {"Else", "none", 256, "none"},        // other sections do not count
        {"Long", "", 256, QString(255, 'x')}, // cut to the buffer less one
        {"Long", "", 265, QString(264, 'x')},
        {"Long", "", 500, QString(300, 'x')},
    };
    // Each case builds its own SettingsFile, so each buffer size applies to that read alone.
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile(path, c.buffer).read(c.key, c.def), c.expected) << c.key;
    // A file that does not exist reads as the default.
    EXPECT_EQ(SettingsFile(dir.path() + "/none.ini").read("X", "dflt"), "dflt") << "missing file";
}

TEST(SettingsFile, LoadsFilesOfTheOriginalPlatform) {
    QTemporaryDir dir;
    // Windows-1252: 0xE9 is "é", 0x80 the euro sign; CR LF line ends.
    QString path = writeFile(dir, QByteArray("[SETTINGS]\r\nNAME=Jos\xE9 \x80\r\n"));
    EXPECT_EQ(SettingsFile(path).read("NAME", ""), QString::fromUtf8("José €"));
}

TEST(SettingsFile, AFileBehindAByteOrderMarkIsReadAndWrittenBackInItsEncoding) {
    const QString text =
        QString::fromUtf8("; Jos\u00e9's node\r\n[SETTINGS]\r\nNAME=Jos\u00e9 \u20ac\r\nCHECK1=0\r\n");
    struct Case {
        const char* name;
        QByteArray mark;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"UTF-16 LE", "\xFF\xFE", QStringConverter::Utf16LE},
        {"UTF-16 BE", "\xFE\xFF", QStringConverter::Utf16BE},
        {"UTF-8 with a mark", "\xEF\xBB\xBF", QStringConverter::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected bytes are always the mark followed by the text in the mark's encoding, so a
        // save must write the mark back as well.
        auto encode = [&](const QString& t) {
            return c.mark + QByteArray(QStringEncoder(c.encoding).encode(t));
        };
        QTemporaryDir dir;
        const QString path = writeFile(dir, encode(text));
        auto fileBytes = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        SettingsFile unchanged(path);
        EXPECT_EQ(unchanged.read("NAME", ""), QString::fromUtf8("Jos\u00e9 \u20ac"));
        EXPECT_EQ(unchanged.read("CHECK1", "default"), "0");
        // The é and € are written back as read. A save that re-encoded them in another encoding,
        // dropped the mark or changed the CR LF ends would not give the same bytes as the
        // original.
        unchanged.write("NAME", unchanged.read("NAME", ""));
        unchanged.write("CHECK1", "0");
        ASSERT_TRUE(unchanged.save());
        EXPECT_EQ(fileBytes(), encode(text)) << "saved with the same values: the same bytes";

        SettingsFile changed(path);
        changed.write("CHECK1", "1");
        changed.write("NEW", "v");
        ASSERT_TRUE(changed.save());
        QString expected = text;
        // A changed key keeps its line. A new key goes directly after the last line of its
        // section, with the file's own CR LF ending.
        expected.replace("CHECK1=0", "CHECK1=1\r\nNEW=v");
        EXPECT_EQ(fileBytes(), encode(expected));
    }
}

TEST(SettingsFile, NoSaveSplitsALineOrWritesANul) {
    QTemporaryDir dir;
    // A NUL in a file read without a mark is a blank; what is saved back has none.
    const QString path = writeFile(dir, QByteArray("[SETTINGS]\nOLD=x\0y\n", 20));
    EXPECT_EQ(SettingsFile(path).read("OLD", ""), "x y");
    struct Case {
        QString value; // as a sysop can paste it into a box
        QString read;  // what the next load gives
    } cases[] = {
        {"two\r\nlines", "two lines"},
        {"a\rb\nc", "a b c"},
        {"x\nINJECTED=1", "x INJECTED=1"},
        {"x\r\n[OTHER]", "x [OTHER]"},
        {"\r\nlead", " lead"},
        {QString("nul") + QChar(0) + "here", "nul here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        SettingsFile out(path);
        out.write("K", c.value);
        out.write("NEXT", "n");
        ASSERT_TRUE(out.save());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains('\0'));
        // Four line ends: the section header, OLD, K and NEXT, each on a line of its own. A break
        // left in a value would add a fifth line.
        EXPECT_EQ(bytes.count('\n'), 4) << bytes.toStdString();
        const SettingsFile in(path);
        EXPECT_EQ(in.read("K", "default"), c.read);
        EXPECT_EQ(in.read("NEXT", "default"), "n");
        // A value with a line break in it can never add a key of its own.
        EXPECT_EQ(in.read("INJECTED", "none"), "none");
    }
}

TEST(SettingsFile, CopiesAnInterruptedSaveLeftAreRemovedByTheNextSaveOrRead) {
    const QString infix = IniText::kTemporaryInfix;
    // A leftover is this file's name, the infix, then exactly six letters or digits. Each name in
    // the list below differs from that pattern in one way: another infix, five characters, a
    // suffix, a hyphen, or another file's name.
    const QStringList leftovers = {"test.ini" + infix + "Ab3xY9", "test.ini" + infix + "000000"};
    // The sysop's own files, however alike, stay.
    const QStringList others = {"test.ini.backup",
                                "test.ini.Ab3xY9",
                                "test.ini" + infix + "Ab3xY",
                                "test.ini" + infix + "Ab3xY9.bak",
                                "test.ini" + infix + "Ab-xY9",
                                "other.ini" + infix + "Ab3xY9"};
    // With save false, only the constructor runs. Constructing a SettingsFile is enough to remove
    // the leftovers.
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "read");
        QTemporaryDir dir;
        const QString path = writeFile(dir, "[SETTINGS]\nA=1\n");
        for (const QString& name : leftovers + others) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[SETTINGS]\nA=0\n");
        }
        SettingsFile f(path);
        if (save) {
            f.write("A", "2");
            ASSERT_TRUE(f.save());
        }
        // Only test.ini and the sysop's files remain. This holds after the save as well, so its
        // own temporary copy is gone too.
        QStringList expected = others + QStringList{"test.ini"};
        expected.sort();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
}

TEST(SettingsFile, WritesKeysInPlaceAndKeepsTheRest) {
    QTemporaryDir dir;
    // The section header is written in lower case, and it still matches the key being written.
    QString path = writeFile(dir, "; note\n[OTHER]\nA=1\n[settings]\nkeep=me\nCHECK1=0\n");
    SettingsFile f(path);
    f.write("Check1", "1");
    f.write("NEW", "v");
    ASSERT_TRUE(f.save());
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              "; note\n[OTHER]\nA=1\n[settings]\nkeep=me\nCheck1=1\nNEW=v\n");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.tmp", "*~"}, QDir::Files).isEmpty()) << "no temporary left";
}

TEST(SettingsFile, WhatIsSavedReadsBackAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/test.ini";
    struct Case {
        QString value;
        // The stored line is what a read turns back into the value. A pair of double quotes is
        // added where the read would otherwise drop blanks or an enclosing pair of quotes. Values
        // like "\"half" and "a \"b\" c" are not enclosed, so they are stored unchanged.
        QString stored; // the line in the file
    } cases[] = {
        {"plain", "K=plain"},
        {"", "K="},
        {"  padded  ", "K=\"  padded  \""},
        {"tail ", "K=\"tail \""}, // a value cut at the buffer can end in a blank
        {"\"quoted\"", "K=\"\"quoted\"\""},
        {"'single'", "K=\"'single'\""},
        {"\"half", "K=\"half"},
        {"a \"b\" c", "K=a \"b\" c"},
    };
    for (const auto& c : cases) {
        // Every case saves to the same path, so K is written over each time rather than added
        // again.
        SettingsFile out(path);
        out.write("K", c.value);
        ASSERT_TRUE(out.save());
        EXPECT_EQ(SettingsFile(path).read("K", "default"), c.value) << c.value.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The check includes the line end, so the stored line must be whole, not a prefix of a
        // longer one.
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(c.stored + "\n")) << c.stored.toStdString();
    }
}

TEST(SettingsFile, CreatesTheFileAndItsFolderAtTheFirstSave) {
    QTemporaryDir dir;
    // Neither the folder sub nor the file exists yet.
    SettingsFile f(dir.path() + "/sub/new.ini");
    f.write("KEY", "value");
    ASSERT_TRUE(f.save());
    EXPECT_EQ(SettingsFile(dir.path() + "/sub/new.ini").read("key", ""), "value");
}

TEST(SettingsFile, AFailedWriteIsReportedAndLeavesNothingBehind) {
    QTemporaryDir dir;
    QString path = dir.path() + "/taken.ini";
    // mkpath makes taken.ini a folder with content, so the save cannot put a file in its place.
    QDir().mkpath(path + "/inside"); // a folder stands where the file should go
    SettingsFile f(path);
    f.write("A", "new");
    EXPECT_FALSE(f.save());
    // The Files filter leaves out the taken.ini folder itself, so any file found here would be a
    // temporary copy the save left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no temporary left";
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
}

// ---- conversions by control kind, through a window ----

namespace {

class Stored : public ToolWindow {
public:
    explicit Stored(Suite& s) : ToolWindow(s, "Stored") {}
    // This is where the controls are declared. They are built in build(), and each row of table()
    // ties one of them to a key.
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<Frame> Other{this, "Other"};
    Ctl<OptionButton> Option2{this, "Option2"};
    // This counts the text box's change handler runs.
    int textChanges = 0;
    // load and SaveData use the same list, so both read and write the same keys for the same
    // controls.
    std::vector<Setting> table() {
        return {textSetting("TEXT1", "t", Text1),
                checkSetting("CHECK1", "1", Check1),
                optionSetting("OPTION1", "0", Option1),
                optionSetting("OPTION2", "1", Option2),
                leftSetting(),
                topSetting()};
    }
    void load() { readSettings("stored.ini", table()); }
    void SaveData() { writeSettings("stored.ini", table()); }

protected:
    void build() override {
        Text1.make(0, 0, 100, 100).onChange = [this] { ++textChanges; };
        // The check box starts at 2. A stored value it cannot take leaves this 2, while a missing
        // key gives the setting's default of 1.
        Check1.make(0, 0, 100, 100).setValue(2); // design value
        Option1.make(0, 0, 100, 100);
        Other.make(0, 0, 100, 100);
        // Option2 is made inside the frame Other, not beside Option1, so both option buttons can
        // be true at once, as one case below shows.
        Option2.make(0, 0, 100, 100, Other.peek());
    }
};

} // namespace

TEST(SettingsConversions, EachControlKindReadsAndWritesItsForm) {
    struct Case {
        const char* file;
        const char* text;
        int check;
        bool option1, option2;
        double left;
    } cases[] = {
        {"", "t", 1, false, true, 300}, // defaults
        {"[SETTINGS]\nOPTION1=True\nOPTION2=0\nLEFT=1500\n", "t", 1, true, false, 1500},
        {"[SETTINGS]\nOPTION1=1\nOPTION2=False\n", "t", 1, true, false, 300},
        {"[SETTINGS]\nOPTION1=-1\nOPTION2=5\n", "t", 1, true, true, 300}, // non-zero numbers are true
        {"[SETTINGS]\nCHECK1=abc\nOPTION1=maybe\nLEFT=x\n", "t", 2, false, true, 300}, // design values stay
        {"[SETTINGS]\nCHECK1=7\n", "t", 2, false, true, 300},
        {"[SETTINGS]\nCHECK1=0\nTEXT1=hello\n", "hello", 0, false, true, 300},
    };
    for (const auto& c : cases) {
        // A fresh TestSuite is made for each case, so every case starts from its own stored.ini
        // and a new window.
        TestSuite ts;
        ts.writeSettings("stored.ini", c.file);
        auto& w = ts.suite->window<Stored>();
        w.Hide();
        w.load();
        EXPECT_EQ(w.Text1->text(), c.text) << c.file;
        EXPECT_EQ(w.Check1->value(), c.check) << c.file;
        EXPECT_EQ(w.Option1->value(), c.option1) << c.file;
        EXPECT_EQ(w.Option2->value(), c.option2) << c.file;
        EXPECT_EQ(w.left(), c.left) << c.file;
    }
}

// What a text box shows for each raw stored value: blanks around the value and one pair of
// enclosing quotes, single or double, are dropped; nothing inside the quotes is.
TEST(SettingsConversions, ATextBoxShowsTheStoredValueWithoutItsEnclosingQuotes) {
    const std::pair<const char*, const char*> cases[] = {
        {"'single'", "single"},
        {"\"double\"", "double"},
        {"  'padded'  ", "padded"},
        {"\t\"tabs\"\t", "tabs"},
        {"' inside '", " inside "},
        {"\"  inside  \"", "  inside  "},
        {"'a'b'", "a'b"},
        {"\"a\"b\"", "a\"b"},
        {"''''", "''"},
        {"\"'both'\"", "'both'"},
        {"'\"both\"'", "\"both\""},
        {"''", ""},
        {"\"\"", ""},
        {"'", "'"},
        {"\"", "\""},
        {"it's", "it's"},
        {"'mixed\"", "'mixed\""},
        {"'open", "'open"},
        {"close'", "close'"},
        {"a \"b\" c", "a \"b\" c"},
        {"  plain  ", "plain"},
    };
    for (auto [raw, shown] : cases) {
        SCOPED_TRACE(raw);
        TestSuite ts;
        ts.writeSettings("stored.ini", QString("[SETTINGS]\nTEXT1=") + raw + "\n");
        auto& w = ts.suite->window<Stored>();
        w.Hide();
        w.load();
        EXPECT_EQ(w.Text1->text(), shown);
    }
}

TEST(SettingsConversions, ANumberPastWhatItsControlHoldsLeavesTheDesignValueAndIsNeverSavedAsInfinity) {
    TestSuite ts;
    ts.writeSettings("stored.ini",
                     "[SETTINGS]\nCHECK1=8888888888888888888888880\nOPTION1=1e400\nLEFT=1e400\nTOP=-1e999\n");
    auto& w = ts.suite->window<Stored>();
    w.Hide();
    w.load();
    // Every number here is past what its control holds, so each control keeps its design value:
    // Check1 keeps 2, Option1 stays false, and Left and Top keep 300.
    EXPECT_EQ(w.Check1->value(), 2);
    EXPECT_FALSE(w.Option1->value());
    EXPECT_EQ(w.left(), 300);
    EXPECT_EQ(w.top(), 300);
    w.SaveData();
    EXPECT_EQ(ts.settingsText("stored.ini"),
              "[SETTINGS]\nCHECK1=2\nOPTION1=False\nLEFT=300\nTOP=300\nTEXT1=t\nOPTION2=True\n");
}

TEST(SettingsConversions, SaveWritesEveryKeyInTheReadOrder) {
    TestSuite ts;
    ts.writeSettings("stored.ini", "[SETTINGS]\nOPTION1=1\n");
    auto& w = ts.suite->window<Stored>();
    w.Hide();
    w.load();
    // TEXT1 is missing, so the default "t" is put in the box, and the handler runs exactly once.
    EXPECT_EQ(w.textChanges, 1) << "the stored text fires the change handler";
    w.SaveData();
    EXPECT_EQ(ts.settingsText("stored.ini"),
              "[SETTINGS]\nOPTION1=True\nTEXT1=t\nCHECK1=1\nOPTION2=True\nLEFT=300\nTOP=300\n");
}

namespace {

// A box whose handlers need a number: a count that takes its key's default for anything out of
// range.
class Numbers : public ToolWindow {
public:
    explicit Numbers(Suite& s) : ToolWindow(s, "Numbers") {}
    Ctl<TextBox> Period{this, "Period"};
    // PERIOD is kept from 0 to 1000, with a default of "15".
    void load() { readSettings("numbers.ini", {numberSetting("PERIOD", "15", Period, 0, 1000)}); }

protected:
    void build() override { Period.make(0, 0, 100, 100); }
};

} // namespace

TEST(SettingsConversions, ANumberBoxTakesItsDefaultForANumberOutOfItsRange) {
    struct Case {
        const char* stored;
        const char* period;
    } cases[] = {
        {"500", "500"},    {"-3500", "15"},  {"1e400", "15"},   {"abc", "15"},
        {"-1540.5", "15"}, {"1000", "1000"}, {"1000.01", "15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TestSuite ts;
        ts.writeSettings("numbers.ini", QString("[SETTINGS]\nPERIOD=%1\n").arg(c.stored));
        auto& w = ts.suite->window<Numbers>();
        w.Hide();
        w.load();
        EXPECT_EQ(w.Period->text(), c.period);
    }
}

TEST(SettingsFileName, AFileIsFoundWhateverTheLetterCaseOfItsNameAndWrittenBackInPlace) {
    for (const char* name : {"STORED.INI", "Stored.ini", "stored.ini"}) {
        SCOPED_TRACE(name);
        TestSuite ts;
        ts.writeSettings(name, "[SETTINGS]\r\nTEXT1=hello\r\n");
        auto& w = ts.suite->window<Stored>();
        w.Hide();
        w.load();
        EXPECT_EQ(w.Text1->text(), "hello");
        w.Text1->setText("changed");
        w.SaveData();
        // The save rewrote the file under the spelling it was found by. No second file named
        // stored.ini was made.
        EXPECT_EQ(QDir(ts.settingsDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // The CR LF line ends of the loaded file are kept in the save.
        EXPECT_TRUE(ts.settingsText(name).startsWith("[SETTINGS]\r\nTEXT1=changed\r\n"));
    }
}

TEST(SettingsFileName, AnExactNameComesFirstThenTheFirstInNameOrder) {
    QTemporaryDir dir;
    auto touch = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("ban.ini")) << "none: the bare name";
    QDir().mkdir(dir.filePath("BAN.INI")); // a folder is no settings file
    // BAN.INI is a folder, so it is passed over and the bare name is given.
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("ban.ini"));
    touch("Ban.ini");
    touch("BAN.ini");
    // Neither file has the exact name. "BAN.ini" comes before "Ban.ini" because 'A' sorts before
    // 'a'.
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("BAN.ini"));
    touch("ban.ini");
    // Once the exact name exists, it wins over the earlier names.
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("ban.ini"));
}

// A settings file that is no regular file (a FIFO nobody writes, a link to one, a device) reads
// as one that cannot be read: the defaults, with why, and never an open that waits for a writer.
// A save never replaces it.
TEST(SettingsFile, ASettingsFileThatIsNoRegularFileGivesTheDefaultsAndIsNeverReplaced) {
    struct Case {
        const char* what;
        bool link;
        bool fifo; // else /dev/null's numbers
        const char* kind;
    } const cases[] = {
        {"a FIFO", false, true, "a FIFO"},
        {"a link to a FIFO", true, true, "a FIFO"},
        {"a character device", false, false, "a character device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("breviskd.ini");
        // For the link case, the special file is made at "elsewhere", and path becomes a relative
        // symbolic link to it in the same folder.
        const QByteArray node = QFile::encodeName(c.link ? dir.filePath("elsewhere") : path);
        // Where this kind of node cannot be made here, the reason goes to stderr and the case is
        // skipped rather than failed.
        if (c.fifo ? ::mkfifo(node.constData(), 0666) != 0
                   : ::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            std::cerr << c.what << " cannot be made here: " << strerror(errno) << "\n";
            continue;
        }
        if (c.link) {
            ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(path).constData()), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(node.constData(), &before), 0);
        // A writer that gives the FIFO settings of its own once a reader opens it: a reader that
        // waited for it would read them; one that never opens it leaves the writer waiting until
        // the test lets it go.
        std::thread writer;
        if (c.fifo)
            writer = std::thread([node] {
                const int fd = ::open(node.constData(), O_WRONLY);
                if (fd < 0) return;
                const char text[] = "[SETTINGS]\nA=from the FIFO\n";
                [[maybe_unused]] const ssize_t n = ::write(fd, text, sizeof text - 1);
                ::close(fd);
            });

        SettingsFile f(path);
        const QString value = f.read("A", "default");
        if (c.fifo) {
            // A reader opened without waiting lets the writer's open return, so the join cannot
            // hang when the SettingsFile never opened the FIFO.
            const int letGo = ::open(node.constData(), O_RDONLY | O_NONBLOCK);
            writer.join();
            ::close(letGo);
        }
        EXPECT_EQ(value, "default");
        EXPECT_TRUE(f.readFailure().contains(QString(c.kind) + ", not a regular file"))
            << f.readFailure().toStdString();

        f.write("A", "new");
        EXPECT_FALSE(f.save());
        EXPECT_TRUE(f.failure().contains(c.kind)) << f.failure().toStdString();
        struct stat after {};
        // lstat looks at the node itself, not a link to it. The same inode and file type show the
        // save neither replaced nor recreated it.
        ASSERT_EQ(::lstat(node.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        // QDir::System lists FIFOs, devices and links. The expected count is the node, plus the
        // link when there is one, and nothing else.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                  c.link ? 2 : 1)
            << "no temporary copy stays";
    }
    // No file yet is no failure.
    QTemporaryDir dir;
    EXPECT_EQ(SettingsFile(dir.filePath("none.ini")).readFailure(), QString());
}

// A settings file that is there but is not read whole (no permission, a disk that fails at any
// read, more than a settings file may hold) reads as its defaults, says why, and is never written
// over: the save leaves it as it is and says why. Once it reads again, its values are there.
TEST(SettingsFile, AFileNotReadWholeGivesTheDefaultsAndIsNeverWrittenOver) {
    const QByteArray sysops = "[SETTINGS]\nA=the sysop's\n";
    const QString eio = QString::fromLocal8Bit(strerror(EIO));
    // A file of exactly n bytes that holds the sysop's value, padded with a comment.
    const auto ofSize = [&](qsizetype n) {
        // The file is n bytes long: the sysop's lines, a ';', n less their size less 2 x's, and an
        // LF. For example, kMostBytes + 1 gives the 1048577 bytes in the expected message.
        return sysops + ';' + QByteArray(n - sysops.size() - 2, 'x') + '\n';
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        mode_t mode;
        qint64 sparseSize;     // the file is then made this long, with a hole
        // This is given to failing_calls::Armed as failReadsAfter, with EIO as the error.
        qint64 failReadsAfter; // -1: no read fails
        bool asOtherUser;
        QString why; // part of why it was not read; empty: it is read
    } const cases[] = {
        {"no permission", sysops, 0000, 0, -1, true, QString::fromLocal8Bit(strerror(EACCES))},
        {"an I/O error at the first read", sysops, 0600, 0, 0, false, eio},
        {"an I/O error part of the way", sysops, 0600, 0, 14, false, eio},
        {"a sparse file of 64 MiB", sysops, 0600, qint64(64) << 20, -1, false,
         "67108864 bytes, more than the 1 MiB (1048576 bytes) a settings file may have"},
        {"one byte more than a settings file may have", ofSize(IniText::kMostBytes + 1), 0600, 0, -1, false,
         "1048577 bytes, more than the 1 MiB"},
        {"as much as a settings file may have", ofSize(IniText::kMostBytes), 0600, 0, -1, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        // The folder is opened to others, so the case run as another user reaches the file through
        // it and meets only the file's own mode.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        const QString path = writeFile(dir, c.bytes);
        const QByteArray file = QFile::encodeName(path);
        if (c.sparseSize) {
            // truncate lengthens the file to 64 MiB with a hole, so its size passes the limit
            // without that much being written.
            ASSERT_EQ(::truncate(file.constData(), c.sparseSize), 0);
        }
        ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(file.constData(), &before), 0);

        QString value, whyNotRead, whyNotSaved;
        bool saved;
        {
            std::optional<AsOtherUser> user;
            if (c.asOtherUser) user.emplace();
            std::optional<failing_calls::Arm> arm;
            if (c.failReadsAfter >= 0)
                arm.emplace(failing_calls::Armed{
                    .failReadsOf = file, .failReadsAfter = c.failReadsAfter, .readError = EIO});
            SettingsFile f(path);
            value = f.read("A", "default");
            whyNotRead = f.readFailure();
            f.write("A", "the window's");
            saved = f.save();
            whyNotSaved = f.failure();
        }
        if (c.why.isEmpty()) {
            EXPECT_EQ(value, "the sysop's");
            EXPECT_TRUE(saved);
            continue;
        }
        EXPECT_EQ(value, "default");
        EXPECT_TRUE(whyNotRead.contains(c.why)) << whyNotRead.toStdString();
        EXPECT_FALSE(saved);
        // The save's failure is the read's failure inside a fixed sentence, so the sysop learns
        // both why the file was not read and that the window's changes were lost.
        EXPECT_EQ(whyNotSaved, "not read: " + whyNotRead +
                                   "; it is kept as it is, and the window's changes are not saved");
        struct stat after {};
        ASSERT_EQ(::stat(file.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{"test.ini"});
        // Only files within the limit are read again, now with mode 0600. The sysop's value coming
        // back also shows that nothing was written over it.
        if (after.st_size <= IniText::kMostBytes) {
            ASSERT_EQ(::chmod(file.constData(), 0600), 0);
            EXPECT_EQ(SettingsFile(path).read("A", "default"), "the sysop's") << "once it reads again";
        }
    }
}
