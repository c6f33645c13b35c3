#pragma once

#include <QString>
#include <QTime>

namespace torvane {

// One line of the connection status list: the wall-clock time it was made
// at and its text. Made once, never changed.
struct ConnectionStatusItemViewModel {
    ConnectionStatusItemViewModel(QTime time, QString text)
        : time(time)
        , text(std::move(text))
    {
    }

    const QTime time;
    const QString text;
};

} // namespace torvane
