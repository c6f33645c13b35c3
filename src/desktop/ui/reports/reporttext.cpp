/*
 * Builds the pieces of a report by plain concatenation, so that a caller makes the whole text by
 * appending them in order; the wording comes from the text lookup, and the heading also reads the
 * clock.
 */
#include "ui/reports/reporttext.h"

#include <QDateTime>

#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

QString reportHeading(const QString& title)
{
    return title + QStringLiteral(" (") + QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(")\n");
}

QString reportSection(const QString& name)
{
    return QStringLiteral("\n:: ") + name + QStringLiteral(" ::\n");
}

QString reportNoticeLine(const QString& text)
{
    return QStringLiteral("\n- ") + text + QStringLiteral("\n");
}

QString reportNotSupportedLine()
{
    return reportNoticeLine(torvane::tr(TXT_Not_supported_by_the_ECU));
}

QString reportClosingLine()
{
    return QStringLiteral("\n") + torvane::tr(TXT_Diagnostic_information_provided_by);
}

} // namespace torvane
