#include "app/logging.h"

#include "runtime/output_streams.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <dlfcn.h>
#include <glib.h>
#include <mutex>
#include <string_view>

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
    OutputStreams::standardError().writeLine(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Qt ends the process as this returns: its reason gets the moment any end gives its last lines.
    if (type == QtFatalMsg) OutputStreams::drain(OutputStreams::kEndWait);
}

// GLib's log (GStreamer's warnings among it) goes the same way, formatted as GLib formats it for
// a file. What GLib leaves out by default (debug lines unless G_MESSAGES_DEBUG asks) stays out.
GLogWriterOutput writeGlibMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    const char* domain = nullptr;
    for (gsize i = 0; i < count; ++i)
        if (std::string_view(fields[i].key) == "GLIB_DOMAIN")
            domain = static_cast<const char*>(fields[i].value);
    if (g_log_writer_default_would_drop(level, domain)) return G_LOG_WRITER_HANDLED;
    char* text = g_log_writer_format_fields(level, fields, count, FALSE);
    OutputStreams::standardError().writeLine(text);
    g_free(text);
    // GLib ends the process after a fatal message: its reason gets its moment to be written.
    if (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) OutputStreams::drain(OutputStreams::kEndWait);
    return G_LOG_WRITER_HANDLED;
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
    // GLib takes its writer once in a process's life.
    static std::once_flag glibWriter;
    std::call_once(glibWriter, [] { g_log_set_writer_func(&writeGlibMessage, nullptr, nullptr); });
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
