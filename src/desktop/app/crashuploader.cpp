#include "app/crashuploader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTimer>

#include <string>

#include "common/tracelogger.h"
#include "services/constants.h"
#include "services/replylimits.h"

namespace torvane {

namespace {

const char kCrLf[] = "\r\n";
const char kDumpProperty[] = "DUMP";
const char kLogProperty[] = "LOG";
// The body, for a redirect that needs it again, and the redirects so far.
const char kBodyProperty[] = "BODY";
const char kRedirectsProperty[] = "REDIRECTS";
// When the upload as a whole must be over, redirects included.
const char kDeadlineProperty[] = "DEADLINE";

QByteArray contentType(const QByteArray& boundary)
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + boundary;
}

// The whole file, or false when it cannot be opened or read or is too large.
bool readFile(const QString& path, qint64 limit, QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > limit)
        return false;
    content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

// The reply's error text without the address's query (it holds the service's
// key) or path: Qt writes the whole address into some texts, and the log goes
// out with the next crash report. The host is enough to tell what failed.
std::string errorTextWithoutAddress(QNetworkReply* reply)
{
    QString text = reply->errorString();
    for (const QUrl& url : {reply->url(), reply->request().url()}) {
        for (const QString& form : {url.toString(), url.toDisplayString(), QString::fromUtf8(url.toEncoded())}) {
            if (!form.isEmpty())
                text.replace(form, url.host());
        }
        // Wherever the query still stands in another spelling.
        for (const QString& query : {url.query(QUrl::FullyEncoded), url.query(QUrl::PrettyDecoded)}) {
            if (!query.isEmpty())
                text.replace(query, QStringLiteral("..."));
        }
    }
    return text.toStdString();
}

} // namespace

CrashUploader::CrashUploader(const QUrl& url, QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
    , m_request(url)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, contentType(kBoundary));
    m_request.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are followed here (followRedirect), with the body and within
    // the service's origin only.
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    connect(m_manager, &QNetworkAccessManager::finished, this, &CrashUploader::onReplyFinished);
}

CrashUploader::~CrashUploader() = default;

void CrashUploader::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void CrashUploader::setTransferTimeout(int milliseconds)
{
    m_request.setTransferTimeout(milliseconds);
}

QByteArray CrashUploader::textPart(const QByteArray& boundary, const QByteArray& name, const QByteArray& value)
{
    return "--" + boundary + kCrLf + "Content-Disposition: form-data; name=\"" + name + "\"" + kCrLf + kCrLf + value +
           kCrLf;
}

QByteArray CrashUploader::filePart(const QByteArray& boundary, const QByteArray& name, const QString& path,
                                   const QByteArray& content)
{
    return "--" + boundary + kCrLf + "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
           QFileInfo(path).fileName().toUtf8() + "\"" + kCrLf + "Content-Type: application/octet-stream" + kCrLf +
           kCrLf + content + kCrLf;
}

QByteArray CrashUploader::boundaryFor(const QByteArray& dump, const QByteArray& log)
{
    QByteArray boundary = kBoundary;
    for (int suffix = 0; dump.contains("--" + boundary) || log.contains("--" + boundary); ++suffix)
        boundary = QByteArray(kBoundary) + QByteArray::number(suffix, 16);
    return boundary;
}

QByteArray CrashUploader::composeBody(const QByteArray& boundary, const QString& dumpFile, const QByteArray& dump,
                                      const QString& logFile, const QByteArray& log) const
{
    QByteArray body;
    body += textPart(boundary, "sentry[release]", QCoreApplication::applicationVersion().toUtf8());
    body += textPart(boundary, "sentry[extra][qt]", QByteArray("Qt ") + qVersion());
    body += textPart(boundary, "sentry[timestamp]", m_clock().toUTC().toString(Qt::ISODate).toUtf8());
    body += filePart(boundary, "upload_file_minidump", dumpFile, dump);
    if (!logFile.isEmpty())
        body += filePart(boundary, "log", logFile, log);
    body += "--" + boundary + "--" + kCrLf;
    return body;
}

bool CrashUploader::makeBody(const QString& dumpFile, const QString& logFile, QByteArray& body, QByteArray& boundary,
                             QString& sentLog) const
{
    QByteArray dump;
    if (!readFile(dumpFile, kMaxDumpBytes, dump))
        return false;
    QByteArray log;
    const bool withLog = !logFile.isEmpty() && readFile(logFile, kMaxDumpBytes, log);
    sentLog = withLog ? logFile : QString();
    boundary = boundaryFor(dump, log);
    body = composeBody(boundary, dumpFile, dump, sentLog, log);
    return true;
}

QByteArray CrashUploader::buildBody(const QString& dumpFile, const QString& logFile, QByteArray* boundary) const
{
    QByteArray body;
    QByteArray chosen;
    QString sentLog;
    if (!makeBody(dumpFile, logFile, body, chosen, sentLog))
        return {};
    if (boundary)
        *boundary = chosen;
    return body;
}

void CrashUploader::finishLater(bool success, const QString& dumpFile, const QString& logFile)
{
    // Always after upload() has returned, as a reply would come.
    QTimer::singleShot(0, this, [this, success, dumpFile, logFile] { emit finished(success, dumpFile, logFile); });
}

void CrashUploader::upload(const QString& dumpFile, const QString& logFile)
{
    QByteArray body;
    QByteArray boundary;
    QString sentLog;
    if (!makeBody(dumpFile, logFile, body, boundary, sentLog)) {
        LOG_ERROR << "Failed to open dump file";
        finishLater(false, dumpFile, logFile);
        return;
    }
    // A log that could not be read is sent without and reported as no log,
    // so it is not deleted unsent.
    if (sentLog != logFile)
        LOG_ERROR << "Failed to open dump file";
    QNetworkRequest request = m_request;
    if (boundary != kBoundary)
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType(boundary));
    post(request, body, dumpFile, sentLog, 0, QDeadlineTimer(requestDeadlineMs()));
}

void CrashUploader::post(const QNetworkRequest& request, const QByteArray& body, const QString& dumpFile,
                         const QString& logFile, int redirects, QDeadlineTimer deadline)
{
    QNetworkReply* reply = m_manager->post(request, body);
    reply->setProperty(kDumpProperty, dumpFile);
    reply->setProperty(kLogProperty, logFile);
    reply->setProperty(kBodyProperty, body);
    reply->setProperty(kRedirectsProperty, redirects);
    reply->setProperty(kDeadlineProperty, deadline.deadline());
    // The answer is not read, but Qt keeps it until the end: one without end
    // must not fill the memory, and a server that drips it must not keep the
    // upload open for good. Cut, it is a failed upload (the files stay).
    const qint64 left = deadline.remainingTime();
    limitReply(reply, left > 0 ? static_cast<int>(left) : 0, [reply](ReplyCut why) {
        if (why == ReplyCut::TooLarge)
            LOG_ERROR << "Crash report answer larger than " << kMaxAnswerBytes << " bytes abandoned";
        else
            LOG_ERROR << "Crash report upload took longer than " << requestDeadlineMs() << " ms";
        reply->abort();
    });
}

bool CrashUploader::followRedirect(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only these keep the method and the body; the others would go on as a
    // GET without the dump.
    if (reply->error() != QNetworkReply::NoError || (status != 307 && status != 308))
        return false;
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty())
        return false;
    const QUrl from = reply->url();
    const QUrl to = from.resolved(target);
    // A dump holds stack memory: it goes to the configured service only.
    const bool sameOrigin =
        to.isValid() && to.scheme() == from.scheme() && to.host() == from.host() && to.port(-1) == from.port(-1);
    const int redirects = reply->property(kRedirectsProperty).toInt() + 1;
    if (!sameOrigin || redirects > m_request.maximumRedirectsAllowed())
        return false;
    QNetworkRequest request = reply->request();
    request.setUrl(to);
    // The redirect goes on within the first post's deadline.
    QDeadlineTimer deadline;
    deadline.setDeadline(reply->property(kDeadlineProperty).toLongLong());
    post(request, reply->property(kBodyProperty).toByteArray(), reply->property(kDumpProperty).toString(),
         reply->property(kLogProperty).toString(), redirects, deadline);
    return true;
}

void CrashUploader::onReplyFinished(QNetworkReply* reply)
{
    if (followRedirect(reply)) {
        reply->close();
        reply->deleteLater();
        return;
    }
    // Delivered means a final answer of 2xx: a redirect left here is not.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool success = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    if (!success) {
        const std::string reason = reply->error() != QNetworkReply::NoError
                                       ? errorTextWithoutAddress(reply)
                                       : "Redirect not followed (status " + std::to_string(status) + ")";
        LOG_ERROR << "Failed to upload crash dump: " << static_cast<int>(reply->error()) << " " << reason;
    }
    const QString dump = reply->property(kDumpProperty).toString();
    const QString log = reply->property(kLogProperty).toString();
    emit finished(success, dump, log);
    reply->close();
    reply->deleteLater();
}

} // namespace torvane
