/*
 * Serves real HTTP/1.1 connections on the loopback address with answers chosen by the test. Bytes
 * from a socket collect in its entry of m_buffers, are cut into requests there, and each request
 * gets the next scripted answer or, when the script is empty, the handler's. The entry also marks
 * a connection as still served: code that closes one from this side removes the entry, which is
 * how the disconnected slot tells the client's closing from the server's. This work runs on the
 * event loop of the server's thread, so that loop must turn for requests to arrive; only flood
 * answers are written by threads of their own, which stop() joins.
 */
#include "fakehttpserver.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace torvane::test {

// The first header of that name wins, in any letter case. An absent header and one with an empty
// value both give an empty array; hasHeader tells them apart.
QByteArray FakeHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool FakeHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QByteArray FakeHttpServer::Request::path() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

// Everything after the first question mark, still encoded: "/a?b=1?c" gives "b=1?c". A target
// ending in "?" gives an empty query, just as one without the mark does.
QByteArray FakeHttpServer::Request::query() const
{
    const qsizetype mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

// Sets only the content type; send() adds the length and connection headers, so a test should not
// put them in itself.
FakeHttpServer::Response FakeHttpServer::Response::json(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    response.body = body;
    return response;
}

FakeHttpServer::Response FakeHttpServer::Response::text(int status, const QByteArray& body)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain; charset=utf-8")));
    response.body = body;
    return response;
}

// Nothing is written and the connection stays open, so the client waits until its own timeout or
// until the server stops.
FakeHttpServer::Response FakeHttpServer::Response::hang()
{
    Response response;
    response.action = Action::Hang;
    return response;
}

// The connection is aborted without a single byte of answer.
FakeHttpServer::Response FakeHttpServer::Response::close()
{
    Response response;
    response.action = Action::Close;
    return response;
}

FakeHttpServer::Response FakeHttpServer::Response::redirect(int status, const QByteArray& location)
{
    Response response;
    response.status = status;
    response.headers.append(qMakePair(QByteArray("Location"), location));
    return response;
}

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_handler([](const Request&) { return Response::text(404, {}); })
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    m_lifetime.setSingleShot(true);
    connect(&m_lifetime, &QTimer::timeout, this, &FakeHttpServer::stop);
}

FakeHttpServer::~FakeHttpServer()
{
    stop();
}

// Port 0 lets the system pick a free port, which port() and url() then report. The lifetime starts
// to run only once listening has worked.
bool FakeHttpServer::start()
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        return false;
    m_lifetime.start(m_lifetimeMs);
    return true;
}

// Also runs from the lifetime timer and the destructor. Recorded requests, the script and the
// handler stay, so they can still be examined afterwards.
void FakeHttpServer::stop()
{
    m_lifetime.stop();
    // Raised before the joins: a writer whose client has stopped reading would otherwise never
    // end, and the join would block.
    m_floodStop->store(true);
    for (std::thread& flood : m_floods)
        flood.join();
    m_floods.clear();
    // Lowered only after every writer has been joined, so that floods after a new start() can run.
    m_floodStop->store(false);
    m_server->close();
    const auto sockets = m_buffers.keys();
    // Emptied before the sockets are aborted, so that none of them still counts as served while it
    // is being closed.
    m_buffers.clear();
    m_toDrop.clear();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool FakeHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 FakeHttpServer::port() const
{
    return m_server->serverPort();
}

// Accepts the path with or without its leading slash: "a/b" and "/a/b" give the same address.
QUrl FakeHttpServer::url(const QString& path) const
{
    QString relative = path;
    if (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(relative));
}

// Each queued answer serves one request, in order. Requests refused as malformed or too large do
// not use one up.
void FakeHttpServer::enqueue(const Response& response)
{
    m_script.push_back(response);
}

void FakeHttpServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

// On a running server the full time starts again from now; otherwise the value holds for the next
// start().
void FakeHttpServer::setLifetime(int ms)
{
    m_lifetimeMs = ms;
    if (m_lifetime.isActive())
        m_lifetime.start(ms);
}

void FakeHttpServer::setMaxRequests(int count)
{
    m_maxRequests = count;
}

void FakeHttpServer::setMaxRequestSize(int bytes)
{
    m_maxRequestSize = bytes;
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    return m_requests;
}

int FakeHttpServer::requestCount() const
{
    return static_cast<int>(m_requests.size());
}

// The count is the total since construction, not the number of new requests: after two requests,
// waiting for 3 waits for one more. It runs a nested event loop, since the requests arrive through
// this thread's loop and a plain blocking wait would keep them out; other slots may therefore run
// during the call.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (requestCount() < count && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &FakeHttpServer::requestReceived, &loop, &QEventLoop::quit);
        // The deadline can pass between the loop's check and this line, so the wait is kept at 1
        // ms or more.
        timer.start(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    return requestCount() >= count;
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        m_toDrop.remove(socket); // left by an earlier socket at that address
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The server forgets a socket before it closes it itself.
            m_toDrop.remove(socket);
            // The entry is still there only when the client closed first, so only that case is
            // counted and announced.
            if (m_buffers.remove(socket) > 0) {
                ++m_closedByClient;
                emit connectionClosedByClient();
            }
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Skips what remains of a body that was answered early. With 70 bytes to drop, a read of 50
    // leaves 20 and returns; a following read of 25 drops 20, and the last 5 bytes begin the next
    // request.
    if (const qint64 drop = m_toDrop.value(socket); drop > 0) {
        const qint64 dropped = qMin<qint64>(drop, buffer.size());
        buffer.remove(0, dropped);
        m_toDrop[socket] = drop - dropped;
        if (drop > dropped)
            return;
    }

    // Several requests may come on one connection, one after the other.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            // No end of the headers yet: wait for more, unless what has come already exceeds the
            // limit.
            if (buffer.size() > m_maxRequestSize)
                refuse(socket, 431);
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            refuse(socket, 400);
            return;
        }
        request.method = requestLine[0];
        request.target = requestLine[1];
        qsizetype length = 0;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append(qMakePair(name, value));
            // Text that is not a number reads as 0, that is, no body; of several lengths the last
            // one counts.
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
            if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
                chunked = true;
        }
        if (chunked) {
            // Not needed by the program's requests, which always carry a length.
            refuse(socket, 501);
            return;
        }
        // The 4 is the blank line's "\r\n\r\n", so the limit covers head and body together. A
        // negative length has to be stopped here, before it enters the sums below.
        if (length < 0 || headerEnd + 4 + length > m_maxRequestSize) {
            refuse(socket, 413);
            return;
        }
        // The body is incomplete. Normally the buffer stays as it is and the head is parsed again
        // on the next read; a scripted answer marked beforeBody goes out now, and the request is
        // recorded without its body.
        if (buffer.size() < headerEnd + 4 + length) {
            if (m_script.empty() || !m_script.front().beforeBody)
                return;
            // Answered now; the rest of the body is dropped as it comes.
            m_toDrop[socket] = length - (buffer.size() - headerEnd - 4);
            buffer.clear();
            m_requests.append(request);
            emit requestReceived(requestCount() - 1);
            handle(socket, request);
            return;
        }
        request.body = buffer.mid(headerEnd + 4, length);
        // Takes off exactly this request: with headerEnd 60 and a length of 10, 74 bytes go, and
        // what follows is the start of the next one.
        buffer.remove(0, headerEnd + 4 + length);

        if (requestCount() >= m_maxRequests) {
            // Over the limit: the connection goes without an answer.
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_requests.append(request);
        // Comes before the answer is chosen, so a directly connected slot can still queue the
        // answer to this very request.
        emit requestReceived(requestCount() - 1);
        // Answering may close the connection or run test code that stops the server, so the loop
        // goes on only if the socket still exists and is still served.
        QPointer<QTcpSocket> alive = socket;
        handle(socket, request);
        if (!alive || !m_buffers.contains(socket))
            return;
    }
}

// The entry goes, so nothing more is parsed from this client, while disconnectFromHost still lets
// the pending answer out before it closes.
void FakeHttpServer::refuse(QTcpSocket* socket, int status)
{
    send(socket, Response::text(status, {}));
    m_buffers.remove(socket);
    socket->disconnectFromHost();
}

void FakeHttpServer::handle(QTcpSocket* socket, const Request& request)
{
    Response response;
    if (!m_script.empty()) {
        response = m_script.front();
        m_script.pop_front();
    } else {
        response = m_handler(request);
    }
    // The delay does not hold up parsing, so a later request on the same connection can be
    // answered before this one. It applies to closing answers too. By the time it ends the client
    // may have gone, hence the second check.
    if (response.delayMs > 0) {
        QPointer<QTcpSocket> target = socket;
        QTimer::singleShot(response.delayMs, this, [this, target, response] {
            if (target && m_buffers.contains(target))
                send(target, response);
        });
        return;
    }
    send(socket, response);
}

void FakeHttpServer::send(QTcpSocket* socket, const Response& response)
{
    switch (response.action) {
    case Response::Action::Hang:
        return;
    case Response::Action::Close:
        m_buffers.remove(socket);
        socket->abort();
        socket->deleteLater();
        return;
    case Response::Action::Reply:
        break;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    // A flood states no length but uses chunks, so its size is not known to the client beforehand.
    // It takes precedence over body and drip, which are ignored.
    if (response.floodBytes > 0) {
        out += "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n";
        flood(socket, out, response.floodBytes);
        return;
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    // Without a drip, head and body leave in one write. With one, the head goes at once and the
    // body follows a byte per tick: 5 bytes at 20 ms take about 100 ms.
    if (response.dripMs <= 0 || response.body.isEmpty()) {
        out += response.body;
        socket->write(out);
        return;
    }
    socket->write(out);
    // The timer goes with the socket; it stops once the body is out.
    auto* drip = new QTimer(socket);
    // The position lives behind a shared pointer because the lambda is const and has to advance it
    // from tick to tick.
    auto sent = std::make_shared<qsizetype>(0);
    connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = response.body] {
        socket->write(body.mid(*sent, 1));
        if (++*sent >= body.size()) {
            drip->stop();
            drip->deleteLater();
        }
    });
    drip->start(response.dripMs);
}

void FakeHttpServer::flood(QTcpSocket* socket, const QByteArray& head, qint64 bytes)
{
    // A small send buffer of the system's: what has gone out is what the
    // client has taken, bar a little.
    socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    // A writer of its own, so that the answer comes as fast as the client
    // takes it, whatever this thread's event loop is doing. It writes through
    // a copy of the descriptor and ends when the bytes are out, the client
    // has gone, or the server stops.
    const int fd = ::dup(static_cast<int>(socket->socketDescriptor()));
    // Without a descriptor no writer starts, and the client gets no answer.
    if (fd < 0)
        return;
    // Captures copies and not the server or the socket, so the thread touches no Qt object that
    // belongs to the event loop's thread.
    m_floods.emplace_back([fd, head, bytes, stop = m_floodStop, taken = m_floodTaken] {
        static constexpr qint64 kChunk = 64 * 1024;
        const QByteArray filler(kChunk, 'x');
        QByteArray pending = head;
        qint64 left = bytes;
        while (!stop->load()) {
            if (pending.isEmpty()) {
                if (left <= 0)
                    break;
                const qint64 size = qMin(left, kChunk);
                // Each chunk is its size in hex, the data and a line end. For 100000 bytes the
                // first is "10000" (65536) and the second "86a0" (34464), which also carries the
                // closing zero chunk.
                pending = QByteArray::number(size, 16) + "\r\n" + filler.left(size) + "\r\n";
                left -= size;
                if (left == 0)
                    pending += "0\r\n\r\n";
            }
            // Waits at most 100 ms for room, so a raised stop flag is noticed soon even when the
            // client reads nothing.
            pollfd ready{fd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, 100);
            if (polled < 0 && errno != EINTR)
                break;
            if (polled <= 0)
                continue;
            if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
                break;
            const ssize_t sent =
                ::send(fd, pending.constData(), static_cast<size_t>(pending.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A full buffer or an interrupted call is tried again with the same pending bytes;
            // other errors end the writer. MSG_NOSIGNAL makes a client that has gone an error here
            // instead of a signal that would end the process.
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                    continue;
                break;
            }
            // Counts the head and the chunk framing as well as the filler. A send may take only
            // part of pending; the rest stays for the next round.
            taken->fetch_add(sent);
            pending.remove(0, sent);
        }
        ::close(fd);
    });
}

// A status not listed still gets a phrase, which keeps the status line complete; clients go by the
// number.
QByteArray FakeHttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Content Too Large";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace torvane::test
