#pragma once

#include <QByteArray>
#include <QString>

namespace torvane {

// Reads the whole of the regular file at path when it holds at most maxBytes.
// Nothing else is read: a FIFO, a device, a socket or a folder is turned away
// by its type before it is opened, and the file is opened without blocking
// and looked at again once open, so neither a writer that never comes nor a
// file swapped in between can make the call wait. A file whose size changes
// while it is read is turned away too. False, with content emptied,
// when the file is not read whole. Any thread.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray& content);

} // namespace torvane
