/*
 * Runs the internet options window: an embedded web browser with ten address rows, fixed link
 * buttons, the last connected station and a QRZ callsign lookup. Each "go" button, link button and
 * the lookup send an address to open(), which navigates the browser. The resizer scales the
 * controls with the window: it is set up at construction and again at each load, and ResizeWatch
 * feeds it every resize of the form. Texts TEXT2 to TEXT21 are read at load and written on Save,
 * on closing the window and when the link closes.
 */
#include "main/internet_links.h"

#include "host/numeric_box.h"
#include "main/main_window.h"
#include "main/web_addresses.h"
#include "net/form_encoding.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {
const QString kFile = QStringLiteral("orvalis2.ini");
constexpr int kBuffer = 265;

// Runs the window's resize helper on every resize of its form.
class ResizeWatch : public QObject {
public:
    explicit ResizeWatch(Form99& window) : window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == window_.form())
            window_.dispatch("Form99_Resize", [this] { window_.resizer.FormResize(); });
        // Returns false so the resize still reaches the form and its own handling.
        return false;
    }

private:
    Form99& window_;
};
} // namespace

Form99::Form99(Suite& suite) : HostWindow(suite, "Form99") {
    resizer.FormInitialize(*this);
}

Form99::~Form99() = default;

// Rows count from 1: row 1 is Command6 and row 4 is Command12, as the button numbers are not
// consecutive. A row outside 1 to 10 falls outside the array.
Ctl<CommandButton>& Form99::goButton(int row) {
    Ctl<CommandButton>* buttons[kRows] = {&Command6,  &Command7,  &Command8,  &Command12, &Command13,
                                          &Command14, &Command15, &Command16, &Command17, &Command18};
    return *buttons[row - 1];
}

void Form99::build() {
    setClientSize(11760, 6705);
    // The window may be resized; its controls follow.
    setResizable();
    auto& pic = PicFrame.make(120, 120, 7695, 6495);
    WebBrowser1.make(0, 0, 7695, 6495, &pic);

    auto& rows = Frame1.make(7920, 120, 3735, 3855);
    rows.setCaption("Web Address");
    Label1.make(2040, 0, 1215, 240, &rows).setCaption("  Comment");
    // Rows are 360 apart from 240, so row 10 sits at 3480 inside the 3855-high frame.
    for (int row = 1; row <= kRows; ++row) {
        const int top = 240 + (row - 1) * 360;
        address(row).make(120, top, 1815, 285, &rows);
        comment(row).make(2040, top, 1215, 285, &rows);
        auto& go = goButton(row).make(3360, top, 255, 255, &rows);
        go.setCaption("/");
        // The address is read when clicked, so an edited box takes effect without saving.
        go.onClick = [this, row] { open(address(row)->text()); };
    }

    struct Link {
        Ctl<CommandButton>* button;
        int left, top;
        const char *caption, *tip;
        QString address;
    };
    const Link links[] = {
        {&Command10, 7920, 4080, "Current Logins", "Current EchoLink Logins", web::kHostLogins},
        {&Command11, 9840, 4080, "Proxy List", "Avalible Proxy List", web::kHostProxies},
        {&Command9, 7920, 4440, "EchoLink", "EchoLink WebSite", web::kHostSite},
        {&Command2, 9840, 4440, "eQSL", "eQSL WebSite", web::kQslPage},
        {&Command3, 7920, 4800, "Translator", "", web::kTranslatorPage},
    };
    for (const Link& l : links) {
        // The last row stops short of the frame below it.
        auto& b = l.button->make(l.left, l.top, 1815, l.top == 4800 ? 240 : 315);
        b.setCaption(l.caption);
        b.setToolTip(l.tip);
        // Each button keeps its own copy of the address.
        b.onClick = [this, address = l.address] { open(address); };
    }

    auto& last = Frame9.make(7920, 5040, 3735, 555);
    last.setCaption("Last Station Connected");
    auto& lastCall = Label2.make(120, 240, 3495, 255, &last);
    lastCall.setCaption("None");
    lastCall.setToolTip("Last Connected Call");

    auto& lookup = Frame8.make(7920, 5640, 3735, 675);
    lookup.setCaption("Look up Call on QRZ");
    auto& call = Text[0].make(120, 270, 2280, 285, &lookup);
    call.setToolTip("Enter Callsign to Lookup on QRZ.");
    call.onChange = [this] { CallsignBox::apply(Text[0]); };
    auto& qrz = Command1.make(2520, 255, 1095, 315, &lookup);
    qrz.setCaption("QRZ");
    qrz.setToolTip("Look up callsign on QRZ");
    // The look-up value is encoded: a blank or "&" in the box cannot turn into another query.
    qrz.onClick = [this] { open(web::kLookupPage + http::percentEncode(Text[0]->text())); };

    auto& save = Command4.make(7920, 6360, 1815, 315);
    save.setCaption("Save Data");
    save.setToolTip("Save Data");
    save.onClick = [this] { SaveData2(); };
    auto& hide = Command5.make(9840, 6360, 1815, 315);
    hide.setCaption("Hide");
    hide.setToolTip("Hide this screen");
    hide.onClick = [this] { Hide(); };
}

std::vector<Setting> Form99::settings() {
    std::vector<Setting> t;
    for (int k = 2; k <= 21; ++k) {
        QString def;
        if (k == 2)
            def = web::kMakerHost;
        else if (k == 3)
            def = web::kProductHost;
        else if (k <= 11)
            def = QStringLiteral("http://");
        else if (k == 12)
            def = QStringLiteral("Feldrake");
        else if (k == 13)
            def = QStringLiteral("Quobrin");
        t.push_back(textSetting(QStringLiteral("TEXT%1").arg(k), def, Text[k - 1]));
    }
    return t;
}

void Form99::onLoad() {
    // Settings are read before anything else in the load, so the boxes hold the stored texts
    // before the start page loads.
    readSettings(kFile, settings(), kBuffer);
    suite().setOleWaitSettings();
    createHostObject();
    setCaption(toolCaption(ownCallsign(), "   Internet Option"));
    WebBrowser1->navigate(web::kProductPage);
    // Each load starts at the design size, so the size is remembered afresh: a window enlarged,
    // closed and opened again must not shrink its controls by the size it had before.
    resizer.FormInitialize(*this);
    // A watcher is made at each load and installed on the form only when there is one.
    resizeWatch_ = std::make_unique<ResizeWatch>(*this);
    if (QWidget* f = form()) f->installEventFilter(resizeWatch_.get());
}

void Form99::open(const QString& address) {
    // A navigation that fails is skipped, leaving the page as it was.
    skipFailing([&] { WebBrowser1->navigate(address); });
}

void Form99::SaveData2() {
    writeSettings(kFile, settings());
}

bool Form99::onCloseBox() {
    // Closing the window saves the texts and lets the close go ahead.
    SaveData2();
    return true;
}

void Form99::EchoLink_Closing() {
    SaveData2();
    endProgram();
}

// The third argument is not used; this window shows call and name, while Form5's Label4 gets the
// callsign alone.
void Form99::EchoLink_connected(const QString& callsign, const QString& name, const QString&) {
    Label2->setCaption(callsign + " " + name);
    suite().form5().Label4->setCaption(callsign);
}
