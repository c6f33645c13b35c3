#include "pages/account/accountform.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "platform/platformhooks.h"
#include "ui/style/fonts.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/dialog.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"

namespace torvane {

namespace {

// What a title bar takes beside its title: the icon, the close, maximise and
// minimise buttons and their margins.
constexpr int kTitleBarButtonsRoom = 160;

} // namespace

void setAccountTitle(Dialog* dialog, const QString& title)
{
    dialog->setWindowTitle(title);
    dialog->setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), title);
}

QLabel* createErrorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(smallFont());
    label->setProperty("class", QStringLiteral("Error"));
    label->setAlignment(Qt::AlignRight);
    label->setTextFormat(Qt::PlainText);
    return label;
}

bool showInputError(QLabel* error, const QString& message)
{
    error->setText(message);
    return message.isEmpty();
}

void watchField(QLineEdit* edit, QLabel* error, const std::function<void(const QString&)>& check)
{
    // Only a field on screen is checked as it loses the focus: a dialog that
    // closes takes the focus from its field on its way out, and the view's
    // check must not run then.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, check] {
        if (edit->isVisible())
            check(edit->text().trimmed());
    });
    QObject::connect(edit, &QLineEdit::textEdited, error, [error](const QString& text) {
        if (!text.trimmed().isEmpty())
            error->setText(QString());
    });
}

void unwatchFields(std::initializer_list<QLineEdit*> edits)
{
    for (QLineEdit* edit : edits)
        QObject::disconnect(edit, &QLineEdit::editingFinished, nullptr, nullptr);
}

QFormLayout* createAccountForm()
{
    auto* form = new QFormLayout();
    form->setContentsMargins(12, 12, 12, 12);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(3);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

void addSpacerRow(QFormLayout* form)
{
    form->addItem(new QSpacerItem(0, 3, QSizePolicy::Expanding, QSizePolicy::Expanding));
}

void addFieldRows(QFormLayout* form, const QString& label, QWidget* field, QLabel* error)
{
    addSpacerRow(form);
    form->addRow(label + QLatin1Char(':'), field);
    form->addRow(error);
}

void setAccountBody(Dialog* dialog, QWidget* body, QDialogButtonBox* buttons)
{
    QFrame* strip = createButtonFrame(dialog, buttons);
    auto* content = new QWidget(dialog);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(body, 1);
    layout->addWidget(strip, 0, Qt::AlignBottom);
    dialog->setContentWidget(content);
}

void setAccountContent(Dialog* dialog, QFormLayout* form, QPushButton* accept, QPushButton* reject, int minimumWidth)
{
    QFrame* panel = createPanel(dialog, appliedDarkTheme());
    panel->setLayout(form);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, dialog);
    buttons->addButton(accept, QDialogButtonBox::AcceptRole);
    buttons->addButton(reject, QDialogButtonBox::RejectRole);
    setAccountBody(dialog, panel, buttons);
    dialog->setMinimumWidth(minimumWidth);
}

void showAccountMessage(QWidget* parent, const QString& text, const QString& informativeText,
                        const std::function<void()>& onButton)
{
    // Opened, never run in an event loop of its own: the dialog under the box
    // may close and be deleted while the box is up (a sign-in that succeeds
    // meanwhile), and then takes the box, and the function, with it.
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QCoreApplication::applicationName());
    box->setIcon(QMessageBox::Information);
    box->setText(text);
    box->setInformativeText(informativeText);
    // A server's text is shown as typed, never as markup.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    box->setStandardButtons(QMessageBox::Ok);
    nameStandardButtons(*box);
    // A box sized to a short text is narrower than its title bar needs: the
    // window manager cuts the title. Room for the title and the bar's buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        const int titleRoom = box->fontMetrics().horizontalAdvance(box->windowTitle()) + kTitleBarButtonsRoom;
        grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    // However the box is closed: OK is its only answer.
    if (onButton)
        QObject::connect(box, &QDialog::finished, box, [onButton](int) { onButton(); });
    box->open();
}

} // namespace torvane
