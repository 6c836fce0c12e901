// A settings file as a hand editor or another program may leave it: any bytes. Read with each
// buffer size the windows use, by the file reader and through every kind of stored control;
// then saved and read again, which must give the controls the same values. The input's text,
// where it is one line, is also stored in each of the quoting shapes whose reading is known by
// how it was made (inside a pair of quotes, blanks around), and must read back as that text.
#include "fuzz_suite.h"

#include "runtime/settings_file.h"
#include "runtime/vb.h"

#include <QFile>
#include <optional>

namespace {

const QString kFile = QStringLiteral("fuzz.ini");

class Stored : public ToolWindow {
public:
    explicit Stored(Suite& s) : ToolWindow(s, "Stored") {}
    Ctl<TextBox> Text1{this, "Text1"};
    Ctl<CheckBox> Check1{this, "Check1"};
    Ctl<OptionButton> Option1{this, "Option1"};
    Ctl<Frame> Other{this, "Other"};
    Ctl<OptionButton> Option2{this, "Option2"};
    Ctl<Slider> Slider1{this, "Slider1"};

    struct Values {
        QString text;
        int check, slider;
        bool option1, option2;
        // Positions as they are saved: fifteen significant digits, so a position beyond any
        // screen read from a hand-edited file compares by what it is saved as.
        QString left, top;
        bool operator==(const Values&) const = default;
    };

    // Reads into controls that stand at their design values (building them anew each time
    // would cost more than the read).
    Values load(int buffer) {
        ensureLoaded();
        if (!design_) design_ = values();
        Text1->setText(design_->text);
        Check1->setValue(design_->check);
        Slider1->setValue(design_->slider);
        Option1->setValue(design_->option1);
        Option2->setValue(design_->option2);
        move(vb::toDouble(design_->left), vb::toDouble(design_->top));
        readSettings(kFile, table(), buffer);
        return values();
    }
    void save() { writeSettings(kFile, table()); }

protected:
    void build() override {
        Text1.make(0, 0, 100, 100);
        Check1.make(0, 0, 100, 100).setValue(2);
        Option1.make(0, 0, 100, 100);
        Other.make(0, 0, 100, 100);
        Option2.make(0, 0, 100, 100, Other.peek());
        Slider1.make(0, 0, 100, 100).setRange(0, 100);
    }

private:
    Values values() {
        return {Text1->text(),    Check1->value(), Slider1->value(), Option1->value(),
                Option2->value(), vb::str(left()), vb::str(top())};
    }
    std::vector<Setting> table() {
        return {textSetting("Text1", "t", Text1),
                checkSetting("CHECK1", "1", Check1),
                optionSetting("Option1", "0", Option1),
                optionSetting("OPTION2", "1", Option2),
                sliderSetting("Slider1", "50", Slider1),
                leftSetting(),
                topSetting()};
    }
    std::optional<Values> design_;
};

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fuzzFail("cannot write the input");
}

// The value a text box must show for `inner` stored in a shape of its own making: one pair of
// enclosing quotes and the blanks around them are dropped, nothing inside; the buffer cuts the rest.
void checkQuotingShapes(const QString& inner, const QString& path) {
    if (inner.contains('\r') || inner.contains('\n') || inner.contains(QChar(0))) return;
    QStringList shapes = {'"' + inner + '"', '\'' + inner + '\'', "  \"" + inner + "\"  ",
                          "\t'" + inner + "' "};
    const bool enclosed = inner.size() >= 2 && ((inner.startsWith('"') && inner.endsWith('"')) ||
                                                (inner.startsWith('\'') && inner.endsWith('\'')));
    if (inner == inner.trimmed() && !enclosed) shapes << inner << "   " + inner + "\t";
    for (const QString& shape : shapes) {
        writeBytes(path, ("[SETTINGS]\r\nText1=" + shape + "\r\n").toUtf8());
        for (int buffer : {256, 265, 500}) {
            if (SettingsFile(path, buffer).read("TEXT1", "default") != inner.left(buffer - 1))
                fuzzFail("a quoted value reads back other than its text");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzSuite* fs = new FuzzSuite;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fs->ts().settingsPath(kFile);

    checkQuotingShapes(QString::fromUtf8(bytes), fs->ts().settingsPath("shapes.ini"));

    // The bytes a file is written back as, read again, are written back the same; in whatever
    // encoding, the text holds no NUL.
    const IniText ini = IniText::fromBytes(bytes);
    const QByteArray once = ini.bytes();
    if (IniText::fromBytes(once).bytes() != once) fuzzFail("a file written back does not read as itself");
    if (ini.text().contains(QChar(0))) fuzzFail("a NUL would be written");

    // Every key the file names, besides the window's own.
    QStringList keys = {"Text1", "CHECK1", "option1", "OPTION2", "SLIDER1", "LEFT", "TOP", "missing"};
    for (const QString& line : ini.text().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && keys.size() < 24) keys << line.left(eq).trimmed();
    }

    auto& window = fs->suite().window<Stored>();
    for (int buffer : {256, 265, 500}) {
        writeBytes(path, bytes);
        const SettingsFile file(path, buffer);
        for (const QString& key : keys)
            if (file.read(key, "default").size() >= buffer) fuzzFail("a value longer than the buffer");

        fs->run(
            [&] {
                window.Hide();
                const Stored::Values read = window.load(buffer);
                window.save();
                if (IniText::readFile(path).text().contains(QChar(0))) fuzzFail("a save wrote a NUL");
                if (window.load(buffer) != read) fuzzFail("a saved file reads back differently");
            },
            0);
    }
    return 0;
}
