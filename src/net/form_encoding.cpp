/*
 * Percent-encodes text for form fields: every UTF-8 byte outside A–Z, a–z, 0–9 and - . _ ~ becomes
 * % plus two uppercase hex digits.
 */
#include "net/form_encoding.h"

#include <QByteArray>

namespace http {
QString percentEncode(const QString& value) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : value.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += QChar(c);
        } else {
            out += '%';
            // A space, byte 32, gives 32 >> 4 = 2 and 32 & 15 = 0, so "%20".
            out += QChar(hex[c >> 4]);
            out += QChar(hex[c & 15]);
        }
    }
    return out;
}
} // namespace http
