#include "app/node_panel.h"

#include "host/sim_node.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

NodePanel::NodePanel(SimNode& node) : node_(node) {
    setWindowTitle("Simulated node " + node.callsign);
    auto* layout = new QVBoxLayout(this);

    auto* digits = new QLineEdit;
    digits->setPlaceholderText("DTMF digits");
    auto* pad = new QGridLayout;
    const QString keys = "123A456B789C*0#D";
    for (int i = 0; i < keys.size(); ++i) {
        auto* b = new QPushButton(keys[i]);
        connect(b, &QPushButton::clicked, this, [digits, k = keys[i]] { digits->insert(k); });
        pad->addWidget(b, i / 4, i % 4);
    }
    auto* send = new QPushButton("Key DTMF");
    connect(send, &QPushButton::clicked, this, [this, digits] {
        node_.dtmf(digits->text());
        digits->clear();
    });
    layout->addWidget(digits);
    layout->addLayout(pad);
    layout->addWidget(send);

    auto* switches = new QHBoxLayout;
    auto* carrier = new QCheckBox("RF carrier");
    connect(carrier, &QCheckBox::toggled, this, [this](bool on) { node_.setCarrier(on); });
    auto* rx = new QCheckBox("Internet audio");
    connect(rx, &QCheckBox::toggled, this, [this](bool on) { node_.setRx(on); });
    switches->addWidget(carrier);
    switches->addWidget(rx);
    layout->addLayout(switches);

    auto* station = new QHBoxLayout;
    auto* call = new QLineEdit;
    call->setPlaceholderText("Callsign");
    auto* name = new QLineEdit;
    name->setPlaceholderText("Name");
    auto* link = new QPushButton("Link");
    auto* unlink = new QPushButton("Unlink");
    connect(link, &QPushButton::clicked, this, [this, call, name] {
        if (!call->text().isEmpty()) node_.linkStation(call->text().toUpper(), name->text());
    });
    connect(unlink, &QPushButton::clicked, this, [this, call] {
        if (!call->text().isEmpty()) node_.unlinkStation(call->text().toUpper());
    });
    station->addWidget(call);
    station->addWidget(name);
    station->addWidget(link);
    station->addWidget(unlink);
    layout->addLayout(station);

    auto* chat = new QLineEdit;
    chat->setPlaceholderText("Chat line as received, such as W1AW>hello");
    connect(chat, &QLineEdit::returnPressed, this, [this, chat] {
        node_.chat(chat->text());
        chat->clear();
    });
    layout->addWidget(chat);
    auto* text = new QLineEdit;
    text->setPlaceholderText("Station text (\\r between lines)");
    connect(text, &QLineEdit::returnPressed, this,
            [this, text] { node_.stationText(QString(text->text()).replace("\\r", "\r")); });
    layout->addWidget(text);

    auto* closing = new QPushButton("Close the node");
    connect(closing, &QPushButton::clicked, this, [this] { node_.closing(); });
    layout->addWidget(closing);

    state_ = new QLabel;
    layout->addWidget(state_);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &NodePanel::refresh);
    timer->start(250);
    refresh();
}

void NodePanel::refresh() {
    QStringList linked;
    for (const auto& s : node_.stations)
        linked << s.callsign;
    state_->setText(QString("PTT %1   busy %2   RTS %3   DTR %4\nlinked: %5")
                        .arg(node_.ptt ? "ON" : "off", node_.busy ? "yes" : "no", node_.rts ? "on" : "off",
                             node_.dtr ? "on" : "off", linked.isEmpty() ? "none" : linked.join(", ")));
}
