#pragma once

// The parts the account dialogs share: the title, the error label under a
// field and its checks, the form layout, the dialog's content (the form in a
// panel over the button strip) and the information box that reports an
// outcome.

#include <QString>

#include <functional>
#include <initializer_list>

class QDialogButtonBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace torvane {

class Dialog;

// The window title, and the header: the logo and the title.
void setAccountTitle(Dialog* dialog, const QString& title);
// Small, red ("Error" class), right-aligned; empty at first.
QLabel* createErrorLabel(QWidget* parent);
// Shows the check's message (empty when the input is valid) in the error
// label; true when valid.
bool showInputError(QLabel* error, const QString& message);
// Runs the check on the trimmed text when editing of the field finishes, and
// empties the error label as soon as the user's edit leaves a text that is
// not blank.
void watchField(QLineEdit* edit, QLabel* error, const std::function<void(const QString&)>& check);
// Ends the checks watchField set up on these fields. A view calls it first
// in its destructor: the dialog takes the focus from its field as it is
// destroyed, after the view's own members (the view model) are gone.
void unwatchFields(std::initializer_list<QLineEdit*> edits);
// Margins 12, spacing 12 across and 3 down, fields growing.
QFormLayout* createAccountForm();
// A 3-pixel row that takes spare height.
void addSpacerRow(QFormLayout* form);
// A spacer row, the field labelled "<label>:", and its error label under it.
void addFieldRows(QFormLayout* form, const QString& label, QWidget* field, QLabel* error);
// Installs the dialog's content: the body, taking the spare height, over the
// strip of the buttons.
void setAccountBody(Dialog* dialog, QWidget* body, QDialogButtonBox* buttons);
// Puts the form into a panel (shaded in the dark theme) over a button strip
// with the accept and reject buttons, installs that as the dialog's content
// and sets the minimum width.
void setAccountContent(Dialog* dialog, QFormLayout* form, QPushButton* accept, QPushButton* reject, int minimumWidth);
// An information box with one OK button, modal over the parent, shown
// without waiting (deleted when closed, or with the parent); the informative
// text (shown when not empty) is plain text, as a server sent it. The
// function, when given, runs when the box is closed.
void showAccountMessage(QWidget* parent, const QString& text, const QString& informativeText,
                        const std::function<void()>& onButton = {});

} // namespace torvane
