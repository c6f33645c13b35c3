#pragma once

#include <QImage>
#include <QString>

namespace torvane {

// The largest picture file the program reads: 8 MiB. A vehicle's picture is
// kept as a copy scaled to the profile form's size (some kilobytes); a photo
// straight from a camera, which the user may pick, stays below it, and a
// larger file is never read into memory whole.
inline constexpr qint64 kMaxPictureFileBytes = 8 * 1024 * 1024;

// The picture in the file at path (a vehicle's picture from its profile):
// read only from a regular file of at most kMaxPictureFileBytes (see
// readRegularFile: a FIFO or a device is never opened, nothing waits),
// decoded by its content. Null when the file cannot be read so or holds no
// picture Qt decodes; the caller shows its default picture then. Any thread.
QImage readPictureFile(const QString& path);

} // namespace torvane
