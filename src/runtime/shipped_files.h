#pragma once
// Files the suite ships beside its program. An installed copy finds them relative to its own
// folder (bin/../share/tarvelo, bin/../lib/tarvelo/plugins); a program run from its build tree,
// and the tests, find the build tree's copies.
#include <QString>

namespace shipped {
// The suite's help page: the installed one, else the build tree's; "" when neither exists.
QString helpPage();
// Where an installed copy keeps its help page (named to the sysop when it cannot be opened).
QString installedHelpPage();
// The web view plugin's file: the installed one, else the build tree's; "" when neither exists.
QString webViewPlugin();
} // namespace shipped
