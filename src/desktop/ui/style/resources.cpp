#include "ui/style/resources.h"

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

} // namespace torvane
