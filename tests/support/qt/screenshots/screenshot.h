#pragma once

// The screenshot program: every registered shot is built, shown and grabbed
// once in the light and then once in the dark theme, and written as
// <name>-light.png and <name>-dark.png into the build tree's "screenshots"
// folder (or the folder given with --out). Run it under xvfb-run; names given
// on the command line pick shots by prefix, and --language <code> shows the
// texts of a language code of the settings (1 Finnish, 3 German, 5 French, ...),
// and --window WxH the size of the main window's walk over every page (the
// room a screen of that size leaves it). Programs given the same --queue
// <file> share the picked shots: each takes the next one not yet taken.
//
// A source file of this folder registers its shots at start, through a
// constant named after the file (the files may be compiled in one unit):
//
//     static const int myDialogShots = torvane::test::registerScreenshots({
//         {"dialog", QSize(480, 300), [] { return new MyDialog(nullptr); }},
//     });

#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace torvane::test {

struct Screenshot {
    // File name stem; also what the command line picks by.
    QString name;
    // The widget's size; an empty size keeps the widget's own size hint.
    QSize size;
    // Builds the widget as a window (no parent); the program shows and deletes it.
    std::function<QWidget*()> create;
    // Runs once the widget is shown and its first event-loop turns have run;
    // for states that need a shown widget (a hover, a view model's answer).
    std::function<void(QWidget*)> prepare = {};
    // Builds a library facade of its own. The library's request queue is one
    // per process and follows the facade made last, so these shots run after
    // every shot of the shared simulated car.
    bool ownFacade = false;
    // Several pictures of one widget: brings it into each state it should be
    // seen in and calls snap(suffix) there; each picture is written as
    // <name>-<suffix>-<theme>.png and checked like any other. Runs after
    // prepare; the widget itself is then not written once more.
    std::function<void(QWidget*, const std::function<void(const QString&)>& snap)> walk = {};
    // The main window as a user's screen holds it: --window WxH gives it that
    // size in place of the one above.
    bool mainWindow = false;
};

// Adds shots to the program's list; returns how many are registered.
int registerScreenshots(std::vector<Screenshot> shots);

// A shot's set-up that went wrong (a car that did not connect, a page that
// did not fill): printed as a fault, and the run fails.
void setUpFault(const std::string& text);

// Clicks each push button of the window that shows the text (a text id of
// the program's tables, in the language loaded).
void clickButton(QWidget* window, int textId);

// Brings up the widget's tool tip as a hover does: a picture taken while it
// is up is written with the whole screen beside it (<name>-screen-<theme>.png).
void showToolTipOf(QWidget* widget);

} // namespace torvane::test
