#include "services/replylimits.h"

#include "services/constants.h"

#include <QNetworkReply>
#include <QTimer>

#include <atomic>
#include <memory>

namespace torvane {

namespace {

std::atomic<int> g_testDeadlineMs{0};

// What a reply may hold unread. Qt fills it in blocks and may stop short of
// its end, so it is well past the cap: an answer too long always shows as
// such.
constexpr qint64 kReadBufferBytes = 2 * kMaxAnswerBytes;

// By the length the server announces, by the bytes that came so far, or by
// those waiting in the reply's buffer.
bool answerTooLarge(const QNetworkReply* reply, qint64 received)
{
    bool announced = false;
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announced);
    return (announced && length > kMaxAnswerBytes) || received > kMaxAnswerBytes ||
           reply->bytesAvailable() > kMaxAnswerBytes;
}

} // namespace

int requestDeadlineMs()
{
    const int test = g_testDeadlineMs.load();
    return test > 0 ? test : kRequestDeadlineMs;
}

void setRequestDeadlineForTesting(int ms)
{
    g_testDeadlineMs.store(ms);
}

void limitReply(QNetworkReply* reply, int deadlineMs, std::function<void(ReplyCut)> onCut)
{
    // The timer is also the context of the guard's connections: all go with
    // the reply.
    auto* deadline = new QTimer(reply);

    // Without a bound Qt takes in whatever comes, as fast as it comes, before
    // it tells of any of it: a fast answer without a length would be held
    // whole. Qt's transfer only learns the bound once it is under way: it is
    // given at once, again once the transfer has started (the call queued
    // behind its start), and anew as each request goes out (a redirect Qt
    // follows is a transfer of its own).
    const auto bound = [reply] { reply->setReadBufferSize(kReadBufferBytes); };
    bound();
    QMetaObject::invokeMethod(deadline, bound, Qt::QueuedConnection);
    QObject::connect(reply, &QNetworkReply::requestSent, deadline, bound);
    deadline->setSingleShot(true);
    auto over = std::make_shared<bool>(false);
    const auto cut = [deadline, over, onCut = std::move(onCut)](ReplyCut why) {
        if (*over)
            return;
        *over = true;
        deadline->stop();
        // Last: it may destroy the reply, and the timer with it.
        onCut(why);
    };
    QObject::connect(deadline, &QTimer::timeout, deadline, [cut] { cut(ReplyCut::Late); });
    const auto guardSize = [reply, cut](qint64 received) {
        if (answerTooLarge(reply, received))
            cut(ReplyCut::TooLarge);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, deadline, [guardSize] { guardSize(0); });
    QObject::connect(reply, &QNetworkReply::readyRead, deadline, [guardSize] { guardSize(0); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, deadline,
                     [guardSize](qint64 received, qint64) { guardSize(received); });
    QObject::connect(reply, &QNetworkReply::finished, deadline, [deadline, over] {
        *over = true;
        deadline->stop();
    });
    deadline->start(deadlineMs);
}

} // namespace torvane
