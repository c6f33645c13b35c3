#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

namespace torvane {

// The picture at the path in one colour: every pixel keeps its alpha and
// takes the colour (white icons on the blue page header).
QPixmap tintedPixmap(const QString& path, const QColor& color);

} // namespace torvane
