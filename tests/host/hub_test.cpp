// The host hub: every event to every live host object, in creation order.
#include "support/fixture.h"

#include "host/host_window.h"

#include <gtest/gtest.h>

namespace {

QStringList journal;

class Listener : public HostWindow {
public:
    Listener(Suite& s, const char* name) : HostWindow(s, name) {}
    // Unloading and loading again runs onLoad a second time, so the window gets a new host object;
    // the first test expects it to be placed last in the delivery order.
    void reload() {
        unload();
        ensureLoaded();
    }

protected:
    void build() override {}
    // Every load makes a host object, so the order in which the windows load sets the order in
    // which they hear events.
    void onLoad() override { createHostObject(); }
    void EchoLink_ChatTextReceived(const QString& line) override { journal << name() + ":" + line; }
    // The second test expects only the first listener's entry, so ending the program here stops
    // the closing event reaching the listeners after it.
    void EchoLink_Closing() override {
        journal << name() + ":closing";
        endProgram();
    }
};
// A, B and C differ only by name; being separate types, each gets its own window from
// suite->window<T>().
struct A : Listener {
    explicit A(Suite& s) : Listener(s, "A") {}
};
struct B : Listener {
    explicit B(Suite& s) : Listener(s, "B") {}
};
struct C : Listener {
    explicit C(Suite& s) : Listener(s, "C") {}
};

} // namespace

TEST(HostHub, DeliversInTheOrderTheObjectsWereCreated) {
    journal.clear();
    TestSuite ts;
    // The windows are touched in the order B, A, C, and the journal below expects exactly that
    // order, not the order of the names.
    ts.suite->window<B>().Hide();
    ts.suite->window<A>().Hide();
    ts.suite->window<C>().Hide();
    ts.node.chat("x");
    EXPECT_EQ(journal, (QStringList{"B:x", "A:x", "C:x"}));

    // A reload makes a new object, last in the order; the old one hears nothing more.
    journal.clear();
    ts.suite->window<B>().reload();
    ts.node.chat("y");
    EXPECT_EQ(journal, (QStringList{"A:y", "C:y", "B:y"}));
}

TEST(HostHub, OnlyTheFirstClosingHandlerTakesEffect) {
    journal.clear();
    TestSuite ts;
    ts.suite->window<A>().Hide();
    ts.suite->window<B>().Hide();
    // ts.ends reports whether the program ended while the given call ran.
    EXPECT_TRUE(ts.ends([&] { ts.node.closing(); }));
    EXPECT_EQ(journal, QStringList{"A:closing"});
}

TEST(SimulatedNode, LinksAStationAMomentAfterConnectAndLogsOperations) {
    journal.clear();
    TestSuite ts;
    auto& a = ts.suite->window<A>();
    a.Hide();
    // The station is connected in upper case and looked up in lower case, so the lookup ignores
    // case; it is linked only after kLinkDelayMs has passed.
    a.EchoLink->ConnectStation("K1ABC-R");
    EXPECT_EQ(a.EchoLink->ConnectedCount(), 0);
    ts.advance(SimNode::kLinkDelayMs);
    EXPECT_TRUE(a.EchoLink->IsStationConnected("k1abc-r"));
    a.EchoLink->SetPtt(true);
    a.EchoLink->SetPtt(true);
    EXPECT_EQ(ts.node.actions("A"), (QStringList{"ConnectStation K1ABC-R true", "SetPtt true"}))
        << "a line call that changes nothing does not act";
    // Naming an operation in failing makes that call throw HostError.
    ts.node.failing.insert("SetBusy");
    EXPECT_THROW(a.EchoLink->SetBusy(true), HostError);
}
