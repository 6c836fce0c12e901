#include "app/logging.h"

#include "runtime/output_streams.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <dlfcn.h>

namespace {

// Qt's own categories that only chatter: the browser engine's settings dump and the console of
// the pages it shows. A rule the user sets in QT_LOGGING_RULES still wins over these.
constexpr char kQuietCategories[] = "qt.webenginecontext.info=false\n"
                                    "js=false\n";

// Texts that Qt and the browser engine write without a category of their own, each about their
// set-up rather than anything the sysop did or can mend.
constexpr const char* kChatter[] = {
    "QStandardPaths: XDG_RUNTIME_DIR not set",
    "Sandboxing disabled by user.",
    "WebEngineContext used before QtWebEngineCore::initialize()",
    "Qt WebEngine seems to be initialized from a plugin.",
    "No suitable graphics backend found",
    // A desktop with nothing to open the help page: the suite's own box says where the page is.
    "Unable to detect a launcher for",
};

QtMessageHandler passOn = nullptr;

void dropChatter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg && type != QtCriticalMsg)
        for (const char* chatter : kChatter)
            if (message.startsWith(QLatin1String(chatter))) return;
    passOn(type, context, message);
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QString formatted = qFormatLogMessage(type, context, message);
    if (formatted.isNull()) return; // the message pattern made nothing of it
    const QByteArray bytes = formatted.toLocal8Bit();
    LineWriter& standardError = OutputStreams::standardError();
    standardError.writeLine(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Qt ends the process as this returns: its reason gets the moment any end gives its last lines.
    if (type == QtFatalMsg) standardError.drain(std::chrono::steady_clock::now() + OutputStreams::kEndWait);
}

// Sets a library's switch unless the user has set it.
void setDefault(const char* variable, const QByteArray& value) {
    if (!qEnvironmentVariableIsSet(variable)) qputenv(variable, value);
}

// ALSA writes every failed probe of a missing sound card to standard error (nine lines each time
// a sink is tried). Its messages go through one handler; where the library is installed at all,
// that handler is set to drop them. The library is loaded here, not linked: a machine without it
// has nothing to quiet.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&dropAlsaMessage);
    // The library stays loaded: the sound plugins that load it later share its handler.
}

} // namespace

bool verboseLoggingAsked(bool verboseOption) {
    if (verboseOption) return true;
    const QByteArray variable = qgetenv("TARVELO_VERBOSE");
    return !variable.isEmpty() && variable != "0";
}

void logToStandardError() {
    qInstallMessageHandler(writeMessage);
}

void quietLibraryChatter() {
    QLoggingCategory::setFilterRules(QString::fromLatin1(kQuietCategories));
    passOn = qInstallMessageHandler(dropChatter);
    // OpenAL, one of the sinks GStreamer tries, logs its failed device opens.
    setDefault("ALSOFT_LOGLEVEL", "0");
    // The browser engine's own log: fatal errors only.
    QByteArray chromium = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!chromium.contains("--log-level"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (chromium + " --log-level=3").trimmed());
    quietAlsa();
}
