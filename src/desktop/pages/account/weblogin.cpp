/*
 * Runs a browser sign-in over a small HTTP listener on the loopback address. login() starts the
 * listener if needed, stores a fresh state and nonce and opens the browser. The returning
 * connection passes through onNewConnection to onReadyRead, which gathers bytes in m_buffers until
 * a line is complete; handleRequest then emits onSuccess or onError, and reply() writes the page
 * and closes the listener. A socket has an entry in m_buffers just as long as its request line is
 * awaited.
 */
#include "pages/account/weblogin.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator64>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <utility>

#include "common/tracelogger.h"
#include "services/account/utilities.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

WebLogin::WebLogin(QObject* parent, QString (*authorizationUrl)(), QString cancelledError)
    : QObject(parent)
    , m_authorizationUrl(authorizationUrl)
    , m_cancelledError(std::move(cancelledError))
    , m_server(new QTcpServer(this))
{
    m_server->setMaxPendingConnections(1);
    connect(m_server, &QTcpServer::newConnection, this, &WebLogin::onNewConnection);
}

WebLogin::~WebLogin() = default;

void WebLogin::stop()
{
    m_server->close();
    m_port = 0;
    // abort() can emit disconnected at once, and that handler removes from m_buffers. Copying the
    // keys and clearing the table first keeps the loop off a container that changes under it.
    const auto sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket* socket : sockets)
        socket->abort();
}

QString WebLogin::generateNonce()
{
    // Four 32-bit values fill the 16 bytes at offsets 0, 4, 8 and 12. Unpadded URL-safe Base64
    // turns them into 22 characters that need no escaping in a query.
    QByteArray bytes(16, '\0');
    for (int i = 0; i < bytes.size(); i += 4) {
        const quint32 value = QRandomGenerator64::global()->generate();
        memcpy(bytes.data() + i, &value, 4);
    }
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool WebLogin::login()
{
    return authorize(m_authorizationUrl());
}

bool WebLogin::authorize(const QString& url)
{
    m_browserFailed = false;
    // A repeated login keeps the open port but replaces state and nonce, so a return from the
    // earlier page no longer matches.
    if (!m_server->isListening()) {
        if (!m_server->listen(QHostAddress::LocalHost, 0)) {
            LOG_ERROR << "Failed to start TCP server";
            return false;
        }
        m_port = m_server->serverPort();
    }
    m_state = QString::fromStdString(generateUuid());
    m_nonce = generateNonce();
    QUrl target(url, QUrl::TolerantMode);
    QUrlQuery query(target);
    // The port goes in front, as in "50123-" followed by the state. handleRequest compares with
    // m_state alone, so the value must come back without that prefix.
    query.addQueryItem(QStringLiteral("state"), QString::number(m_port) + QLatin1Char('-') + m_state);
    query.addQueryItem(QStringLiteral("nonce"), m_nonce);
    target.setQuery(query);
    if (QDesktopServices::openUrl(target))
        return true;
    LOG_ERROR << "No web browser could be opened";
    m_browserFailed = true;
    return false;
}

void WebLogin::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is drained until it
    // returns null.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            LOG_ERROR << "Peer not loopback";
            socket->disconnectFromHost();
            socket->deleteLater();
            continue;
        }
        if (m_buffers.size() >= kMaxConnections) {
            // A local program that opens connections without end would take
            // every descriptor of the process: past the cap each goes at once.
            socket->abort();
            // The disconnected handler below is not attached yet, so a refused socket has to be
            // deleted here.
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, QByteArray());
        QPointer<QTcpSocket> guard = socket;
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // A connection that ends without its request leaves the listener
            // waiting for the real one.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // With the socket as context the timer dies with it. An entry still in m_buffers at that
        // point means that no complete line has come.
        QTimer::singleShot(kLineTimeoutMs, socket, [this, guard] {
            if (guard && m_buffers.contains(guard))
                guard->abort();
        });
    }
}

void WebLogin::onReadyRead(QTcpSocket* socket)
{
    // After the request line is taken the entry is gone, and the header lines that follow it are
    // ignored.
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf('\n');
    if (end < 0) {
        if (buffer->size() > kMaxLineBytes)
            socket->abort();
        return;
    }
    // The limit includes the newline: one at index 8191 makes a line of 8192 bytes and passes, one
    // at index 8192 is refused.
    if (end + 1 > kMaxLineBytes) {
        socket->abort();
        return;
    }
    const QString line = QString::fromLatin1(buffer->left(end + 1));
    // The line is copied out first because this removal invalidates the iterator. Without an entry
    // the timeout leaves the socket alone, and so does a stop() called from a signal handler, so
    // the page can still be written.
    m_buffers.remove(socket);
    reply(socket, handleRequest(line));
}

void WebLogin::reply(QTcpSocket* socket, const QString& error)
{
    const QString prefix = error.isEmpty() ? QString() : (error + QStringLiteral(". ")).toHtmlEscaped();
    const QByteArray body =
        QStringLiteral("<html><body><p>%1You can now close this browser window or tab.</p></body></html>\n")
            .arg(prefix)
            .toUtf8();
    QByteArray head = error.isEmpty() ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 400 Bad Request\r\n");
    // The length is counted on the UTF-8 bytes, not on characters, which differ in translated
    // texts.
    head += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head);
    socket->write(body);
    socket->flush();
    socket->disconnectFromHost();
    // The sign-in is over: the port goes.
    m_server->close();
    m_port = 0;
}

QString WebLogin::handleRequest(const QString& line)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList parts = line.split(whitespace, Qt::SkipEmptyParts);
    // The request line carries the ID token in its query: only the method and
    // the path reach the log.
    const auto pathOf = [](const QString& target) { return target.left(target.indexOf(QLatin1Char('?'))); };
    if (parts.size() < 3) {
        LOG_ERROR << "Invalid response: " << (parts.isEmpty() ? std::string() : parts[0].toStdString());
        return fail(QStringLiteral("Invalid response"));
    }
    if (parts[0] != QLatin1String("GET")) {
        LOG_ERROR << "Invalid response method: " << parts[0].toStdString();
        return fail(QStringLiteral("Invalid response method"));
    }
    // The request line holds only a path and query, so a scheme and host are put in front to make
    // a full URL for the parser.
    const QUrl target(QStringLiteral("http://localhost") + parts[1], QUrl::TolerantMode);
    if (!target.isValid()) {
        LOG_ERROR << "Invalid request target: " << pathOf(parts[1]).toStdString();
        return fail(QStringLiteral("Invalid request target"));
    }
    const QUrlQuery query(target);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // Before the first login m_state is empty, and a request without a state gives an empty text
    // too; the second test keeps those two from matching.
    if (state == m_state && !m_state.isEmpty())
        return handleResponse(query, m_nonce);
    // Neither state reaches the log: the expected one is the sign-in's secret.
    LOG_ERROR << "State mismatch";
    return fail(torvane::tr(TXT_Error_unknown));
}

QString WebLogin::handleResponse(const QUrlQuery& query, const QString& nonce)
{
    const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    if (!error.isEmpty()) {
        LOG_ERROR << "Got error: " << error.toStdString();
        // A cancelled sign-in emits an empty error, and the empty return value gives the browser
        // the plain closing page with status 200.
        if (!m_cancelledError.isEmpty() && error == m_cancelledError) {
            emit onError(QString());
            return {};
        }
        return fail(torvane::tr(TXT_Error_unknown));
    }
    const QString idToken = query.queryItemValue(QStringLiteral("id_token"), QUrl::FullyDecoded);
    if (idToken.isEmpty()) {
        LOG_ERROR << "Missing id_token";
        return fail(torvane::tr(TXT_Error_unknown));
    }
    emit onSuccess(idToken, nonce);
    return {};
}

QString WebLogin::fail(const QString& pageText)
{
    emit onError(torvane::tr(TXT_Error_unknown));
    return pageText;
}

} // namespace torvane
