#pragma once

#include <QString>
#include <QTime>

namespace torvane {

// One line of the connection status list: the wall-clock time it was made
// at, its text, and whether it says why the attempt failed. Made once, never
// changed.
struct ConnectionStatusItemViewModel {
    ConnectionStatusItemViewModel(QTime time, QString text, bool failure = false)
        : time(time)
        , text(std::move(text))
        , failure(failure)
    {
    }

    const QTime time;
    const QString text;
    const bool failure;
};

} // namespace torvane
