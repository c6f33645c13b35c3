#pragma once

#include <QByteArray>
#include <QString>

namespace torvane {

// How a request is sent.
enum class HttpMethod : int {
    GET = 0,
    POST = 1,
    DELETE = 2,
};

// One request of the web API: method, content type, path (appended to the
// API's base address, without a leading slash, with its query when it has
// one) and body. Made with std::make_shared and never changed afterwards.
class IRequest {
public:
    virtual ~IRequest() = default;
    virtual HttpMethod method() const = 0;
    virtual QString contentType() const = 0;
    virtual QString path() const = 0;
    // Empty for GET and DELETE requests.
    virtual QByteArray body() const = 0;
};

} // namespace torvane
