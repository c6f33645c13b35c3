/*
 * Reads a regular file of limited size into memory, then decodes the picture from those bytes.
 */
#include "ui/util/picturefile.h"

#include <QByteArray>

#include "platform/regularfile.h"

namespace torvane {

QImage readPictureFile(const QString& path)
{
    QByteArray content;
    if (!readRegularFile(path, kMaxPictureFileBytes, content))
        return {};
    return QImage::fromData(content);
}

} // namespace torvane
