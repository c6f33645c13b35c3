/*
 * Builds the page around a chain of three models: the view model reads the codes, the table model
 * keeps them as rows, and the proxy model sorts and filters what the table view shows. Typing
 * restarts a timer whose timeout hands the text to the proxy, while a change of column goes to the
 * proxy directly. The layout sets up the models and the column box before the connections are
 * made, so filling the box triggers no filtering.
 */
#include "pages/troublecodes/dtcdatabaseview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/troublecodes/dtcdatabasefilterproxymodel.h"
#include "pages/troublecodes/dtcdatabasetableviewmodel.h"
#include "pages/troublecodes/troublecodecolumns.h"
#include "platform/platformhooks.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/widgets/citemdelegate.h"
#include "ui/widgets/ctableview.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/pageframes.h"
#include "ui/widgets/panel.h"

namespace torvane {

namespace {

constexpr int kFilterDelayMs = 300;
constexpr int kStripMargin = 12;
constexpr int kRowHeight = 28;
// The filter column box: one item per column in the table's order, then All.
constexpr int kAllColumnsItem = TroubleCodeColumnCount;

} // namespace

// The widgets and models are children of the page and are deleted by Qt. The view model is a
// member, so it is destroyed before those children, and its destructor waits for running reads
// while the models still exist.
DtcDatabaseView::DtcDatabaseView(IApplicationController* context, PageHeaderView* header, QWidget* parent)
    // The table does not depend on the ECU.
    : PageView(context, header, parent, EcuChoice::Hidden)
    , m_dark(appliedDarkTheme())
    , m_filterTimer(new QTimer(this))
    , m_filterEdit(new QLineEdit(this))
    , m_columnBox(new QComboBox(this))
    , m_table(new CTableView(this))
    , m_tableModel(new DtcDatabaseTableViewModel(this))
    , m_proxyModel(new DtcDatabaseFilterProxyModel(this))
    , m_viewModel(std::make_unique<DtcDatabaseViewModel>(context->troubleCodeRepository()))
{
}

DtcDatabaseView::~DtcDatabaseView() = default;

void DtcDatabaseView::createLayout()
{
    // Keeps the sort order when a later load inserts rows, without another call to sort.
    m_proxyModel->setDynamicSortFilter(true);
    m_proxyModel->setSourceModel(m_tableModel);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(kFilterDelayMs);

    auto* patternLabel = new QLabel(torvane::tr(TXT_Filter_Pattern) + QLatin1Char(':'), this);
    patternLabel->setBuddy(m_filterEdit);
    // The order has to follow the table's columns, because the index of an item is passed on as
    // the column number.
    for (int text : {TXT_Code, TXT_System, TXT_Manufacturer, TXT_Description, TXT_All})
        m_columnBox->addItem(torvane::tr(text));
    // Agrees with the proxy's initial filter column, 0, which the timer's handler uses until the
    // box changes.
    m_columnBox->setCurrentIndex(0);
    auto* columnLabel = new QLabel(torvane::tr(TXT_Filter_Column) + QLatin1Char(':'), this);
    columnLabel->setBuddy(m_columnBox);

    QFrame* strip = createPanel(this, m_dark);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(kStripMargin, kStripMargin, kStripMargin, kStripMargin);
    stripLayout->setSpacing(kStripMargin);
    stripLayout->addWidget(patternLabel);
    stripLayout->addWidget(m_filterEdit);
    stripLayout->addWidget(columnLabel);
    stripLayout->addWidget(m_columnBox);

    auto* filterFrame = new QFrame(this);
    filterFrame->setProperty("class", QStringLiteral("TableFrame"));
    auto* filterLayout = new QVBoxLayout(filterFrame);
    filterLayout->setContentsMargins(0, 0, 0, 0);
    filterLayout->setSpacing(0);
    filterLayout->addWidget(createTableLabel(torvane::tr(TXT_Diagnostic_Trouble_Code_Filtering), filterFrame));
    filterLayout->addWidget(new FrameSeparator(filterFrame));
    filterLayout->addWidget(strip);

    m_table->setItemDelegate(new CItemDelegate(m_table));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWordWrap(true);
    m_table->setCornerButtonEnabled(false);
    m_table->setShowGrid(false);
    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(true);
    // Set before sorting is enabled, because setSortingEnabled sorts by the column and order that
    // the indicator has at that moment.
    header->setSortIndicator(CodeColumn, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->setModel(m_proxyModel);
    // A mode for a single section needs that section to exist, so this follows setModel. The last
    // column, the description, takes the remaining width.
    for (int column : {CodeColumn, SystemColumn, ManufacturerColumn})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    auto* tableFrame = new QFrame(this);
    tableFrame->setProperty("class", QStringLiteral("TableFrame"));
    auto* tableLayout = new QVBoxLayout(tableFrame);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(0);
    tableLayout->addWidget(createTableLabel(torvane::tr(TXT_Diagnostic_Trouble_Code_Database), tableFrame));
    tableLayout->addWidget(m_table);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The filter strip keeps its natural height and the table gets the rest of the page.
    layout->addWidget(filterFrame, 0);
    layout->addWidget(tableFrame, 1);
}

void DtcDatabaseView::createConnections()
{
    connect(m_viewModel.get(), &DtcDatabaseViewModel::updated, this, &DtcDatabaseView::updateItems);
    // The column comes from the proxy and not from the box, whose last item is no column number;
    // the proxy already holds the translated value.
    connect(m_filterTimer, &QTimer::timeout, this,
            [this] { m_proxyModel->setFilter(m_filterEdit->text(), m_proxyModel->filterColumn()); });
    // Starting a running timer restarts it: with changes at 0, 200 and 400 ms the filter runs
    // once, at 700 ms.
    connect(m_filterEdit, &QLineEdit::textChanged, m_filterTimer, qOverload<>(&QTimer::start));
    // The text already applied, on the new column.
    connect(m_columnBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 2 filters column 2, the manufacturer, and the last item becomes kAllColumns. Text
        // still waiting for the timer is left out here and is applied at the timeout, on the new
        // column.
        m_proxyModel->setFilter(m_proxyModel->filterText(),
                                index == kAllColumnsItem ? DtcDatabaseFilterProxyModel::kAllColumns : index);
    });
}

void DtcDatabaseView::load()
{
    m_viewModel->load();
}

void DtcDatabaseView::updateItems(const DtcDatabaseViewModel::Items& items)
{
    // The filter lives in the proxy, so it stays in force over the rows that replace the old ones.
    m_tableModel->setItems(items);
}

} // namespace torvane
