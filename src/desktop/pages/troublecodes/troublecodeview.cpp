#include "pages/troublecodes/troublecodeview.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>
#include <memory>

#include "pages/troublecodes/troublecodecolumns.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/reports/reportexport.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/button.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/readonlytree.h"

namespace torvane {

namespace {

// A list's title, help and the text shown when it is empty.
struct ListTexts {
    TextId title;
    TextId help;
    TextId empty;
};

// By trouble code type: confirmed, pending, permanent.
constexpr ListTexts kListTexts[] = {
    {TXT_Confirmed_Diagnostic_Trouble_Codes, TXT_Help_confirmed_codes,
     TXT_No_Confirmed_Diagnostic_Trouble_Codes_detected},
    {TXT_Pending_Diagnostic_Trouble_Codes, TXT_Help_pending_codes, TXT_No_Pending_Diagnostic_Trouble_Codes_detected},
    {TXT_Permanent_Diagnostic_Trouble_Codes, TXT_Help_permanent_codes,
     TXT_No_Permanent_Diagnostic_Trouble_Codes_detected},
};

const ListTexts* listTexts(tvn::TroubleCodeType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kListTexts) ? &kListTexts[index] : nullptr;
}

} // namespace

TroubleCodeView::TroubleCodeView(IApplicationController* context, PageHeaderView* header, tvn::TroubleCodeType type,
                                 QWidget* parent)
    : PageView(context, header, parent)
    , m_type(type)
    , m_tree(new CTreeWidget(this))
    , m_exportButton(createButton(torvane::tr(TXT_Export), this))
    , m_refreshButton(createButton(torvane::tr(TXT_Refresh), this))
    , m_clearButton(createButton(torvane::tr(TXT_Clear_the_DTCs), this))
    , m_viewModel(std::make_unique<TroubleCodeViewModel>(context->troubleCodeRepository(), type,
                                                         context->diagnosticsRepository()))
{
}

TroubleCodeView::~TroubleCodeView() = default;

QString TroubleCodeView::title() const
{
    const ListTexts* texts = listTexts(m_type);
    return texts ? torvane::tr(texts->title) : QString();
}

QString TroubleCodeView::helpText() const
{
    const ListTexts* texts = listTexts(m_type);
    return texts ? torvane::tr(texts->help) : QString();
}

QString TroubleCodeView::emptyText() const
{
    const ListTexts* texts = listTexts(m_type);
    return texts ? torvane::tr(texts->empty) : QString();
}

void TroubleCodeView::createLayout()
{
    setUpReadOnlyTree(
        m_tree, {trPadded(TXT_Code), trPadded(TXT_System), trPadded(TXT_Manufacturer), trPadded(TXT_Description)});
    m_tree->setAlternatingRowColors(true);
    QHeaderView* header = m_tree->header();
    for (int column : {CodeColumn, SystemColumn, ManufacturerColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(DescriptionColumn, QHeaderView::Interactive);
    header->setStretchLastSection(true);

    QFrame* tableFrame = createTableFrame(this, title(), helpText(), m_tree);

    m_exportButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(
        this, tableFrame,
        createButtonFrame(this, {{m_exportButton}, {m_refreshButton}, {m_clearButton, QDialogButtonBox::ResetRole}}));
}

void TroubleCodeView::createConnections()
{
    connect(m_viewModel.get(), &TroubleCodeViewModel::busy, this,
            [this](bool busy) { updateState(busy, linkUp(m_viewModel->isConnected())); });
    connect(m_viewModel.get(), &TroubleCodeViewModel::updated, this, &TroubleCodeView::updateItems);
    connect(m_viewModel.get(), &TroubleCodeViewModel::failed, this, &TroubleCodeView::showFailure);
    connect(m_viewModel.get(), &TroubleCodeViewModel::resetFailed, this, &TroubleCodeView::showResetFailure);
    connect(m_exportButton, &QPushButton::clicked, this, &TroubleCodeView::exportReport);
    connect(m_refreshButton, &QPushButton::clicked, this, &TroubleCodeView::load);
    connect(m_clearButton, &QPushButton::clicked, this, &TroubleCodeView::clearTroubleCodes);
}

void TroubleCodeView::load()
{
    m_viewModel->load(true);
}

void TroubleCodeView::setButtonsEnabled(bool enabled)
{
    m_exportButton->setEnabled(enabled);
    m_refreshButton->setEnabled(enabled);
    m_clearButton->setEnabled(enabled);
}

void TroubleCodeView::showMessage(const QString& message)
{
    showTreeMessage(m_tree, message);
}

void TroubleCodeView::updateState(bool busy, bool connected)
{
    if (!busy && connected) {
        setButtonsEnabled(true);
        setEcuChoiceEnabled(true);
    } else {
        setButtonsEnabled(false);
        if (busy) {
            setEcuChoiceEnabled(false);
            m_failed = false;
            showMessage(QString());
            m_tree->clear();
            return;
        }
        // Not connected: the ECU selection stays as the busy state left it,
        // and the page says so instead of reporting a list it never read.
        if (!connected) {
            m_tree->clear();
            showMessage(torvane::tr(TXT_Not_connected));
            return;
        }
    }
    if (m_tree->topLevelItemCount() == 0)
        showMessage(m_failed ? torvane::tr(TXT_Request_timeout_or_failure) : emptyText());
}

void TroubleCodeView::updateItems(const TroubleCodeViewModel::Items& items)
{
    for (const auto& item : items) {
        if (item)
            createHeaderItem({item->code, item->system, item->manufacturer, item->description}, m_tree);
    }
}

void TroubleCodeView::showFailure()
{
    // A list that could not be read is no proof that the car has no codes.
    m_failed = true;
}

void TroubleCodeView::exportReport()
{
    exportReportFrom(this, *m_viewModel);
}

QMessageBox* createConfirmationBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                   const QString& informativeText)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(QCoreApplication::applicationName());
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(icon);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    nameStandardButtons(*box);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    if (!informativeText.isEmpty())
        box->setInformativeText(informativeText);
    return box;
}

bool TroubleCodeView::confirm(QMessageBox::Icon icon, const QString& text, const QString& informativeText)
{
    std::unique_ptr<QMessageBox> box(createConfirmationBox(this, icon, text, informativeText));
    return box->exec() == QMessageBox::Ok;
}

void TroubleCodeView::clearTroubleCodes()
{
    if (!confirm(QMessageBox::Information, torvane::tr(TXT_Prepare_the_vehicle_for_reset), QString()))
        return;
    if (!confirm(QMessageBox::Critical, torvane::tr(TXT_Dtc_clear_title), torvane::tr(TXT_Dtc_clear_description)))
        return;
    m_viewModel->reset();
}

void TroubleCodeView::showResetFailure(const QString& reason)
{
    QMessageBox box(this);
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setText(torvane::tr(TXT_Trouble_Code_clear_failed));
    // The reason may be the car's own words.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(reason);
    box.setStandardButtons(QMessageBox::Ok);
    nameStandardButtons(box);
    box.exec();
}

void TroubleCodeView::onDisconnected()
{
    m_viewModel->discardPending();
    setEcuChoiceEnabled(false);
    setButtonsEnabled(false);
    m_tree->clear();
    showMessage(torvane::tr(TXT_Not_connected));
}

} // namespace torvane
