/*
 * Finds the suite's shipped files: each is looked for relative to the running program's folder
 * first, then at the build tree's path, and an empty string comes back when neither exists.
 */
#include "runtime/shipped_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString besideProgram(const QString& relative) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/" + relative);
}

QString firstExisting(const QString& installed, const QString& built) {
    if (QFileInfo::exists(installed)) return installed;
    if (QFileInfo::exists(built)) return built;
    return QString();
}
} // namespace

namespace shipped {
QString installedHelpPage() {
    return besideProgram(TARVELO_DATA_FROM_PROGRAM "/help.html");
}

QString helpPage() {
    return firstExisting(installedHelpPage(), QStringLiteral(TARVELO_BUILD_HELP_PAGE));
}

QString webViewPlugin() {
    const QString built = QStringLiteral(TARVELO_BUILD_WEB_VIEW_PLUGIN);
    // The installed plugin is looked for under the build tree file's own name.
    return firstExisting(besideProgram(TARVELO_PLUGINS_FROM_PROGRAM "/" + QFileInfo(built).fileName()),
                         built);
}
} // namespace shipped
