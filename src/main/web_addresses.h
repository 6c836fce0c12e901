#pragma once
// The web addresses the suite opens or names, and the maker's details.
#include <QString>

namespace web {
inline const QString kProductPage = QStringLiteral("https://tarvelo.example.net/");
inline const QString kMakerSite = QStringLiteral("https://feldrake.example.net/");
inline const QString kTranslatorPage = QStringLiteral("https://translate.google.com/");
// The links window's rows 1 and 2 by default: the maker's and the product's sites as bare host names.
inline const QString kMakerHost = QStringLiteral("feldrake.example.net");
inline const QString kProductHost = QStringLiteral("tarvelo.example.net");
// The callsign look-up: the callsign follows the "=".
inline const QString kLookupPage = QStringLiteral("https://www.qrz.com/db/?callsign=");
inline const QString kQslPage = QStringLiteral("https://www.eqsl.cc/");
// The host program's web site and its pages.
inline const QString kHostSite = QStringLiteral("https://www.echolink.org");
inline const QString kHostLogins = kHostSite + QStringLiteral("/logins.jsp");
inline const QString kHostProxies = kHostSite + QStringLiteral("/proxylist.jsp");

// The maker, as the About window shows it.
inline const QString kMakerCallsign = QStringLiteral("N0CALL");
inline const QString kMakerName = QStringLiteral("Feldrake Software");
inline const QString kMakerAddress = QStringLiteral("PO Box 0, Example Town");
inline const QString kMakerEmail = QStringLiteral("tarvelo@feldrake.example.net");
} // namespace web
