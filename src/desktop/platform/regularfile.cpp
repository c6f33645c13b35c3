#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {

namespace {

bool fits(const struct stat& status, qint64 maxBytes)
{
    return S_ISREG(status.st_mode) && status.st_size >= 0 && status.st_size <= maxBytes;
}

} // namespace

bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray& content)
{
    content.clear();
    if (path.isEmpty() || maxBytes < 0)
        return false;
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a device or a FIFO can wait, or
    // act on what is behind it.
    struct stat status {};
    if (::stat(name.constData(), &status) != 0 || !fits(status, maxBytes))
        return false;
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    QFile file;
    if (::fstat(fd, &status) != 0 || !fits(status, maxBytes) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // One byte more than the file holds tells a file that grew meanwhile.
    const qint64 size = status.st_size;
    QByteArray read = file.read(size + 1);
    if (file.error() != QFileDevice::NoError || read.size() != size)
        return false;
    content = std::move(read);
    return true;
}

} // namespace torvane
