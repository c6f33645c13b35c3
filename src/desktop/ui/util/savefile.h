#pragma once

#include <QString>

#include <functional>

class QIODevice;
class QWidget;

namespace torvane {

// How the program asks for the name of a file to save: the caption, the start
// folder or file, the name filter and the suffix without a dot ("csv").
struct SaveFileQuestion {
    QString caption;
    QString directory;
    QString filter;
    QString suffix;
};

// The one seam of the program's save dialogs. The default is a QFileDialog
// (AcceptSave, default suffix, its own overwrite question); tests put a
// function of their own in place and an empty one restores the default. The
// answer is the chosen path, empty when cancelled.
using SaveFileDialogFunction = std::function<QString(QWidget* parent, const SaveFileQuestion& question)>;
void setSaveFileDialog(SaveFileDialogFunction function);

// Asks through the seam for the file to write. A name that does not end in
// "." + suffix (any letter case) gets it appended; when the name so made
// belongs to an existing file, the dialog is asked again, starting at that
// name, so the user is never overwriting a file nobody asked about. Empty when
// cancelled.
QString askSaveFileName(QWidget* parent, const SaveFileQuestion& question);

// Writes a file in full or not at all: the writer fills a QSaveFile, which
// replaces the old file only after everything was written. The reason of a
// failure goes to *error. Any thread.
bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& writer, QString* error);

// Writes the file on the global thread pool and, back on the GUI thread,
// shows "Operation failed" with the file name and the reason when it failed,
// then calls done with the outcome (unless the parent is gone). The writer
// must keep alive what it reads.
void saveFileInBackground(QWidget* parent, const QString& path, std::function<bool(QIODevice&)> writer,
                          std::function<void(bool saved)> done = {});

// The message box of a failed save (GUI thread).
void showSaveFailure(QWidget* parent, const QString& path, const QString& reason);

} // namespace torvane
