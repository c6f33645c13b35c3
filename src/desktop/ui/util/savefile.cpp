/*
 * Asks for a file name and writes a file so that the old one stays until the new one is complete.
 * The question goes to an installed function or, when there is none, to a QFileDialog. Writing can
 * also run on the global thread pool: the task returns its outcome through a future, and a watcher
 * picks it up in the thread that started the save, where a failure is shown before the caller's
 * callback runs. The installed function is shared state, read and replaced under a mutex.
 */
#include "ui/util/savefile.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/standardbuttons.h"

namespace torvane {

namespace {

QMutex& seamLock()
{
    static QMutex lock;
    return lock;
}

SaveFileDialogFunction& seam()
{
    static SaveFileDialogFunction function;
    return function;
}

QString runFileDialog(QWidget* parent, const SaveFileQuestion& question)
{
    QFileDialog dialog(parent, question.caption, question.directory, question.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!question.suffix.isEmpty())
        dialog.setDefaultSuffix(question.suffix);
    // The program's own words for these two, as on its other buttons (Qt's
    // translation may be missing or word them otherwise).
    dialog.setLabelText(QFileDialog::Accept, torvane::tr(TXT_Save));
    dialog.setLabelText(QFileDialog::Reject, torvane::tr(TXT_Cancel));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Carries the error text out of the pool task, since the file object that produced it is gone by
// the time the result is read.
struct SaveOutcome {
    bool saved = false;
    QString error;
};

} // namespace

void setSaveFileDialog(SaveFileDialogFunction function)
{
    QMutexLocker guard(&seamLock());
    seam() = std::move(function);
}

QString askSaveFileName(QWidget* parent, const SaveFileQuestion& question)
{
    SaveFileQuestion current = question;
    const QString ending = question.suffix.isEmpty() ? QString() : QStringLiteral(".") + question.suffix;
    for (;;) {
        // Copied under the lock but called after its release: the mutex is not recursive, so a
        // dialog function that installs another one would otherwise block on it.
        SaveFileDialogFunction function;
        {
            QMutexLocker guard(&seamLock());
            function = seam();
        }
        const QString chosen = function ? function(parent, current) : runFileDialog(parent, current);
        if (chosen.isEmpty())
            return {};
        if (ending.isEmpty() || chosen.endsWith(ending, Qt::CaseInsensitive))
            return chosen; // the dialog asked about overwriting this very name
        // With suffix "txt", "report" becomes "report.txt". If that exists, the next round starts
        // from the full name; accepting it there returns it at the check above, because it now has
        // its ending.
        const QString completed = chosen + ending;
        if (!QFileInfo::exists(completed))
            return completed;
        // The added ending names a file the dialog never asked about.
        current.directory = completed;
    }
}

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& writer, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The file's own error is checked as well, so a writer that returns true after a failed write
    // does not get its partial data committed.
    if (!writer(file) || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        // Comes after the error text is copied, because cancelling sets an error of its own on the
        // file.
        file.cancelWriting();
        return false;
    }
    // The target is replaced only here, and data still buffered is flushed first, so a full disk
    // may show up only at this point.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void showSaveFailure(QWidget* parent, const QString& path, const QString& reason)
{
    QMessageBox box(QMessageBox::Warning, torvane::tr(TXT_Error), torvane::tr(TXT_Error_operation_failed),
                    QMessageBox::Ok, parent);
    nameStandardButtons(box);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(QDir::toNativeSeparators(path) + QStringLiteral("\n") + reason);
    box.exec();
}

void saveFileInBackground(QWidget* parent, const QString& path, std::function<bool(QIODevice&)> writer,
                          std::function<void(bool saved)> done)
{
    // As a child of the parent, the watcher goes away with it: the file is still written, but
    // neither the message nor the callback follows. The callback also needs a parent that is not
    // null, since the handler returns early without one.
    auto* watcher = new QFutureWatcher<SaveOutcome>(parent);
    QPointer<QWidget> guardedParent(parent);
    // Connected before setFuture(), so that a task that ends at once is not missed.
    QObject::connect(watcher, &QFutureWatcher<SaveOutcome>::finished, watcher,
                     [watcher, guardedParent, path, done = std::move(done)] {
                         const SaveOutcome outcome = watcher->result();
                         watcher->deleteLater();
                         if (!guardedParent)
                             return;
                         // The message box blocks until it is closed, so after a failure the
                         // callback runs only then.
                         if (!outcome.saved)
                             showSaveFailure(guardedParent, path, outcome.error);
                         if (done)
                             done(outcome.saved);
                     });
    // The writer runs on a pool thread, so it must not touch widgets, and what it refers to must
    // outlive the task, as nothing here waits for it.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [path, writer = std::move(writer)] {
        SaveOutcome outcome;
        outcome.saved = writeFileAtomically(path, writer, &outcome.error);
        return outcome;
    }));
}

} // namespace torvane
