#include "pages/about/checkupdateviewmodel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <atomic>
#include <sstream>
#include <utility>

#include "common/tracelogger.h"
#include "services/account/utilities.h"
#include "services/constants.h"
#include "services/replylimits.h"

namespace torvane {

namespace {

std::atomic<int> g_transferTimeoutMs{CheckUpdateViewModel::kTransferTimeoutMs};

// The "desktop" object's "version" string; empty when the body is not such an object.
QString desktopVersion(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {};
    const QJsonValue desktop = document.object().value(QStringLiteral("desktop"));
    if (!desktop.isObject())
        return {};
    return desktop.toObject().value(QStringLiteral("version")).toString();
}

} // namespace

CheckUpdateViewModel::CheckUpdateViewModel(std::string currentVersion, QObject* parent)
    : QObject(parent)
    , m_currentVersion(std::move(currentVersion))
{
    // A redirect never takes the check to another server.
    m_manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

CheckUpdateViewModel::~CheckUpdateViewModel()
{
    if (!m_reply)
        return;
    m_reply->disconnect();
    if (m_reply->isRunning())
        m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void CheckUpdateViewModel::setTransferTimeoutForTesting(int ms)
{
    g_transferTimeoutMs = ms > 0 && ms <= kTransferTimeoutMs ? ms : kTransferTimeoutMs;
}

void CheckUpdateViewModel::check()
{
    if (m_reply)
        return;
    QNetworkRequest request(QUrl(apiBaseUrl() + QStringLiteral("app/latest")));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // A server that never answers must not keep the busy bar up for good.
    request.setTransferTimeout(g_transferTimeoutMs.load());
    m_reply = m_manager.get(request);
    // An answer this long is no version answer, and a server that drips its
    // bytes must not keep the busy bar up for good either.
    limitReply(m_reply, requestDeadlineMs(), [self = QPointer<CheckUpdateViewModel>(this)](ReplyCut why) {
        if (self)
            self->cut(why);
    });
    connect(m_reply, &QNetworkReply::finished, this, &CheckUpdateViewModel::onFinished);
}

void CheckUpdateViewModel::cut(ReplyCut why)
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    QString reason;
    if (why == ReplyCut::TooLarge) {
        LOG_ERROR << "Request failed: the answer is larger than " << kMaxAnswerBytes << " bytes";
        reason = QStringLiteral("The answer is larger than the program reads");
    } else {
        LOG_ERROR << "Request failed: no whole answer within " << requestDeadlineMs() << " ms";
        reason = QStringLiteral("The server took too long to answer");
    }
    // The reply is done with before the signal, whose receiver may destroy us.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    emitLoaded(CheckUpdateItemViewModel::Failed, reason);
}

void CheckUpdateViewModel::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();

    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        LOG_ERROR << "Request failed: " << reply->errorString().toStdString();
        emitLoaded(CheckUpdateItemViewModel::Failed, reply->errorString());
        return;
    }
    const QString newest = desktopVersion(reply->readAll());
    // An answer without the version is no answer: the check failed, it did
    // not find the program up to date.
    if (newest.isEmpty()) {
        LOG_ERROR << "Request failed: the answer names no desktop version";
        emitLoaded(CheckUpdateItemViewModel::Failed, QStringLiteral("No desktop version in the answer"));
        return;
    }
    if (isUpdate(m_currentVersion, newest.toStdString()))
        emitLoaded(CheckUpdateItemViewModel::UpdateAvailable, newest);
    else
        emitLoaded(CheckUpdateItemViewModel::UpToDate, QString());
}

void CheckUpdateViewModel::emitLoaded(int status, const QString& text)
{
    auto item = std::make_shared<CheckUpdateItemViewModel>();
    item->status = status;
    item->text = text;
    emit loaded(item);
}

std::array<int, 3> CheckUpdateViewModel::parseVersion(const std::string& version)
{
    std::array<int, 3> numbers{0, 0, 0};
    std::istringstream stream(version);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            stream.get();
        int value = 0;
        if (stream >> value)
            numbers[i] = value;
        else
            break;
    }
    return numbers;
}

bool CheckUpdateViewModel::isUpdate(const std::string& current, const std::string& newest)
{
    const std::array<int, 3> running = parseVersion(current);
    const std::array<int, 3> latest = parseVersion(newest);
    for (std::size_t i = 0; i < running.size(); ++i) {
        if (running[i] != latest[i])
            return running[i] < latest[i];
    }
    return false;
}

} // namespace torvane
