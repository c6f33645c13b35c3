/*
 * Assembles the common parts of a page: a titled table frame, a button strip and the vertical
 * layout that joins them. Both frames carry a "class" property that a style sheet can select on.
 */
#include "widget/pageframes.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widget/helpwidget.h"

namespace torvane {

QFrame* createTableFrame(QWidget* parent, const QString& title, const QString& helpText, QWidget* content)
{
    auto* label = new QLabel(title, parent);
    label->setProperty("class", "TableLabel");
    auto* help = new HelpWidget(helpText, parent);
    help->setProperty("class", "TableLabel");
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(label, 1);
    titleRow->addWidget(help, 0);

    auto* frame = new QFrame(parent);
    frame->setProperty("class", "TableFrame");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title row had no owner until now; adding it moves the label and the help button from the
    // parent into the frame.
    layout->addLayout(titleRow);
    // The layout makes the content a child of the frame, so the frame destroys it.
    layout->addWidget(content, 1);
    return frame;
}

QFrame* createButtonFrame(QWidget* parent, QDialogButtonBox* buttons)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("class", "ButtonBox");
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(buttons);
    return frame;
}

void setPageLayout(QWidget* page, QWidget* tableFrame, QWidget* buttonFrame)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tableFrame, 1);
    layout->addWidget(buttonFrame, 0);
}

} // namespace torvane
