#include "ui/style/resources.h"

#include "ui/style/statuscolors.h"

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
    // Every text reads at 4.5:1 or more on what is under it: white on the
    // info grey, the grey of text buttons and the red of input errors on the
    // window.
    sheet.replace(QStringLiteral("tvn-button-bg"), dark ? QStringLiteral("dimgray") : QStringLiteral("white"))
        .replace(QStringLiteral("tvn-info-gray"), dark ? QStringLiteral("dimgray") : QStringLiteral("#666666"))
        .replace(QStringLiteral("tvn-grid-line"), dark ? QStringLiteral("#505050") : QStringLiteral("#d9d9d9"))
        .replace(QStringLiteral("tvn-link-gray"), dark ? QStringLiteral("#a6a6a6") : QStringLiteral("#595959"))
        .replace(QStringLiteral("tvn-error-red"), failureColor(dark).name());
    return sheet;
}

} // namespace torvane
