#pragma once

#include <QByteArray>

#include <memory>
#include <string>

namespace torvane {

// The signed-in user's record: the service's id ("_id"), the e-mail address
// ("email") and the marketing consent ("marketing"). Immutable, shared by
// pointer. Its JSON is the payload of the user file and the body of the
// service's "me" answer.
class UserDataModel {
public:
    UserDataModel(std::string id, std::string email, bool marketing);

    // Reads a JSON object leniently: a member that is missing or of another
    // type gives an empty text or false, and text that is no JSON object
    // gives an empty record. Never fails.
    static std::shared_ptr<UserDataModel> fromJson(const QByteArray& json);
    // The canonical payload text: the record as an indented JSON document.
    std::string toJson() const;

    const std::string& id() const { return m_id; }
    const std::string& email() const { return m_email; }
    bool marketing() const { return m_marketing; }

    bool operator==(const UserDataModel& other) const = default;

private:
    std::string m_id;
    std::string m_email;
    bool m_marketing;
};

} // namespace torvane
