#pragma once
// Percent-encoding of form and query values: every byte of the value's UTF-8 form but A-Z, a-z,
// 0-9, "-", ".", "_" and "~" becomes %XX in capitals (a blank %20), so "&", "=" or blanks in a
// value cannot break the form it goes into. A plain callsign passes unchanged.
#include <QString>

namespace http {
QString percentEncode(const QString& value);
} // namespace http
