#pragma once

#include <QObject>

class QLabel;

namespace torvane {

// Keeps every tool tip of the application within its screen, whatever its
// text. Qt sizes a tip by its text alone: a wrapped (rich-text) tip is made
// narrow (a sentence in a box of two or three short lines), and a tip of
// many lines is as tall as its text, past the screen's bottom edge. Installed
// on the application, the fitter sizes each tip window as it is laid out:
// a rich-text tip as wide as its longest line up to a line of reading width
// (80 average characters) and the screen, its lines wrapped there; a plain
// tip on its lines as Qt shows it, wrapped only when wider than the screen;
// and any tip no taller than the screen, its text then cut after the last
// line that fits and ended with an ellipsis.
class ToolTipFitter : public QObject {
    Q_OBJECT
public:
    explicit ToolTipFitter(QObject* parent);
    ~ToolTipFitter() override;

    // Makes a fitter, the application's child, and installs it on the
    // application. Call once, after the QApplication is made.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(QLabel* tip);

    // A fit under way: the resizes it makes come back here.
    bool m_fitting = false;
};

} // namespace torvane
