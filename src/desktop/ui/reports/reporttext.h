#pragma once

// The pieces every diagnostic text report is made of. A report is plain text
// with "\n" line ends, a heading with the time it was made, sections headed
// "\n:: name ::\n" and a closing line without a line end of its own.

#include <QString>

namespace torvane {

// "Title (Sat Mar 2 14:05:09 2024)\n": the local time in Qt's text date form.
QString reportHeading(const QString& title);
// "\n:: name ::\n": one empty line before every section.
QString reportSection(const QString& name);
// "\n- text\n" with "Not supported by the Electronic Control Unit" (or the
// text given, e.g. when the read failed).
QString reportNotSupportedLine();
QString reportNoticeLine(const QString& text);
// "\nDiagnostic information provided by OBD Torvane", no line end after it.
QString reportClosingLine();

} // namespace torvane
