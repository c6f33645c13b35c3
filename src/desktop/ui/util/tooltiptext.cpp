#include "ui/util/tooltiptext.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <QWidget>

namespace torvane {

namespace {

// A run without spaces longer than this many characters may be broken
// anywhere; a shorter one (a word, a VIN) stays whole on its line.
constexpr int kLongestWholeRun = 24;
// A zero-width space: a place to break the line that draws nothing.
constexpr char16_t kBreakHere = u'\u200B';

// The value's characters as a reader counts them (a letter with its accents
// is one), so that no break falls inside one.
QStringList characters(const QString& value)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, value);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        parts << value.mid(start, finder.position() - start);
        start = finder.position();
    }
    return parts;
}

// The value with a break hint between the characters of every long run
// without spaces.
QString breakableRuns(const QString& value)
{
    QString result;
    QStringList run;
    const auto endRun = [&] {
        result += run.join(run.size() > kLongestWholeRun ? QString(QChar(kBreakHere)) : QString());
        run.clear();
    };
    for (const QString& character : characters(value)) {
        if (character.front().isSpace()) {
            endRun();
            result += character;
        } else {
            run << character;
        }
    }
    endRun();
    return result;
}

} // namespace

QString plainToolTip(const QString& value)
{
    if (value.isEmpty())
        return {};
    // A carriage return, alone or before a line feed, breaks the line once.
    QString lines = value;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + breakableRuns(lines).toHtmlEscaped() +
           QStringLiteral("</p>");
}

void updatePlainToolTip(QWidget& widget, QString& current, const QString& value)
{
    if (value == current)
        return;
    current = value;
    widget.setToolTip(plainToolTip(value));
}

} // namespace torvane
