#pragma once
// A small window standing in for the node program: key DTMF, raise a carrier or internet audio,
// link and unlink stations, type chat lines and station text, close the node.
#include <QWidget>

class SimNode;
class QLabel;

class NodePanel : public QWidget {
public:
    explicit NodePanel(SimNode& node);
    // Shows the node's transmitter, busy mark and serial lines.
    void refresh();

private:
    SimNode& node_;
    QLabel* state_;
};
