#pragma once
// A property bag in memory, as the container of an FTP control in a test: it keeps only values
// that differ from their defaults, and the order in which keys were read and written.
#include "engine/ftp_control.h"

#include <QMap>
#include <QString>
#include <QStringList>

class MapPropertyBag : public PropertyBag {
public:
    QString readProperty(const QString& key, const QString& def) override {
        reads << key;
        return values.value(key, def);
    }
    void writeProperty(const QString& key, const QString& value, const QString& def) override {
        writes << key;
        if (value == def)
            values.remove(key);
        else
            values[key] = value;
    }
    QMap<QString, QString> values;
    QStringList reads, writes;
};
