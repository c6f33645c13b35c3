#include "ui/style/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace torvane {

namespace {

QFont labelFont(int pointDelta)
{
    QFont font = QLabel().font();
    font.setPointSize(font.pointSize() + pointDelta);
    return font;
}

// The font with another family, asked for as a fixed-pitch face (so that
// fontconfig's substitution prefers one); its size stays.
QFont fixedPitchRequest(QFont font, const QString& family)
{
    font.setFamilies({family});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// The text as a quoted style-sheet string: quotes and backslashes escaped,
// control characters left out.
QString styleSheetString(const QString& text)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue;
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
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

QFont fixedPitchFont()
{
    static const QFont font = [] {
        const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        if (QFontInfo(system).fixedPitch())
            return system;
        for (const char* family : {"monospace", "DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Ubuntu Mono",
                                   "Nimbus Mono PS", "Courier New", "Courier"}) {
            const QFont candidate = fixedPitchRequest(system, QString::fromLatin1(family));
            if (QFontInfo(candidate).fixedPitch())
                return candidate;
        }
        return system;
    }();
    return font;
}

void setLastingFont(QWidget* widget, const QFont& font)
{
    // The face the font resolves to here, by name: a style sheet takes no
    // style hint nor a list of fallbacks.
    QString sheet = QStringLiteral("font-family: %1;").arg(styleSheetString(QFontInfo(font).family()));
    if (font.pointSizeF() > 0)
        sheet += QStringLiteral(" font-size: %1pt;").arg(font.pointSizeF());
    else if (font.pixelSize() > 0)
        sheet += QStringLiteral(" font-size: %1px;").arg(font.pixelSize());
    widget->setFont(font);
    widget->setStyleSheet(sheet);
}

} // namespace torvane
