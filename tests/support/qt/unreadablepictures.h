#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "fifowatchdog.h"

namespace torvane::test {

// A PNG of one colour and the size, followed by zeros up to `bytes` in all
// (a PNG decoder stops at the picture's end): a picture that reads whatever
// its file's size.
QByteArray pngFile(QSize size, qint64 bytes = 0);

// Paths a vehicle profile may name at which no picture can be read, each in
// a temporary folder of its own making: a FIFO (watched: a read that waits
// on it is freed after the deadline, and waitedOnFifo tells), a text file, a
// picture in a file past the cap on picture files, a folder.
class UnreadablePictures {
public:
    struct Picture {
        const char* what;
        QString path;
    };

    UnreadablePictures();
    ~UnreadablePictures();

    bool made() const { return m_made; }
    const std::vector<Picture>& all() const { return m_pictures; }
    bool waitedOnFifo() const { return m_fifo && m_fifo->fired(); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<FifoWatchdog> m_fifo;
    std::vector<Picture> m_pictures;
    bool m_made = false;
};

} // namespace torvane::test
