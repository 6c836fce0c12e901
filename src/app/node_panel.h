#pragma once
// A small window standing in for the node program, the only node a newcomer has: it shows what
// the suite does to the node (every host operation in a log, the transmitter, busy mark and
// serial lines as lamps, the linked stations) and raises what a node would receive (DTMF, a
// carrier, internet audio, stations linking, chat lines, station text). Closing it is the node
// program closing.
#include "host/sim_node.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPlainTextEdit;

class NodePanel : public QWidget {
public:
    explicit NodePanel(SimNode& node);
    ~NodePanel() override;
    // Shows the node's lamps and linked stations as they are now.
    void refresh();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Raises an event at the node; the suite may end the program in its handlers.
    void send(const QString& what, const std::function<void()>& event);
    void append(const QString& line);
    void setLamp(QLabel* lamp, bool on);

    SimNode& node_;
    std::function<void(const SimNode::Operation&)> previous_;
    QPlainTextEdit* log_;
    QLabel* ptt_;
    QLabel* busy_;
    QLabel* rts_;
    QLabel* dtr_;
    QListWidget* stations_;
    bool closed_ = false;
};
