// The suite's window accessors, one per window class.
#include "app/all_windows.h"
#include "runtime/suite.h"

Form1& Suite::form1() {
    return window<Form1>();
}
Form5& Suite::form5() {
    return window<Form5>();
}
Form6& Suite::form6() {
    return window<Form6>();
}
Form10& Suite::form10() {
    return window<Form10>();
}
Form11& Suite::form11() {
    return window<Form11>();
}
Form12& Suite::form12() {
    return window<Form12>();
}
Form13& Suite::form13() {
    return window<Form13>();
}
Form14& Suite::form14() {
    return window<Form14>();
}
Form20& Suite::form20() {
    return window<Form20>();
}
Form22& Suite::form22() {
    return window<Form22>();
}
Form23& Suite::form23() {
    return window<Form23>();
}
Form24& Suite::form24() {
    return window<Form24>();
}
Form25& Suite::form25() {
    return window<Form25>();
}
Form27& Suite::form27() {
    return window<Form27>();
}
Form30& Suite::form30() {
    return window<Form30>();
}
Form99& Suite::form99() {
    return window<Form99>();
}
Form116& Suite::form116() {
    return window<Form116>();
}
Form126& Suite::form126() {
    return window<Form126>();
}
Form321& Suite::form321() {
    return window<Form321>();
}
Messages& Suite::messages() {
    return window<Messages>();
}
AudioRecorder& Suite::audioRecorder() {
    return window<AudioRecorder>();
}
frmSettings& Suite::frmSettings_() {
    return window<frmSettings>();
}

namespace {
// A window's name paired with a plain function that returns that window as a ToolWindow, so
// windows of different classes fit one table.
struct Entry {
    const char* name;
    ToolWindow& (*get)(Suite&);
};
// Turns a member accessor such as &Suite::form1 into a free function of one common type; the
// return converts FormN& to ToolWindow&, so the table compiles only while each listed class
// derives from ToolWindow.
template <auto Accessor> ToolWindow& call(Suite& s) {
    return (s.*Accessor)();
}

// The table's order is the order windowNames lists. A new window needs both an accessor above and
// an entry here, or neither windowNames nor windowByName will know it.
const Entry kWindows[] = {
    {"Form1", &call<&Suite::form1>},
    {"Form5", &call<&Suite::form5>},
    {"Form6", &call<&Suite::form6>},
    {"Form10", &call<&Suite::form10>},
    {"Form11", &call<&Suite::form11>},
    {"Form12", &call<&Suite::form12>},
    {"Form13", &call<&Suite::form13>},
    {"Form14", &call<&Suite::form14>},
    {"Form20", &call<&Suite::form20>},
    {"Form22", &call<&Suite::form22>},
    {"Form23", &call<&Suite::form23>},
    {"Form24", &call<&Suite::form24>},
    {"Form25", &call<&Suite::form25>},
    {"Form27", &call<&Suite::form27>},
    {"Form30", &call<&Suite::form30>},
    {"Form99", &call<&Suite::form99>},
    {"Form116", &call<&Suite::form116>},
    {"Form126", &call<&Suite::form126>},
    {"Form321", &call<&Suite::form321>},
    {"Messages", &call<&Suite::messages>},
    {"AudioRecorder", &call<&Suite::audioRecorder>},
    {"frmSettings", &call<&Suite::frmSettings_>},
};
} // namespace

const QStringList& Suite::windowNames() {
    // Built once, on the first call, from the table's names in table order.
    static const QStringList names = [] {
        QStringList n;
        for (const auto& e : kWindows)
            n << e.name;
        return n;
    }();
    return names;
}

// Searches the table in order and ignores case, so "messages" or "MESSAGES" both reach messages().
// The first match wins, and a name missing from the table gives nullptr.
ToolWindow* Suite::windowByName(const QString& name) {
    for (const auto& e : kWindows)
        if (name.compare(e.name, Qt::CaseInsensitive) == 0) return &e.get(*this);
    return nullptr;
}
