/*
 * Asks for a file name, renders the widget into an image on the GUI thread and leaves encoding and
 * writing to a background save. Its outcome comes back to a second callback, which logs a failure
 * and calls done either way.
 */
#include "pages/livedata/graphexport.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "common/tracelogger.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/savefile.h"

namespace torvane {

bool exportGraphImage(QWidget* page, QWidget* graph, std::function<void()> done)
{
    SaveFileQuestion question;
    question.caption = torvane::tr(TXT_Save);
    question.directory = QDir::homePath();
    question.filter = torvane::tr(TXT_Image_files) + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp)");
    // Every image is written as PNG, whatever ending the name has.
    question.suffix = QStringLiteral("png");
    const QString path = askSaveFileName(page, question);
    if (path.isEmpty())
        return false;

    QPixmap pixmap(graph->size());
    graph->render(&pixmap, QPoint(0, 0), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // A QPixmap belongs to the GUI thread, while a QImage may be encoded on another one. The
    // lambda holds its own copy, so the graph can change meanwhile.
    const QImage image = pixmap.toImage();

    saveFileInBackground(
        page, path, [image](QIODevice& device) { return image.save(&device, "PNG"); },
        [path, done = std::move(done)](bool saved) {
            if (!saved)
                LOG_FATAL << "Failed to save graph " << path.toStdString();
            done();
        });
    return true;
}

} // namespace torvane
