/*
 * Serializes request members as JSON or as percent-encoded pairs, keeping the encoding rules in
 * one place for the request classes.
 */
#include "services/account/requestencoding.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace torvane {

namespace {

QString percentEncoded(const QString& text)
{
    // Encodes everything but the unreserved characters, the blank included.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
}

} // namespace

QByteArray jsonBody(const QVariantMap& members)
{
    QJsonObject object;
    // A number 5 is written as "5"; a variant that has no text form becomes "".
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        object.insert(it.key(), it.value().toString());
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QString formEncoded(const QList<QPair<QString, QString>>& items)
{
    QString text;
    for (const auto& [key, value] : items) {
        // Every item adds at least "=", so only the first one finds the text empty.
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += percentEncoded(key) + QLatin1Char('=') + percentEncoded(value);
    }
    return text;
}

} // namespace torvane
