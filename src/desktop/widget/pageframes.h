#pragma once

class QDialogButtonBox;
class QFrame;
class QString;
class QWidget;

namespace torvane {

// The frame of a page's table, child of the parent: a title row (the title
// and its help button, both in the "TableLabel" style) over the content,
// which takes the rest of the height; the frame has the "TableFrame" style.
QFrame* createTableFrame(QWidget* parent, const QString& title, const QString& helpText, QWidget* content);

// The strip of a page's or dialog's buttons, child of the parent: the button
// box in a frame of the "ButtonBox" style.
QFrame* createButtonFrame(QWidget* parent, QDialogButtonBox* buttons);

// Lays a page out: its table frame stretching over its button frame, with
// no margins and no spacing.
void setPageLayout(QWidget* page, QWidget* tableFrame, QWidget* buttonFrame);

} // namespace torvane
