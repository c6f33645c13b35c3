/*
 * Gives profile dialogs a common layout and size. The scroll area returned when the form is placed
 * is the one the size calculation later takes, so the caller keeps it.
 */
#include "pages/vehicles/vehicledialoglayout.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "pages/vehicles/vehicleprofilewidget.h"
#include "ui/widgets/dialog.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

QScrollArea* placeProfileForm(QFrame* panel, VehicleProfileWidget* form)
{
    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto* inner = new QWidget;
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(12, 12, 12, 12);
    innerLayout->setSpacing(12);
    innerLayout->addWidget(form);

    auto* scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("profileFormScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the area's width, so the form needs no horizontal bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return scroll;
}

void setProfileDialogContent(Dialog* dialog, std::initializer_list<DialogSection> sections, QDialogButtonBox* buttons)
{
    QFrame* buttonFrame = createButtonFrame(dialog, buttons);
    auto* content = new QWidget(dialog);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const DialogSection& section : sections)
        layout->addWidget(section.widget, section.stretch);
    layout->addWidget(buttonFrame, 0);
    dialog->setContentWidget(content);
    dialog->setModal(true);
    // Changing the flags hides a visible window, so this belongs before the dialog is shown.
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

QSize widenedProfileDialogSize(const QSize& natural, const QScrollArea* form)
{
    QSize size = natural;
    if (form && form->widget()) {
        // The scroll area asks for a bounded part of the form: ask for all
        // of it where the screen allows.
        const QSize whole = form->widget()->sizeHint() + QSize(form->verticalScrollBar()->sizeHint().width(), 0);
        // A negative difference counts as 0, so the form never shrinks the dialog. Natural
        // 480x500, area 300x400 and whole 320x700 give 500x800, then 650x800 after widening.
        size += (whole - form->sizeHint()).expandedTo(QSize(0, 0));
    }
    size.setWidth(static_cast<int>(size.width() * 1.3));
    // Bounded last, so widening cannot pass the maximum; a taller form scrolls.
    return size.boundedTo(kProfileDialogMaximum);
}

} // namespace torvane
