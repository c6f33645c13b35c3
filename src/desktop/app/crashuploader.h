#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

namespace torvane {

// Sends one crash dump, with the trace log kept beside it, to the
// crash-report service as one multipart/form-data POST: the text parts
// "sentry[release]", "sentry[extra][qt]" and "sentry[timestamp]", the file
// part "upload_file_minidump" and, with a log, the file part "log"; every
// line ends in CR LF. finished() tells the outcome once, with both paths.
//
// A dump that cannot be read, or is larger than kMaxDumpBytes, is not sent
// (finished reports failure, so both files stay). A log that cannot be read
// is left out (and reported as no log, so it is never deleted unsent). When a
// file holds the boundary line, that body gets another boundary. A transfer
// that stalls ends after the transfer time-out, and one still running at the
// whole-request deadline of every web request (redirects included) ends
// then, both as a failure. A redirect that keeps the method (307, 308) is
// followed with the body, within the same origin only; the upload succeeds on
// a final answer of 2xx. An answer longer than kMaxAnswerBytes is abandoned
// as a failure.
class CrashUploader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxDumpBytes = 32 * 1024 * 1024;
    static constexpr int kTransferTimeoutMs = 60000;
    // 27 hyphens and 13 hex digits.
    static constexpr const char* kBoundary = "---------------------------7d935033608e2";

    using Clock = std::function<QDateTime()>;

    // Posts to url (the crash-report service's minidump endpoint).
    explicit CrashUploader(const QUrl& url, QObject* parent = nullptr);
    ~CrashUploader() override;

    // Tests: the time written into the body; a shorter transfer time-out.
    void setClock(Clock clock);
    void setTransferTimeout(int milliseconds);

    // Starts the upload of the dump (and of the log, unless its path is
    // empty); the outcome comes through finished().
    void upload(const QString& dumpFile, const QString& logFile);

    // The body for these files (the log left out when its path is empty or
    // it cannot be read) and, in boundary, the boundary it uses. Empty when
    // the dump cannot be read.
    QByteArray buildBody(const QString& dumpFile, const QString& logFile, QByteArray* boundary = nullptr) const;
    // The boundary for a body holding these contents: kBoundary unless one of
    // them holds its delimiter line.
    static QByteArray boundaryFor(const QByteArray& dump, const QByteArray& log);

signals:
    void finished(bool success, const QString& dumpFile, const QString& logFile);

private slots:
    void onReplyFinished(QNetworkReply* reply);

private:
    static QByteArray textPart(const QByteArray& boundary, const QByteArray& name, const QByteArray& value);
    static QByteArray filePart(const QByteArray& boundary, const QByteArray& name, const QString& path,
                               const QByteArray& content);
    // Reads the files and puts the body together: its boundary, and the log
    // path that went in (empty when none did). False when the dump cannot be
    // read.
    bool makeBody(const QString& dumpFile, const QString& logFile, QByteArray& body, QByteArray& boundary,
                  QString& sentLog) const;
    QByteArray composeBody(const QByteArray& boundary, const QString& dumpFile, const QByteArray& dump,
                           const QString& logFile, const QByteArray& log) const;
    void finishLater(bool success, const QString& dumpFile, const QString& logFile);
    // Posts the body; the reply carries the paths, the body, the number of
    // redirects that led to it and the deadline of the whole upload.
    void post(const QNetworkRequest& request, const QByteArray& body, const QString& dumpFile, const QString& logFile,
              int redirects, QDeadlineTimer deadline);
    // Posts the body again where a 307 or 308 of the same origin points;
    // false when the reply is no such redirect (or one too many).
    bool followRedirect(QNetworkReply* reply);

    QNetworkAccessManager* m_manager;
    QNetworkRequest m_request;
    Clock m_clock;
};

} // namespace torvane
