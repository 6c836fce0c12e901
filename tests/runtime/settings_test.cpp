// Settings files: read and written as the original platform's profile functions do it.
#include "support/fixture.h"

#include "runtime/settings_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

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
    const QString long300(300, 'x');
    QString path =
        writeFile(dir, ("[SETTINGS]\r\nCheck1=1\r\nText1=  padded  \r\nQuoted=\"a b\"\r\nLong=" + long300 +
                        "\r\n[OTHER]\r\nElse=9\r\n")
                           .toUtf8());
    struct Case {
        const char* key;
        const char* def;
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
    for (const auto& c : cases)
        EXPECT_EQ(SettingsFile(path, c.buffer).read(c.key, c.def), c.expected) << c.key;
    EXPECT_EQ(SettingsFile(dir.path() + "/none.ini").read("X", "dflt"), "dflt") << "missing file";
}

TEST(SettingsFile, LoadsFilesOfTheOriginalPlatform) {
    QTemporaryDir dir;
    // Windows-1252: 0xE9 is "é", 0x80 the euro sign; CR LF line ends.
    QString path = writeFile(dir, QByteArray("[SETTINGS]\r\nNAME=Jos\xE9 \x80\r\n"));
    EXPECT_EQ(SettingsFile(path).read("NAME", ""), QString::fromUtf8("José €"));
}

TEST(SettingsFile, WritesKeysInPlaceAndKeepsTheRest) {
    QTemporaryDir dir;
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
        SettingsFile out(path);
        out.write("K", c.value);
        ASSERT_TRUE(out.save());
        EXPECT_EQ(SettingsFile(path).read("K", "default"), c.value) << c.value.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(c.stored + "\n")) << c.stored.toStdString();
    }
}

TEST(SettingsFile, CreatesTheFileAndItsFolderAtTheFirstSave) {
    QTemporaryDir dir;
    SettingsFile f(dir.path() + "/sub/new.ini");
    f.write("KEY", "value");
    ASSERT_TRUE(f.save());
    EXPECT_EQ(SettingsFile(dir.path() + "/sub/new.ini").read("key", ""), "value");
}

TEST(SettingsFile, AFailedWriteIsReportedAndLeavesNothingBehind) {
    QTemporaryDir dir;
    QString path = dir.path() + "/taken.ini";
    QDir().mkpath(path + "/inside"); // a folder stands where the file should go
    SettingsFile f(path);
    f.write("A", "new");
    EXPECT_FALSE(f.save());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no temporary left";
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
}

// ---- conversions by control kind, through a window ----

namespace {

class Stored : public ToolWindow {
public:
    explicit Stored(Suite& s) : ToolWindow(s, "Stored") {}
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<Frame> Other{this, "Other"};
    Ctl<OptionButton> Option2{this, "Option2"};
    int textChanges = 0;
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
        Check1.make(0, 0, 100, 100).setValue(2); // design value
        Option1.make(0, 0, 100, 100);
        Other.make(0, 0, 100, 100);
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

TEST(SettingsConversions, SaveWritesEveryKeyInTheReadOrder) {
    TestSuite ts;
    ts.writeSettings("stored.ini", "[SETTINGS]\nOPTION1=1\n");
    auto& w = ts.suite->window<Stored>();
    w.Hide();
    w.load();
    EXPECT_EQ(w.textChanges, 1) << "the stored text fires the change handler";
    w.SaveData();
    EXPECT_EQ(ts.settingsText("stored.ini"),
              "[SETTINGS]\nOPTION1=True\nTEXT1=t\nCHECK1=1\nOPTION2=True\nLEFT=300\nTOP=300\n");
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
        EXPECT_EQ(QDir(ts.settingsDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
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
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("ban.ini"));
    touch("Ban.ini");
    touch("BAN.ini");
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("BAN.ini"));
    touch("ban.ini");
    EXPECT_EQ(SettingsFile::locate(dir.path(), "ban.ini"), dir.filePath("ban.ini"));
}
