#pragma once

#include "services/account/errors/error.h"
#include "services/account/errors/result.h"
#include "services/account/errors/unit.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <type_traits>

class QNetworkAccessManager;

namespace torvane {

class IRequest;
class RequestInterceptor;

// Sends requests of the web API and hands each answer to its callback. The
// URL is the API's base address followed by the request's path; the request
// carries its Content-Type, and its interceptor adds the User-Agent and,
// where needed, the bearer token. Every request has a transfer time-out (for
// silence) and a deadline (for the whole request), and follows redirects only
// to the same origin, so a bearer token never goes to another host. An answer
// longer than kMaxAnswerBytes is abandoned as a ServerError.
//
// Outcomes: a successful answer gives a value (read leniently: an empty or
// garbled body gives empty texts); 400, 401 and 403 go through the server
// error parser; every other failure (no connection, TLS, time-out, 404, 5xx)
// is a NetworkError. Each finished reply writes one INFO line
// "Network error?: <code>".
//
// GUI thread only. A callback runs at most once and never after the router is
// gone; destroying the router drops the requests in flight. A callback may
// destroy the router.
class Router {
public:
    // Longest time one request may take from sending to its last byte.
    static constexpr int kTransferTimeoutMs = 30000;

    explicit Router(std::shared_ptr<RequestInterceptor> interceptor);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    template <typename T>
    void enqueue(const std::shared_ptr<IRequest>& request, std::function<void(Result<T, Error>)> callback)
    {
        send(request, [callback = std::move(callback)](const QByteArray* body, std::shared_ptr<Error> error) {
            Result<T, Error> result;
            if (error) {
                result.error = std::move(error);
            } else if constexpr (std::is_same_v<T, Unit>) {
                result.value = std::make_shared<Unit>();
            } else {
                result.value = T::fromJson(*body);
            }
            callback(std::move(result));
        });
    }

    // Tests shorten the transfer time-out of the requests sent afterwards;
    // 0 or less goes back to the standard one.
    static void setTransferTimeoutForTesting(int ms);

private:
    // Called once with the body of a successful answer or with the error.
    using Completion = std::function<void(const QByteArray* body, std::shared_ptr<Error> error)>;
    void send(const std::shared_ptr<IRequest>& request, Completion completion);

    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::shared_ptr<RequestInterceptor> m_interceptor;
    // Expires with the router: continuations that outlive it do nothing.
    std::shared_ptr<bool> m_alive;
};

} // namespace torvane
