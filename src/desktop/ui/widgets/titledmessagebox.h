#pragma once

#include <QMessageBox>

namespace torvane {

// A message box at least as wide as a title bar needs to show its title
// whole. QMessageBox sizes itself to its texts and allows the title only its
// width in the application's regular font and 50 pixels; a window manager
// that draws it bold, centred between the window's icon and three buttons,
// then cuts a title that is longer than the texts below it ("La connession…ncora
// aperta!"). The window manager's font is not known to the program: the
// title is measured in the font Qt takes for title bars (the platform
// theme's, else the application's) made bold, with room for the window's
// buttons at both ends (ten lines of that font). Never wider than the
// screen.
//
// The title's room is part of the box's layout (the row of buttons is made
// at least that wide), so QMessageBox's own sizing, which it repeats on
// showing and on every layout request, always comes to the same size; and
// the box takes that size before its window is made. The window manager thus
// sees one size from the start and is never asked to resize the window while
// it maps and frames it (a resize then, on a busy machine, left a box without
// a frame or squashed to a title bar).
class TitledMessageBox : public QMessageBox {
    Q_OBJECT
public:
    explicit TitledMessageBox(QWidget* parent);
    ~TitledMessageBox() override;

    // The width a title bar needs for the title, as estimated above.
    static int titleBarWidth(const QString& title);

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;

private:
    void makeRoomForTitle();
};

} // namespace torvane
