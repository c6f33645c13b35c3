#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrlQuery>

class QTcpServer;
class QTcpSocket;

namespace torvane {

// The end of a web sign-in in the user's browser: opens the provider's
// authorization page with a fresh state and nonce, and listens on 127.0.0.1
// (a port of the system's choosing) for the browser's return through the web
// API's redirect. The first complete request line that carries the current
// state ends the sign-in: its query becomes onSuccess (the ID token with the
// nonce sent) or onError, and the browser gets a short page, after which the
// listener closes.
// Connections from other hosts are dropped; a connection that ends without a
// complete request line (a browser's pre-connect, a port probe, a line over
// 8 KiB, or none within 10 s) is closed without an answer and leaves the
// listener waiting. At most 16 connections are held at once (each takes a
// descriptor of the process); one more is closed as soon as it comes.
// GUI thread only.
class WebLogin : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxLineBytes = 8 * 1024;
    static constexpr int kLineTimeoutMs = 10000;
    static constexpr int kMaxConnections = 16;

    ~WebLogin() override;

    // Opens the browser; false when the listener or the browser failed.
    bool login();
    // The last login failed because no web browser could be opened (the
    // user can mend that), not because the listener could not start.
    bool browserFailed() const { return m_browserFailed; }
    // The port while listening, else 0.
    quint16 port() const { return m_port; }
    // Closes the listener and its connections: a browser that returns later
    // finds nobody, and no signal comes.
    void stop();

signals:
    void onSuccess(QString idToken, QString nonce);
    // The text for the user; empty when the user cancelled at the provider.
    void onError(QString error);

protected:
    // The provider's authorization URL without state and nonce (read at each
    // login), and the error by which the provider tells that the user
    // cancelled (none when empty).
    WebLogin(QObject* parent, QString (*authorizationUrl)(), QString cancelledError = {});

private:
    // Starts the listener when needed, makes a new state and nonce, appends
    // them to the URL and opens it in the browser. False when the listener
    // could not start or no browser could be opened.
    bool authorize(const QString& url);
    // The request carried the current state: an empty text means success,
    // else the error text for the browser page.
    QString handleResponse(const QUrlQuery& query, const QString& nonce);
    // Tells the user of an unknown error; the page text is returned.
    QString fail(const QString& pageText);
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    QString handleRequest(const QString& line);
    void reply(QTcpSocket* socket, const QString& error);
    static QString generateNonce();

    QString (*const m_authorizationUrl)();
    const QString m_cancelledError;
    QTcpServer* m_server;
    quint16 m_port = 0;
    QString m_state;
    QString m_nonce;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_browserFailed = false;
};

} // namespace torvane
