/*
 * Shows one list of trouble codes in a table and lets the user clear the codes after two
 * confirmations. The type given at construction selects the texts and what the view model reads.
 * Control goes from the page's hooks to the view model, and results come back as signals:
 * busy(true), updated with the rows, failed if the read failed, then busy(false). The last one
 * decides whether an empty table needs a message, so it relies on the signals before it having
 * been handled.
 */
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
    // As an unsigned index a negative type would become huge, so one comparison covers both ends:
    // type 2 gives the permanent texts, type 3 gives nullptr, which the callers must handle.
    const auto index = static_cast<std::size_t>(type);
    return index < std::size(kListTexts) ? &kListTexts[index] : nullptr;
}

int titleId(tvn::TroubleCodeType type)
{
    const ListTexts* texts = listTexts(type);
    return texts ? texts->title : -1;
}

int helpId(tvn::TroubleCodeType type)
{
    const ListTexts* texts = listTexts(type);
    return texts ? texts->help : -1;
}

} // namespace

// The base class is constructed before m_type is set, so the title and help are looked up from the
// type argument, not from the member.
TroubleCodeView::TroubleCodeView(IApplicationController* context, PageHeaderView* header, tvn::TroubleCodeType type,
                                 QWidget* parent)
    : TablePageView(context, header, parent, titleId(type), helpId(type))
    , m_type(type)
    , m_clearButton(createButton(torvane::tr(TXT_Clear_the_DTCs), this))
    , m_viewModel(std::make_unique<TroubleCodeViewModel>(context->troubleCodeRepository(), type,
                                                         context->diagnosticsRepository()))
{
}

TroubleCodeView::~TroubleCodeView() = default;

QString TroubleCodeView::emptyText() const
{
    const ListTexts* texts = listTexts(m_type);
    return texts ? torvane::tr(texts->empty) : QString();
}

void TroubleCodeView::createLayout()
{
    QFrame* tableFrame = makeTableFrame();
    exportButton()->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    setPageLayout(
        this, tableFrame,
        createButtonFrame(this, {{exportButton()}, {refreshButton()}, {m_clearButton, QDialogButtonBox::ResetRole}}));
}

void TroubleCodeView::setUpColumns()
{
    // The titles stand in the order of TroubleCodeColumn, as do the cells made in updateItems; a
    // new or moved column has to change in all three places.
    setUpReadOnlyTree(
        tree(), {trPadded(TXT_Code), trPadded(TXT_System), trPadded(TXT_Manufacturer), trPadded(TXT_Description)});
    tree()->setAlternatingRowColors(true);
    QHeaderView* header = tree()->header();
    for (int column : {CodeColumn, SystemColumn, ManufacturerColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // The stretched section is whichever comes last, so the description gets the leftover width
    // only while it is the last column.
    header->setSectionResizeMode(DescriptionColumn, QHeaderView::Interactive);
    header->setStretchLastSection(true);
}

void TroubleCodeView::createPageConnections()
{
    // These connections must exist before the first load, or its busy and updated signals would go
    // unheard.
    connect(m_viewModel.get(), &TroubleCodeViewModel::busy, this, &TroubleCodeView::updateState);
    connect(m_viewModel.get(), &TroubleCodeViewModel::updated, this, &TroubleCodeView::updateItems);
    // A list that could not be read is no proof that the car has no codes.
    connect(m_viewModel.get(), &TroubleCodeViewModel::failed, this, [this] { m_failed = true; });
    connect(m_viewModel.get(), &TroubleCodeViewModel::resetFailed, this, &TroubleCodeView::showResetFailure);
    connect(m_clearButton, &QPushButton::clicked, this, &TroubleCodeView::clearTroubleCodes);
}

void TroubleCodeView::load()
{
    m_viewModel->load(true);
}

bool TroubleCodeView::libraryConnected() const
{
    return m_viewModel->isConnected();
}

void TroubleCodeView::discardPending()
{
    m_viewModel->discardPending();
}

void TroubleCodeView::exportTo(const QString& fileName)
{
    m_viewModel->exportReport(fileName, this);
}

void TroubleCodeView::enableChoices(bool enabled)
{
    m_clearButton->setEnabled(enabled);
}

void TroubleCodeView::showDisconnected()
{
    m_clearButton->setEnabled(false);
    TablePageView::showDisconnected();
}

// Runs at both ends of a load. A start forgets the previous failure, so an old error cannot label
// a new empty list. At the end, a message appears only with the link up and no rows: a failed read
// without codes has set m_failed by then and shows the failure text, a good read without codes
// shows the list's own empty text.
void TroubleCodeView::updateState(bool busy)
{
    if (busy)
        m_failed = false;
    showState(busy);
    if (!busy && linkUp(m_viewModel->isConnected()) && tree()->topLevelItemCount() == 0)
        showMessage(m_failed ? torvane::tr(TXT_Request_timeout_or_failure) : emptyText());
}

// Only appends; rows from an earlier load are not removed here. The view model emits updated once
// for each delivered load, so a list arrives in one piece.
void TroubleCodeView::updateItems(const TroubleCodeViewModel::Items& items)
{
    for (const auto& item : items) {
        if (item)
            createHeaderItem({item->code, item->system, item->manufacturer, item->description}, tree());
    }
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
    // Escape or closing the window counts as Cancel, so only a deliberate Ok goes ahead.
    box->setEscapeButton(QMessageBox::Cancel);
    if (!informativeText.isEmpty())
        box->setInformativeText(informativeText);
    return box;
}

bool TroubleCodeView::confirm(QMessageBox::Icon icon, const QString& text, const QString& informativeText)
{
    // The box is also a child of the view and would otherwise stay in memory until the view is
    // destroyed; the pointer deletes it as soon as it is answered.
    std::unique_ptr<QMessageBox> box(createConfirmationBox(this, icon, text, informativeText));
    return box->exec() == QMessageBox::Ok;
}

// Both questions need Ok, and Cancel at either returns before the view model is called. reset()
// returns without waiting for the car; the outcome arrives later through resetFailed and the
// reload.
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
    // Blocks until the box is closed. The view model emits resetFailed on the GUI thread just
    // before it reloads, so the lists are read again only after the user has dismissed the reason.
    box.exec();
}

} // namespace torvane
