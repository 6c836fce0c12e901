/*
 * A window that lets a person act as the node. Each button or field raises an event on the SimNode
 * through send, which logs a "received" line, runs the event and refreshes the lamps. The
 * constructor chains a handler into node_.onOperation, keeping the earlier one in previous_ and
 * calling it first, so every operation that acted also lands in the log; the destructor puts the
 * earlier handler back. A 250 ms timer calls refresh, which touches a lamp or the station list
 * only when what it shows has changed.
 */
#include "app/node_panel.h"

#include "runtime/failures.h"
#include "runtime/kept_lines.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Adds a 14 by 14 label followed by its name and 12 pixels of space. The label has no colour until
// setLamp first styles it, and its object name "lamp NAME" lets it be found by name.
QLabel* makeLamp(const QString& name, QHBoxLayout* row) {
    auto* lamp = new QLabel;
    lamp->setObjectName("lamp " + name);
    lamp->setFixedSize(14, 14);
    row->addWidget(lamp);
    row->addWidget(new QLabel(name));
    row->addSpacing(12);
    return lamp;
}
} // namespace

// The left column holds the controls that raise events; the right one holds the lamps, the linked
// stations and the log.
NodePanel::NodePanel(SimNode& node) : node_(node) {
    setWindowTitle("Simulated node " + node.callsign);
    auto* columns = new QHBoxLayout(this);
    auto* layout = new QVBoxLayout;
    columns->addLayout(layout);

    auto* digits = new QLineEdit;
    digits->setObjectName("dtmf");
    digits->setPlaceholderText("DTMF digits");
    auto* pad = new QGridLayout;
    const QString keys = "123A456B789C*0#D";
    // The 16 keys are laid out four to a row: index 5 ('5') goes to row 1, column 1. A key only
    // inserts its character at the cursor; nothing is sent until keyDigits runs.
    for (int i = 0; i < keys.size(); ++i) {
        auto* b = new QPushButton(keys[i]);
        connect(b, &QPushButton::clicked, this, [digits, k = keys[i]] { digits->insert(k); });
        pad->addWidget(b, i / 4, i % 4);
    }
    // The Key DTMF button and Return share this: the field is cleared before the event is raised,
    // and an empty field sends nothing.
    auto keyDigits = [this, digits] {
        QString d = digits->text();
        digits->clear();
        if (!d.isEmpty()) send("DTMF " + d, [this, d] { node_.dtmf(d); });
    };
    auto* keyButton = new QPushButton("Key DTMF");
    connect(keyButton, &QPushButton::clicked, this, keyDigits);
    connect(digits, &QLineEdit::returnPressed, this, keyDigits);
    layout->addWidget(digits);
    layout->addLayout(pad);
    layout->addWidget(keyButton);

    auto* switches = new QHBoxLayout;
    auto* carrier = new QCheckBox("RF carrier");
    carrier->setObjectName("carrier");
    // toggled fires on every change of state, so each tick and each untick sends its own event.
    connect(carrier, &QCheckBox::toggled, this, [this](bool on) {
        send(on ? "carrier on" : "carrier off", [this, on] { node_.setCarrier(on); });
    });
    auto* rx = new QCheckBox("Internet audio");
    rx->setObjectName("rx");
    connect(rx, &QCheckBox::toggled, this, [this](bool on) {
        send(on ? "internet audio on" : "internet audio off", [this, on] { node_.setRx(on); });
    });
    switches->addWidget(carrier);
    switches->addWidget(rx);
    layout->addLayout(switches);

    auto* station = new QHBoxLayout;
    auto* call = new QLineEdit;
    call->setObjectName("callsign");
    call->setPlaceholderText("Callsign");
    auto* name = new QLineEdit;
    name->setObjectName("name");
    name->setPlaceholderText("Name");
    auto* link = new QPushButton("Link");
    auto* unlink = new QPushButton("Unlink");
    connect(link, &QPushButton::clicked, this, [this, call, name] {
        // The callsign is trimmed and upper-cased (" w1aw " becomes "W1AW"), while the name is
        // only trimmed and may be empty. An empty callsign leaves both fields as typed and sends
        // nothing.
        const QString c = call->text().trimmed().toUpper(), n = name->text().trimmed();
        if (c.isEmpty()) return;
        call->clear();
        name->clear();
        send("station " + c + " linked", [this, c, n] { node_.linkStation(c, n); });
    });
    // Unlinking uses only the callsign, but it clears the name field as well.
    connect(unlink, &QPushButton::clicked, this, [this, call, name] {
        const QString c = call->text().trimmed().toUpper();
        if (c.isEmpty()) return;
        call->clear();
        name->clear();
        send("station " + c + " unlinked", [this, c] { node_.unlinkStation(c); });
    });
    station->addWidget(call);
    station->addWidget(name);
    station->addWidget(link);
    station->addWidget(unlink);
    layout->addLayout(station);

    auto* chat = new QLineEdit;
    chat->setObjectName("chat");
    chat->setPlaceholderText("Chat line as received, such as W1AW>hello");
    // The chat line goes out exactly as typed, spaces and all; only an empty line is dropped.
    connect(chat, &QLineEdit::returnPressed, this, [this, chat] {
        const QString line = chat->text();
        chat->clear();
        if (!line.isEmpty()) send("chat " + line, [this, line] { node_.chat(line); });
    });
    layout->addWidget(chat);
    auto* text = new QLineEdit;
    text->setObjectName("stationText");
    text->setPlaceholderText("Station text (\\r between lines)");
    connect(text, &QLineEdit::returnPressed, this, [this, text] {
        // The two characters backslash and r become a carriage return, so typing "a\rb" sends two
        // lines. Unlike chat, an empty text is still sent.
        const QString t = QString(text->text()).replace("\\r", "\r");
        text->clear();
        send("station text " + t, [this, t] { node_.stationText(t); });
    });
    layout->addWidget(text);

    auto* closing = new QPushButton("Close the node");
    closing->setToolTip("As the node program quitting: the suite saves and ends");
    // close() goes through closeEvent, the same path as the window's own close box.
    connect(closing, &QPushButton::clicked, this, [this] { close(); });
    layout->addWidget(closing);
    layout->addStretch();

    auto* right = new QVBoxLayout;
    // Stretch 1 gives the right column, and so the log, the extra width.
    columns->addLayout(right, 1);
    auto* lamps = new QHBoxLayout;
    ptt_ = makeLamp("Transmitter", lamps);
    busy_ = makeLamp("Busy", lamps);
    rts_ = makeLamp("RTS", lamps);
    dtr_ = makeLamp("DTR", lamps);
    lamps->addStretch();
    right->addLayout(lamps);
    right->addWidget(new QLabel("Linked stations"));
    stations_ = new QListWidget;
    stations_->setObjectName("stations");
    stations_->setMaximumHeight(90);
    right->addWidget(stations_);
    right->addWidget(new QLabel("What the suite does, and what the node received"));
    log_ = new QPlainTextEdit;
    log_->setObjectName("log");
    log_->setReadOnly(true);
    // Nothing is ever undone, and an undo record would be one more copy of every line.
    log_->document()->setUndoRedoEnabled(false);
    log_->setMinimumWidth(420);
    right->addWidget(log_, 1);

    // The earlier handler is called before the panel's own, so whoever hooked the node first still
    // sees every operation.
    previous_ = node_.onOperation;
    node_.onOperation = [this](const SimNode::Operation& op) {
        if (previous_) previous_(op);
        // Reads change nothing at the node; the log shows what acts, as the script console does.
        if (op.acted) append(op.window + "  " + op.op + (op.args.isEmpty() ? "" : " ") + op.args.join(' '));
    };

    // The timer belongs to the panel and stops with it. It picks up node changes that did not come
    // from the panel's own events, and the immediate refresh colours the lamps before the first
    // tick.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &NodePanel::refresh);
    timer->start(250);
    refresh();
}

NodePanel::~NodePanel() {
    node_.onOperation = previous_;
}

void NodePanel::append(const QString& line) {
    // One operation, one line of the log: every line break it holds is shown as its escape.
    QString shown;
    // Escapes only lengthen the text, so the original size is a lower bound.
    shown.reserve(line.size());
    for (QChar c : line) {
        if (c == u'\r')
            shown += QStringLiteral("\\r");
        else if (c == u'\n')
            shown += QStringLiteral("\\n");
        else if (isKeptLineBreak(c))
            shown += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    // The log keeps its lines as every box that only grows does (runtime/kept_lines.h), its
    // oldest going before the new one is laid out.
    const QString kept = boundedLines(QTime::currentTime().toString("HH:mm:ss") + "  " + shown);
    keepLastLines(*log_->document(), 1, kept.size() + 1);
    log_->appendPlainText(kept);
}

void NodePanel::send(const QString& what, const std::function<void()>& event) {
    // The "received" line is written before the event runs, so it comes ahead of the operations
    // the event causes, which onOperation appends.
    append("received  " + what);
    try {
        event();
    } catch (const ProgramEnded&) {
        // The suite has ended; nothing of the panel runs after it.
    }
    // Refreshing now shows the event's effect at once instead of up to 250 ms later.
    refresh();
}

void NodePanel::setLamp(QLabel* lamp, bool on) {
    // The "on" property is unset until the first call, so the first call always styles the lamp.
    // After that, an unchanged state returns early, and the timer does not reapply style sheets on
    // every tick.
    if (lamp->property("on").isValid() && lamp->property("on").toBool() == on) return;
    lamp->setProperty("on", on);
    // The transmitter lamp is red when on, the other lamps green, and every lamp is dark grey when
    // off.
    lamp->setStyleSheet(QString("background: %1; border: 1px solid #555; border-radius: 7px;")
                            .arg(on ? (lamp == ptt_ ? "#e02020" : "#20c020") : "#404040"));
}

void NodePanel::refresh() {
    setLamp(ptt_, node_.ptt);
    setLamp(busy_, node_.busy);
    setLamp(rts_, node_.rts);
    setLamp(dtr_, node_.dtr);
    QStringList linked;
    // Each entry is the callsign alone, or the callsign, two spaces and the name ("W1AW  Hiram").
    for (const auto& s : node_.stations)
        linked << (s.name.isEmpty() ? s.callsign : s.callsign + "  " + s.name);
    QStringList shown;
    for (int i = 0; i < stations_->count(); ++i)
        shown << stations_->item(i)->text();
    // The list is rebuilt only when its text differs, so an unchanged list keeps its selection and
    // scroll position.
    if (shown != linked) {
        stations_->clear();
        stations_->addItems(linked);
    }
}

void NodePanel::closeEvent(QCloseEvent* e) {
    // The event is always accepted so the window closes. closed_ makes sure node_.closing is
    // raised only once, even if closing is asked for again.
    e->accept();
    if (closed_) return;
    closed_ = true;
    // The node program quitting: the suite hears Closing, saves and ends.
    send("closing", [this] { node_.closing(); });
}
