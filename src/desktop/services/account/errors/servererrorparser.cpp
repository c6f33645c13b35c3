#include "services/account/errors/servererrorparser.h"

#include "common/tracelogger.h"
#include "services/account/errors/oautherrorresponse.h"
#include "services/account/errors/parsingerror.h"
#include "services/account/errors/servererror.h"
#include "services/account/errors/servererrorresponse.h"
#include "services/constants.h"

#include <QNetworkReply>

namespace torvane {

std::shared_ptr<Error> ServerErrorParser::parse(QNetworkReply* reply)
{
    if (!reply)
        return std::make_shared<ParsingError>(nullptr);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    LOG_ERROR << "Request failed with status " << status << ": " << reply->errorString().toStdString() << " ("
              << static_cast<int>(reply->error()) << ")";
    // No error body of the service comes near the cap; a longer one is cut
    // (and then read as unparseable) rather than read whole.
    const QByteArray body = reply->read(kMaxAnswerBytes);
    if (auto response = ServerErrorResponse::fromJson(body))
        return std::make_shared<ServerError>(response);
    if (auto response = OAuthErrorResponse::fromJson(body))
        return std::make_shared<ServerError>(response);
    return std::make_shared<ParsingError>(reply);
}

} // namespace torvane
