#pragma once
// What a GStreamer error message says, for a line on standard error.
#include <QString>
#include <QStringList>

#include <gst/gst.h>

// The error's text, and the cause an element gives on the last line of its details ("No space
// left on device"), if it gives one: the first line only says where in GStreamer it arose.
inline QString gstErrorText(GstMessage* error) {
    GError* err = nullptr;
    gchar* details = nullptr;
    gst_message_parse_error(error, &err, &details);
    QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("an error");
    const QStringList lines = QString::fromUtf8(details).trimmed().split('\n');
    if (lines.size() > 1 && !lines.last().isEmpty()) text += " (" + lines.last() + ")";
    if (err) g_error_free(err);
    g_free(details);
    return text;
}
