/*
 * Builds a modal dialog with one checkable row per parameter and keeps the user's ticks as a list
 * of ids. The constructor lays out the widgets and defers init, which connects the signals and
 * asks the view model to load. The answer fills both the tree and m_selectedIds in updateView, and
 * from then on handleItemChange keeps the list in step with the check boxes. Only OK hands that
 * list to the view model's save.
 */
#include "pages/livedata/sensorselectionview.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>

#include "pages/livedata/sensorselectionviewmodel.h"
#include "services/iapplicationcontroller.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/records/itemviewmodelfactory.h"
#include "ui/util/standardbuttons.h"
#include "ui/widgets/pageframes.h"

namespace torvane {

SensorSelectionView::SensorSelectionView(IApplicationController* context, QWidget* parent)
    : Dialog(parent, true)
    , m_tree(new QTreeWidget(this))
    , m_buttonBox(new QDialogButtonBox(this))
    , m_viewModel(std::make_unique<SensorSelectionViewModel>(context->parameterRepository(), context->ecuManager(),
                                                             context->vehicleManager(), nullptr))
{
    setHeader(QPixmap(QStringLiteral(":/image/monitoring.png")), torvane::tr(TXT_Select_sensors_to_monitor));

    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({torvane::tr(TXT_Active), torvane::tr(TXT_Description)});
    m_tree->setRootIsDecorated(false);
    m_tree->setAlternatingRowColors(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView* header = m_tree->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Interactive);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    m_tree->setFrameShape(QFrame::NoFrame);

    // Without a current profile the choice lasts for this run only: say so.
    QLabel* sessionNote = nullptr;
    if (m_viewModel->keepsChoicesForSessionOnly()) {
        sessionNote = new QLabel(torvane::tr(TXT_Edit_choices_kept_for_session), this);
        sessionNote->setObjectName(QStringLiteral("sessionNote"));
        sessionNote->setWordWrap(true);
        sessionNote->setContentsMargins(8, 6, 8, 6);
    }
    QFrame* tableFrame = createTitledFrame(this, torvane::tr(TXT_Sensors), {m_tree, sessionNote});

    m_buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    nameStandardButtons(*m_buttonBox);
    auto* content = new QWidget(this);
    setPageLayout(content, tableFrame, createButtonFrame(this, m_buttonBox));
    setContentWidget(content);

    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Runs init from the event loop, once the constructor has returned.
    QTimer::singleShot(0, this, &SensorSelectionView::init);
}

// Defined here because the header only forward-declares SensorSelectionViewModel, and the
// unique_ptr needs the complete type to delete it.
SensorSelectionView::~SensorSelectionView() = default;

// Scales the tree's own hint and cuts off the fraction: a hint of 200 x 100 gives 440 x 220.
QSize SensorSelectionView::sizeHint() const
{
    const QSize list = m_tree->sizeHint();
    return QSize(static_cast<int>(list.width() * 2.2), static_cast<int>(list.height() * 2.2));
}

void SensorSelectionView::init()
{
    // Must be connected before load() below, which emits loaded synchronously; connected later,
    // the rows would never arrive.
    connect(m_viewModel.get(), &SensorSelectionViewModel::loaded, this, &SensorSelectionView::updateView);
    connect(m_tree, &QTreeWidget::itemChanged, this, &SensorSelectionView::handleItemChange);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, [this] {
        // Save before closing: SensorView reloads its table when the dialog finishes and has to
        // find the new choice.
        m_viewModel->save(m_selectedIds);
        close();
    });
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &SensorSelectionView::dismiss);
    m_viewModel->load();
}

// Stored ids 5, 9, 5 become 5, 9, so that unticking 5 leaves just 9. A stored id without a row
// among the parameters stays in m_selectedIds and is saved again on OK.
void SensorSelectionView::updateView(QList<std::shared_ptr<ParameterItemViewModel>> parameters, QList<int> selectedIds)
{
    // One entry per id: a repeated stored id could not be unticked otherwise.
    m_selectedIds.clear();
    for (const int id : selectedIds) {
        if (!m_selectedIds.contains(id))
            m_selectedIds.append(id);
    }
    m_tree->clear();
    for (const auto& parameter : parameters) {
        auto* item = new QTreeWidgetItem(QStringList{parameter->identifier, parameter->name});
        // The id travels with the row; handleItemChange reads it back from the same column and
        // role.
        item->setData(0, Qt::UserRole, static_cast<int>(parameter->id));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Set while the item is not yet in the tree, so itemChanged is not emitted. After
        // addTopLevelItem, handleItemChange would append each ticked id a second time.
        item->setCheckState(0, m_selectedIds.contains(parameter->id) ? Qt::Checked : Qt::Unchecked);
        m_tree->addTopLevelItem(item);
    }
}

void SensorSelectionView::handleItemChange(QTreeWidgetItem* item, int column)
{
    if (column != 0 || !item)
        return;
    const int id = item->data(0, Qt::UserRole).toInt();
    // New ticks go to the end, as save does the sorting. Removing one entry is enough because
    // updateView left each id in the list once.
    if (item->checkState(0) == Qt::Checked)
        m_selectedIds.append(id);
    else
        m_selectedIds.removeOne(id);
}

} // namespace torvane
