#pragma once
// A suite with the conference controller loaded on the simulated node, and readers for what it
// asked the node to do.
#include "support/fixture.h"

#include "app/all_windows.h"

#include <gtest/gtest.h>

struct ConferenceFixture : ::testing::Test {
    ConferenceFixture() { ts.time.setNow(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0))); }

    TestSuite ts;

    Form6& form() { return ts.suite->form6(); }
    // Loads the controller and forgets what its load did.
    Form6& loaded() {
        form().ensureLoaded();
        ts.node.log.clear();
        ts.dialogs.clearShown();
        return form();
    }
    void adminEnabled() {
        form().Text36->setBackColor(vbcolor::LightGreen);
        form().Text36->setText("Admin Enabled");
    }
    void link(const QString& callsign) { ts.node.stations.push_back({callsign, QString()}); }
    // The chat lines the controller sent, in order.
    QStringList sent(const QString& window = "Form6") const {
        QStringList out;
        for (const auto& op : ts.node.log)
            if (op.window == window && op.op == "SendChatText") out << op.args.value(0);
        return out;
    }
    QStringList actions() const { return ts.node.actions("Form6"); }
    // Titles of the message boxes shown.
    QStringList boxTitles() const {
        QStringList out;
        for (const auto& s : ts.dialogs.shown())
            out << s.title;
        return out;
    }
};
