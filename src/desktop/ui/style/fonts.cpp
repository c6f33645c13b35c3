#include "ui/style/fonts.h"

#include <QLabel>
#include <QPushButton>

namespace torvane {

namespace {

QFont labelFont(int pointDelta)
{
    QFont font = QLabel().font();
    font.setPointSize(font.pointSize() + pointDelta);
    return font;
}

} // namespace

QFont smallFont()
{
    static const QFont font = labelFont(-2);
    return font;
}

QFont buttonFont()
{
    static const QFont font = [] {
        QFont f = QPushButton().font();
        f.setPointSize(f.pointSize() + 1);
        return f;
    }();
    return font;
}

QFont titleFont()
{
    static const QFont font = [] {
        // A font made from a family name alone has the toolkit's default size.
        QFont f(QStringLiteral("Oswald"));
        f.setStyleName(QStringLiteral("Regular"));
        f.setPointSize(f.pointSize() + 6);
        return f;
    }();
    return font;
}

QFont largeFont()
{
    static const QFont font = labelFont(1);
    return font;
}

QFont largeBoldFont()
{
    static const QFont font = [] {
        QFont f = labelFont(2);
        f.setWeight(QFont::Bold);
        return f;
    }();
    return font;
}

} // namespace torvane
