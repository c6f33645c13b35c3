#pragma once

// The bounds every web request of the program keeps, whatever it asks: the
// account requests, the update check and the crash upload.

#include <functional>

class QNetworkReply;

namespace torvane {

// Why a request was ended before its answer was complete.
enum class ReplyCut {
    // The answer passed kMaxAnswerBytes (by the length the server announced,
    // or by the bytes that came).
    TooLarge,
    // The request as a whole took longer than its deadline.
    Late,
};

// Longest time one request may take as a whole, however its bytes come: the
// transfer time-out only notices silence, not a server that sends a byte now
// and then.
inline constexpr int kRequestDeadlineMs = 30000;

// The deadline of the requests started from now on: kRequestDeadlineMs, or a
// shorter one a test has set.
int requestDeadlineMs();
// Tests shorten the deadline of the requests started afterwards; 0 or less
// goes back to the standard one.
void setRequestDeadlineForTesting(int ms);

// Holds a reply just sent to those bounds. The reply buffers no more than
// twice kMaxAnswerBytes, so an answer without end, however fast it comes,
// never fills the memory; an answer found longer than kMaxAnswerBytes, or a
// request still running when deadlineMs have passed, is cut: onCut is called
// once, with the reason, and must end the reply (abort it). It is the
// guard's last act with the reply, so onCut may destroy it. Nothing is called
// once the reply has finished. GUI thread (the reply's thread).
void limitReply(QNetworkReply* reply, int deadlineMs, std::function<void(ReplyCut)> onCut);

} // namespace torvane
