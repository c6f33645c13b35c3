#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace torvane::test {

// Most of a flooded answer that a client bounding what it buffers takes
// before it gives up: its own buffer of a MiB or two, what sits in the
// system's buffers on the way, and a margin (such a client takes 1 to 5 MiB
// here). A client without a bound takes tens of MiB, or the whole flood.
inline constexpr qint64 kFloodTakenBound = 16 * 1024 * 1024;

// An HTTP/1.1 server for tests on 127.0.0.1 with a port of the system's
// choosing. The test starts it, scripts its answers (status, headers, body, a
// delay, or no answer at all: hang, close) and reads back the requests it got
// with their headers. It runs on the thread that made it, through that
// thread's event loop, and it is bounded: it stops by itself after a
// lifetime, closes connections beyond a number of requests, refuses requests
// larger than a limit, and floods no more than the bytes it is told.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        // The request target as sent: path and query ("/app/lifecycle?os_name=debian").
        QByteArray target;
        // Header names as sent, in order.
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // The first header of that name (case-insensitive); empty when absent.
        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
        QByteArray path() const;
        QByteArray query() const;
    };

    struct Response {
        enum class Action {
            Reply,
            // Reads the request and never answers; the connection stays open
            // until the client gives up or the server stops.
            Hang,
            // Closes the connection without an answer.
            Close,
        };
        Action action = Action::Reply;
        int status = 200;
        // Added to the standard ones (Content-Length, Connection).
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Waits this long before answering.
        int delayMs = 0;
        // Above 0: the head goes at once, the body one byte every so many
        // milliseconds (a server that is slow without ever falling silent).
        int dripMs = 0;
        // Answers as soon as the request's head is in, before its body (which
        // is then read and dropped), as a server that redirects by the path.
        bool beforeBody = false;
        // Above 0: the body is that many bytes of filler, sent chunked with no
        // length, as fast as the client takes them, by a writer on a thread of
        // its own (body is not sent): an answer without end, for all the
        // client can tell.
        qint64 floodBytes = 0;

        static Response json(int status, const QByteArray& body);
        static Response text(int status, const QByteArray& body);
        static Response hang();
        static Response close();
        static Response redirect(int status, const QByteArray& location);
    };

    using Handler = std::function<Response(const Request&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on 127.0.0.1; false when that fails.
    bool start();
    void stop();
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>/" followed by the path (without its leading slash).
    QUrl url(const QString& path = {}) const;

    // Answers in the order queued; once they are used up, the handler answers
    // (by default 404 with an empty body).
    void enqueue(const Response& response);
    void setHandler(Handler handler);

    // Bounds (defaults: 30 s, 100 requests, 1 MiB).
    void setLifetime(int ms);
    void setMaxRequests(int count);
    void setMaxRequestSize(int bytes);

    QList<Request> requests() const;
    int requestCount() const;
    // Runs the event loop until the server has received that many requests or
    // the time is over; true when they came.
    bool waitForRequests(int count, int timeoutMs = 5000);
    // Connections the client closed (an aborted request, for one); those the
    // server ends itself do not count.
    int closedByClientCount() const { return m_closedByClient; }
    // Bytes of flooded answers the clients have taken so far (gone to the
    // system, head and chunk framing included).
    qint64 floodBytesTaken() const { return m_floodTaken->load(); }

signals:
    void requestReceived(int index);
    void connectionClosedByClient();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const Request& request);
    // Answers a malformed or oversized request with the status and closes.
    void refuse(QTcpSocket* socket, int status);
    void send(QTcpSocket* socket, const Response& response);
    // Sends the head and a flood of that many bytes on a thread of its own.
    void flood(QTcpSocket* socket, const QByteArray& head, qint64 bytes);
    static QByteArray reasonPhrase(int status);

    QTcpServer* m_server = nullptr;
    QTimer m_lifetime;
    int m_lifetimeMs = 30000;
    int m_maxRequests = 100;
    int m_maxRequestSize = 1024 * 1024;
    std::deque<Response> m_script;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    // Body bytes still to drop after an answer given before the body.
    QHash<QTcpSocket*, qint64> m_toDrop;
    int m_closedByClient = 0;
    // The flood writers, what they have sent and their stop.
    std::vector<std::thread> m_floods;
    std::shared_ptr<std::atomic<qint64>> m_floodTaken = std::make_shared<std::atomic<qint64>>(0);
    std::shared_ptr<std::atomic<bool>> m_floodStop = std::make_shared<std::atomic<bool>>(false);
};

} // namespace torvane::test
