/*
 * Converts the user record to and from JSON text through Qt's JSON classes, with std::string on
 * the record's side and QString on Qt's, going through UTF-8 both ways.
 */
#include "services/account/userdatamodel.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace torvane {

UserDataModel::UserDataModel(std::string id, std::string email, bool marketing)
    : m_id(std::move(id))
    , m_email(std::move(email))
    , m_marketing(marketing)
{
}

std::shared_ptr<UserDataModel> UserDataModel::fromJson(const QByteArray& json)
{
    // Text that doesn't parse gives a null document, whose object() is empty, so the lookups below
    // fall back to their defaults.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const bool marketing = object.value(QStringLiteral("marketing")).toBool(false);
    std::string email = object.value(QStringLiteral("email")).toString().toStdString();
    std::string id = object.value(QStringLiteral("_id")).toString().toStdString();
    return std::make_shared<UserDataModel>(std::move(id), std::move(email), marketing);
}

std::string UserDataModel::toJson() const
{
    const QJsonObject object{{QStringLiteral("_id"), QString::fromStdString(m_id)},
                             {QStringLiteral("email"), QString::fromStdString(m_email)},
                             {QStringLiteral("marketing"), m_marketing}};
    // QJsonObject keeps its keys sorted, so equal records give identical text, which a checksum
    // over it relies on.
    return QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString();
}

} // namespace torvane
