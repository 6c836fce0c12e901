#pragma once
// The web addresses the suite opens or names.
#include <QString>

namespace web {
inline const QString kProductPage = QStringLiteral("https://tarvelo.example.net/");
inline const QString kMakerSite = QStringLiteral("https://tarvelo.example.net/about");
inline const QString kHelpPage = QStringLiteral("https://tarvelo.example.net/help");
inline const QString kTranslatorPage = QStringLiteral("https://translate.google.com/");
} // namespace web
