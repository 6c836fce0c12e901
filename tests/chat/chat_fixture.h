#pragma once
// A suite with the chat tool loaded, and readers for what the node was asked to say.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <gtest/gtest.h>

struct ChatFixture : ::testing::Test {
    explicit ChatFixture(const QString& callsign = "W1AW-L") : ts(callsign) {
        ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0)));
    }

    TestSuite ts;

    Messages& chat() { return ts.suite->messages(); }
    Form6& controller() { return ts.suite->form6(); }
    Form10& greeter() { return ts.suite->form10(); }

    // The chat lines a window sent, in order.
    QStringList sent(const QString& window = "Messages") const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.window == window && op.op == "SendChatText") out << op.args.value(0);
        return out;
    }
    void clearLog() { ts.node.log.clear(); }
    // Loads the conference controller and the chat tool and forgets what its load did.
    Messages& loaded() {
        // The conference controller's load resets its listing mode, so it loads first.
        controller().ensureLoaded();
        chat().ensureLoaded();
        clearLog();
        return chat();
    }
    QString chatText() { return chat().RTB->text(); }
};
