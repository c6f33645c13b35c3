/*
 * Lays out a temporary folder with four paths that give no picture, each failing for a different
 * reason. The constructor names the paths first, then creates what stands at them, and m_made
 * records whether every step worked.
 */
#include "unreadablepictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "ui/util/picturefile.h"

namespace torvane::test {

namespace {

bool write(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

QByteArray pngFile(QSize size, qint64 bytes)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Only pads, never cuts: with bytes at 0 the encoded PNG is returned as it is.
    if (bytes > data.size())
        data.append(QByteArray(bytes - data.size(), '\0'));
    return data;
}

UnreadablePictures::UnreadablePictures()
{
    if (!m_folder.isValid())
        return;
    const QDir folder(m_folder.path());
    m_pictures = {
        {"a FIFO", folder.filePath(QStringLiteral("fifo.png"))},
        {"a text file", folder.filePath(QStringLiteral("notes.png"))},
        {"a picture past the cap", folder.filePath(QStringLiteral("large.png"))},
        {"a folder", folder.filePath(QStringLiteral("folder.png"))},
    };
    m_fifo = std::make_unique<FifoWatchdog>(m_pictures[0].path.toStdString());
    // The chain stops at the first failure. The large picture is one byte over the cap, so its
    // size alone rules it out.
    m_made = m_fifo->made() && write(m_pictures[1].path, "not a picture\n") &&
             write(m_pictures[2].path, pngFile(QSize(40, 20), kMaxPictureFileBytes + 1)) &&
             folder.mkdir(QStringLiteral("folder.png"));
}

UnreadablePictures::~UnreadablePictures() = default;

} // namespace torvane::test
