#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace torvane {

// The answer to the life-cycle request: the life-cycle text ("life_cycle")
// and the newest version ("latest_version"). A missing member, or one that is
// not a string, gives an empty text.
class LifeCycleResponse {
public:
    explicit LifeCycleResponse(const QJsonObject& json);

    // From an answer's body; the object is empty when the body is not a JSON object.
    static std::shared_ptr<LifeCycleResponse> fromJson(const QByteArray& body);

    const QString& lifeCycle() const { return m_lifeCycle; }
    const QString& latestVersion() const { return m_latestVersion; }

private:
    QString m_lifeCycle;
    QString m_latestVersion;
};

} // namespace torvane
