#pragma once

#include <QSize>

#include <initializer_list>

class QDialogButtonBox;
class QFrame;
class QScrollArea;
class QWidget;

namespace torvane {

class Dialog;
class VehicleProfileWidget;

// The frame the two profile dialogs (new vehicle, vehicle settings) share: the
// profile form in its panel, the sections above the button strip, and a width
// that gives the form's long labels room.

// The largest size the profile dialogs ask for: with a title bar they fit a
// 1366x768 laptop screen less its panel (1366x700 usable).
inline constexpr QSize kProfileDialogMaximum{1300, 640};

// Lays the form into its panel, 12 px from the edges and between the rows,
// inside a scroll area, so a short screen scrolls the form instead of
// pushing the dialog's buttons off the screen; returns the scroll area.
QScrollArea* placeProfileForm(QFrame* panel, VehicleProfileWidget* form);

// One part of the dialog's content and its stretch factor.
struct DialogSection {
    QWidget* widget;
    int stretch;
};

// Makes the sections, top to bottom, and the strip of the buttons the
// dialog's content; the dialog is modal and has no context-help button.
void setProfileDialogContent(Dialog* dialog, std::initializer_list<DialogSection> sections, QDialogButtonBox* buttons);

// The natural size with the whole form in view, made 1.3 times as wide, at
// most kProfileDialogMaximum.
QSize widenedProfileDialogSize(const QSize& natural, const QScrollArea* form);

} // namespace torvane
