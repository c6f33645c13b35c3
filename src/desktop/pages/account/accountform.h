#pragma once

// The parts the account dialogs share: the error label under a field, the
// form layout, the dialog's content (the form in a panel over the button
// strip) and the information box that reports an outcome.

#include <QString>

#include <functional>

class QFormLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace torvane {

class Dialog;

// Small, red ("Error" class), right-aligned; empty at first.
QLabel* createErrorLabel(QWidget* parent);
// Margins 12, spacing 12 across and 3 down, fields growing.
QFormLayout* createAccountForm();
// A 3-pixel row that takes spare height.
void addSpacerRow(QFormLayout* form);
// Puts the form into a panel (shaded in the dark theme) over a button strip
// with the accept and reject buttons, installs that as the dialog's content
// and sets the minimum width.
void setAccountContent(Dialog* dialog, QFormLayout* form, QPushButton* accept, QPushButton* reject, int minimumWidth);
// A modal information box over the parent with one OK button; the informative
// text (shown when not empty) is plain text, as a server sent it. The
// function, when given, runs when OK is clicked.
void showAccountMessage(QWidget* parent, const QString& text, const QString& informativeText,
                        const std::function<void()>& onButton = {});

} // namespace torvane
