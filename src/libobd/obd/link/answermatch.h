#pragma once

// Tells from its content which OBD request an adapter's answer answers, so
// that an answer that comes late, behind the request it belonged to, is
// never read as a later request's answer.

#include "obd/link/byteconversion.h"
#include "obd/link/datalinkprotocol.h"
#include "obd/link/elmtransport.h"

namespace obd {

// `answer` is a cleaned answer with headers on (frames one a line, or run
// together); `command` a command line as written to the adapter. A request
// line (hex: the service, then its PID and further bytes) is answered by a
// frame that carries the service's positive response (the service plus
// 0x40) with the same PID (service 02: the same PID and frame), or a
// negative response (7F) to the service. An answer whose frames answer
// other services or PIDs of 01 to 0A is Other; one with no frame that tells
// ("NO DATA", an error word, plain text, segments without their first
// frame) is Unsure. An AT command (the adapter answers it itself, in words)
// is never answered by frames: an answer whose every line is a frame
// answering a service is Other; nor is a request answered "OK" (Other). Another
// command that is no request is Unsure.
// `headers`: whether the adapter prints the frames' headers; while they are
// to be off (the set-up) a line is read both with and without them.
ElmTransport::Match MatchAnswer(TransportProtocol protocol, const ByteVector& answer, const ByteVector& command,
                                bool headers = true);

} // namespace obd
