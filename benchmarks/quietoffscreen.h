#pragma once

// The quiet offscreen platform the page and widget benchmarks run on.

#include <QString>
#include <QtGlobal>

// The offscreen platform reports each new layout of a shown widget, which a
// benchmark's cycles make thousands of times: those lines are dropped, every
// other message goes on to the handler before.
inline void quietOffscreenMessages()
{
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (!message.contains(QLatin1String("propagateSizeHints")))
            next(type, context, message);
    });
}
