#pragma once

#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/widgets/pageheaderview.h"

namespace torvane {

// Stand-ins for the main window's views that come later: the views of the
// tab pages. Each has the real class name and constructor,
// shows its name, and sets the page header's ECU box as the real view will
// when it is shown (the console, the data log and the trouble-code database
// work without an ECU and hide it).
class PlaceholderView : public QFrame {
    Q_OBJECT
public:
    PlaceholderView(PageHeaderView* header, bool perEcu, const QString& name, QWidget* parent)
        : QFrame(parent)
        , m_header(header)
        , m_perEcu(perEcu)
    {
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(name, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    bool perEcu() const { return m_perEcu; }

protected:
    void showEvent(QShowEvent* event) override
    {
        QFrame::showEvent(event);
        if (!m_header)
            return;
        if (m_perEcu)
            m_header->showEcuSelection();
        else
            m_header->hideEcuSelection();
    }

private:
    PageHeaderView* m_header;
    bool m_perEcu;
};

} // namespace torvane
