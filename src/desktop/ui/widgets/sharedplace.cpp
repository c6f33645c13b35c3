/*
 * Stacks the widgets in cell (0, 0) of a grid without margins or spacing. The grid is made without
 * a parent, so it belongs to the caller until it is added to a layout.
 */
#include "ui/widgets/sharedplace.h"

#include <QGridLayout>
#include <QSizePolicy>
#include <QWidget>

namespace torvane {

QGridLayout* createSharedPlace(std::initializer_list<QWidget*> widgets)
{
    auto* place = new QGridLayout();
    place->setContentsMargins(0, 0, 0, 0);
    place->setSpacing(0);
    for (QWidget* widget : widgets) {
        // A hidden widget still counts in the place's size.
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
        place->addWidget(widget, 0, 0);
    }
    return place;
}

} // namespace torvane
