#pragma once

#include <QByteArray>

#include <memory>
#include <string>

namespace torvane {

// The web API's own error body: {"code": number, "message": string}.
class ServerErrorResponse {
public:
    ServerErrorResponse(int code, std::string message);

    // Empty unless the body is a JSON object with a "code" member (0 when it
    // is no whole number) and a string "message".
    static std::shared_ptr<ServerErrorResponse> fromJson(const QByteArray& body);

    int code;
    std::string message;
};

} // namespace torvane
