#pragma once

#include <initializer_list>

class QGridLayout;
class QWidget;

namespace torvane {

// One place of a layout for widgets that take turns in it (at most one shown
// at a time, or none): the place keeps the room of the largest of them,
// shown or hidden, so nothing around it moves when one comes, goes or gives
// way to another. Add the returned layout where the widgets belong.
QGridLayout* createSharedPlace(std::initializer_list<QWidget*> widgets);

} // namespace torvane
