#pragma once

// Stand-ins for the account dialogs that come later: each has the real class
// name and constructor, and shows only its title and a Close button. The
// dialog creation and the navigator open them as they will open the real
// ones. Each dialog's own work removes its entry here.

#include <QDialogButtonBox>
#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/platformhooks.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/button.h"
#include "ui/widgets/dialog.h"
#include "ui/widgets/panel.h"

namespace torvane {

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

class WebLoginView : public PlaceholderDialog {
    Q_OBJECT
public:
    WebLoginView(IApplicationController*, QWidget* parent)
        : PlaceholderDialog(parent, TXT_Action_log_in)
    {
    }
};

} // namespace torvane
