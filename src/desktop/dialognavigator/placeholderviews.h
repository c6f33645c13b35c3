#pragma once

// Stand-ins for the dialogs that come later (account): each has the real class name and constructor, and shows
// only its title and a Close button. The dialog creation and the navigator
// open them as they will open the real ones. Each dialog's own work removes
// its entry here.

#include <QDialogButtonBox>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "pal/posix/platformhooks.h"
#include "textids.h"
#include "textlookup.h"
#include "widget/button.h"
#include "widget/dialog.h"
#include "widget/pageheaderview.h"
#include "widget/panel.h"

#include <QLabel>
#include <QShowEvent>

namespace torvane {

class DialogNavigator;
class IApplicationController;

// The common frame of the stand-ins: a titled header and a Close button.
class PlaceholderDialog : public Dialog {
    Q_OBJECT
public:
    PlaceholderDialog(QWidget* parent, int titleId)
        : Dialog(parent, true)
    {
        const QString title = torvane::tr(titleId);
        setWindowTitle(title);
        setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), title);
        QFrame* panel = createPanel(this, appliedDarkTheme());
        panel->setMinimumSize(360, 120);
        auto* buttons = new QDialogButtonBox(Qt::Horizontal, this);
        QPushButton* close = createButton(torvane::tr(TXT_Close), this);
        buttons->addButton(close, QDialogButtonBox::RejectRole);
        connect(close, &QPushButton::clicked, this, &Dialog::dismiss);
        auto* content = new QWidget(this);
        auto* layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel, 1);
        layout->addWidget(buttons, 0, Qt::AlignBottom);
        setContentWidget(content);
    }
};

class LoginSelectionView : public PlaceholderDialog {
    Q_OBJECT
public:
    explicit LoginSelectionView(QWidget* parent)
        : PlaceholderDialog(parent, TXT_Login_selection_title)
    {
    }
    // The dismiss button reads "Cancel" instead of "Skip".
    void showCancelButton() { m_cancelShown = true; }
    bool cancelButtonShown() const { return m_cancelShown; }

private:
    bool m_cancelShown = false;
};

class LoginView : public PlaceholderDialog {
    Q_OBJECT
public:
    LoginView(IApplicationController*, QWidget* parent)
        : PlaceholderDialog(parent, TXT_Login_view_title)
    {
    }
};

class SignupView : public PlaceholderDialog {
    Q_OBJECT
public:
    SignupView(IApplicationController*, QWidget* parent)
        : PlaceholderDialog(parent, TXT_Signup_view_title)
    {
    }
};

class ResetPasswordView : public PlaceholderDialog {
    Q_OBJECT
public:
    explicit ResetPasswordView(QWidget* parent)
        : PlaceholderDialog(parent, TXT_Forgot_view_title)
    {
    }
};

class WebLoginView : public PlaceholderDialog {
    Q_OBJECT
public:
    WebLoginView(IApplicationController*, QWidget* parent)
        : PlaceholderDialog(parent, TXT_Action_log_in)
    {
    }
};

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

class ReadinessMonitorView : public PlaceholderView {
    Q_OBJECT
public:
    ReadinessMonitorView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("ReadinessMonitorView"), parent)
    {
    }
};

class OxygenSensorView : public PlaceholderView {
    Q_OBJECT
public:
    OxygenSensorView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("OxygenSensorView"), parent)
    {
    }
};

class DiagnosticMonitorView : public PlaceholderView {
    Q_OBJECT
public:
    DiagnosticMonitorView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("DiagnosticMonitorView"), parent)
    {
    }
};

class PerformanceTrackingView : public PlaceholderView {
    Q_OBJECT
public:
    PerformanceTrackingView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("PerformanceTrackingView"), parent)
    {
    }
};

class ServiceRoutinesView : public PlaceholderView {
    Q_OBJECT
public:
    ServiceRoutinesView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("ServiceRoutinesView"), parent)
    {
    }
};

class FreezeFrameView : public PlaceholderView {
    Q_OBJECT
public:
    FreezeFrameView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("FreezeFrameView"), parent)
    {
    }
};

class DtcDatabaseView : public PlaceholderView {
    Q_OBJECT
public:
    DtcDatabaseView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, false, QStringLiteral("DtcDatabaseView"), parent)
    {
    }
};

class GraphGridView : public PlaceholderView {
    Q_OBJECT
public:
    GraphGridView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("GraphGridView"), parent)
    {
    }
};

class HistogramView : public PlaceholderView {
    Q_OBJECT
public:
    HistogramView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("HistogramView"), parent)
    {
    }
};

class VehicleInfoView : public PlaceholderView {
    Q_OBJECT
public:
    VehicleInfoView(IApplicationController*, PageHeaderView* header, QWidget* parent)
        : PlaceholderView(header, true, QStringLiteral("VehicleInfoView"), parent)
    {
    }
};

} // namespace torvane
