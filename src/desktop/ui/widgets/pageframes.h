#pragma once

#include <QDialogButtonBox>

#include <initializer_list>

class QFrame;
class QLabel;
class QPushButton;
class QString;
class QWidget;

namespace torvane {

// The frame of a page's table, child of the parent: a title row (the title
// and its help button, both in the "TableLabel" style) over the content,
// which takes the rest of the height; the frame has the "TableFrame" style.
QFrame* createTableFrame(QWidget* parent, const QString& title, const QString& helpText, QWidget* content);

// A title over a part of a page's table, in the "TableLabel" style.
QLabel* createTableLabel(const QString& text, QWidget* parent);

// A frame in the "TableFrame" style titled without a help button: the title
// (in the "TableLabel" style) over the widgets in order; null ones are left out.
QFrame* createTitledFrame(QWidget* parent, const QString& title, std::initializer_list<QWidget*> content);

// The strip of a page's or dialog's buttons, child of the parent: the button
// box in a frame of the "ButtonBox" style.
QFrame* createButtonFrame(QWidget* parent, QDialogButtonBox* buttons);

// One button of a page's strip and the role the button box lays it out by.
struct StripButton {
    QPushButton* button;
    QDialogButtonBox::ButtonRole role = QDialogButtonBox::ActionRole;
};

// The strip of a page's buttons, in a button box made for them.
QFrame* createButtonFrame(QWidget* parent, std::initializer_list<StripButton> buttons);

// Lays a page out: its table frame stretching over its button frame, with
// no margins and no spacing.
void setPageLayout(QWidget* page, QWidget* tableFrame, QWidget* buttonFrame);

} // namespace torvane
