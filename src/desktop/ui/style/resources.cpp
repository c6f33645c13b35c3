#include "ui/style/resources.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>

// Q_INIT_RESOURCE names a function in the global namespace.
static void initTorvaneResources()
{
    Q_INIT_RESOURCE(torvane);
    Q_INIT_RESOURCE(torvanefonts);
}

namespace torvane {

void initResources()
{
    initTorvaneResources();
}

QStringList applicationFontFiles()
{
    return {QStringLiteral(":/file/RobotoCondensed-Regular.ttf"), QStringLiteral(":/file/RobotoCondensed-Bold.ttf"),
            QStringLiteral(":/file/Roboto-Medium.ttf"), QStringLiteral(":/file/Roboto-Regular.ttf")};
}

bool registerApplicationFonts()
{
    bool all = true;
    for (const QString& file : applicationFontFiles())
        all = QFontDatabase::addApplicationFont(file) >= 0 && all;
    // The pages ask for Oswald, a family Debian does not carry.
    QFont::insertSubstitution(QStringLiteral("Oswald"), QStringLiteral("Roboto Condensed"));
    return all;
}

QString programStyleSheet(bool dark)
{
    QFile file(QStringLiteral(":/file/torvane.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QString sheet = QString::fromUtf8(file.readAll());
    // White text on the info grey reads at 5.7:1 in the light theme.
    sheet.replace(QStringLiteral("tvn-button-bg"), dark ? QStringLiteral("dimgray") : QStringLiteral("white"))
        .replace(QStringLiteral("tvn-info-gray"), dark ? QStringLiteral("dimgray") : QStringLiteral("#666666"))
        .replace(QStringLiteral("tvn-grid-line"), dark ? QStringLiteral("#505050") : QStringLiteral("#d9d9d9"));
    return sheet;
}

} // namespace torvane
