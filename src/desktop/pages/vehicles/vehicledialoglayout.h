#pragma once

#include <QSize>

#include <initializer_list>

class QDialogButtonBox;
class QFrame;
class QWidget;

namespace torvane {

class Dialog;
class VehicleProfileWidget;

// The frame the two profile dialogs (new vehicle, vehicle settings) share: the
// profile form in its panel, the sections above the button strip, and a width
// that gives the form's long labels room.

// Lays the form into its panel, 12 px from the edges and between the rows.
void placeProfileForm(QFrame* panel, VehicleProfileWidget* form);

// One part of the dialog's content and its stretch factor.
struct DialogSection {
    QWidget* widget;
    int stretch;
};

// Makes the sections, top to bottom, and the strip of the buttons the
// dialog's content; the dialog is modal and has no context-help button.
void setProfileDialogContent(Dialog* dialog, std::initializer_list<DialogSection> sections, QDialogButtonBox* buttons);

// The natural size made 1.3 times as wide.
QSize widenedProfileDialogSize(const QSize& natural);

} // namespace torvane
