#pragma once

// How the web API's request bodies and queries are written: JSON bodies in
// the indented form with every value a string, form bodies and queries
// percent-encoded item by item.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace torvane {

// The members as an indented JSON object: keys in ascending order, every
// value a JSON string.
QByteArray jsonBody(const QVariantMap& members);

// "key=value&key=value" in the items' order, every key and value encoded as
// application/x-www-form-urlencoded: each UTF-8 byte outside A-Z a-z 0-9 - . _ ~
// becomes %XX, so a '+', '&' or '=' inside a value reaches the server as sent.
QString formEncoded(const QList<QPair<QString, QString>>& items);

} // namespace torvane
