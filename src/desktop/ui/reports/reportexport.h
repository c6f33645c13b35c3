#pragma once

// Saving a diagnostic text report, the same for every page with an Export
// button: the view asks for the file name, the view model builds the text and
// writes it on the global thread pool.

#include <QFuture>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace torvane {

// GUI thread: asks through the program's save seam for a text file in the
// home folder ("Export", "Text files (*.txt)"). ".txt" is added unless the
// name ends with it in any letter case; an added suffix that hits an existing
// file goes back through the dialog. Empty when cancelled.
QString askReportFileName(QWidget* parent);

// GUI thread: builds the report and writes it, plus one "\n", in UTF-8
// without byte-order mark, all in one pool task; the old file is replaced
// only by a complete new one. A failure is logged and, back on the GUI thread
// while `context` still exists, shown over `warningParent` ("Operation
// failed", the file and the reason). The owner keeps the future and waits for
// it before whatever `build` reads goes away.
QFuture<void> startReportExport(QObject* context, QWidget* warningParent, const QString& path,
                                std::function<QString()> build);

// The bytes of a saved report.
QByteArray reportFileContents(const QString& report);

} // namespace torvane
