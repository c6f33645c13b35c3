/*
 * Builds the frames that pages are put together from: titled tables, button strips and the page
 * layout that stacks them. The functions keep no state. They tag widgets with a "class" property
 * for the style to pick out, and Qt's parent and layout rules take over the ownership of what they
 * are given.
 */
#include "ui/widgets/pageframes.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/widgets/helpwidget.h"

namespace torvane {

QLabel* createTableLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("class", QStringLiteral("TableLabel"));
    return label;
}

// The title and the help button start as children of the parent. Adding their row to the frame's
// layout moves them into the frame, as it does the content.
QFrame* createTableFrame(QWidget* parent, const QString& title, const QString& helpText, QWidget* content)
{
    QLabel* label = createTableLabel(title, parent);
    auto* help = new HelpWidget(helpText, parent);
    help->setProperty("class", "TableLabel");
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    // The stretch gives the title the spare width, which keeps the help button at the right end.
    titleRow->addWidget(label, 1);
    titleRow->addWidget(help, 0);

    auto* frame = new QFrame(parent);
    frame->setProperty("class", "TableFrame");
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
    layout->addWidget(content, 1);
    return frame;
}

QFrame* createTitledFrame(QWidget* parent, const QString& title, std::initializer_list<QWidget*> content)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("class", "TableFrame");
    QLabel* label = createTableLabel(title, frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label);
    // No widget gets a stretch factor here, so the widgets' own size policies share out the
    // height.
    for (QWidget* widget : content) {
        if (widget)
            layout->addWidget(widget);
    }
    return frame;
}

// Only gathers the buttons: the box takes each one over and orders them by role and platform, not
// strictly by the list. The other overload then frames the box.
QFrame* createButtonFrame(QWidget* parent, std::initializer_list<StripButton> buttons)
{
    auto* box = new QDialogButtonBox(parent);
    for (const StripButton& entry : buttons)
        box->addButton(entry.button, entry.role);
    return createButtonFrame(parent, box);
}

QFrame* createButtonFrame(QWidget* parent, QDialogButtonBox* buttons)
{
    auto* frame = new QFrame(parent);
    frame->setProperty("class", "ButtonBox");
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(buttons);
    return frame;
}

// The page must not have a layout yet, as Qt does not replace one that is already set.
void setPageLayout(QWidget* page, QWidget* tableFrame, QWidget* buttonFrame)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tableFrame, 1);
    layout->addWidget(buttonFrame, 0);
}

} // namespace torvane
