/*
 * Draws a page's header strip and ties its ECU box to the view model. The constructor only creates
 * the widgets; layout, colours and connections follow in the first turn of the event loop. Lists
 * and the current ECU arrive through the view model's signals, while a user's choice goes out
 * through it and comes back as an activation. That activation moves the box and then tells the
 * page's views.
 */
#include "ui/widgets/pageheaderview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "common/tracelogger.h"
#include "obd/ecus/iecumanager.h"
#include "services/iapplicationcontroller.h"
#include "ui/style/fonts.h"
#include "ui/util/qcombobox-ext.h"
#include "ui/widgets/pageheaderviewmodel.h"
#include "ui/widgets/viewheader.h"

namespace torvane {

namespace {

constexpr int kMargin = 15;
constexpr int kIconSpacing = 15;

vantrel::NullDebugStream s_debug;

} // namespace

PageHeaderView::PageHeaderView(IApplicationController* context, QWidget* parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_ecuBox(new QComboBox(this))
    , m_viewModel(std::make_unique<PageHeaderViewModel>(context ? context->ecuManager() : nullptr))
{
    m_icon->setObjectName(QStringLiteral("icon"));
    m_title->setObjectName(QStringLiteral("title"));
    m_ecuBox->setObjectName(QStringLiteral("ecuBox"));
    // Keeps Qt from reading markup into a title that happens to contain some.
    m_title->setTextFormat(Qt::PlainText);
    // Hidden and disabled until a view asks for it, also before the set-up.
    m_ecuBox->hide();
    m_ecuBox->setEnabled(false);
    // With this object as the context, the call is dropped if the header is destroyed first.
    QTimer::singleShot(0, this, &PageHeaderView::setUp);
}

// Defined here because the unique pointer needs the complete PageHeaderViewModel to delete it.
PageHeaderView::~PageHeaderView() = default;

void PageHeaderView::setHeader(const QPixmap& icon, const QString& title)
{
    m_icon->setPixmap(icon);
    m_title->setText(title.toUpper());
}

void PageHeaderView::showEcuSelection()
{
    m_ecuBox->setVisible(true);
}

void PageHeaderView::hideEcuSelection()
{
    m_ecuBox->setVisible(false);
}

void PageHeaderView::enableEcuSelection()
{
    m_ecuBox->setEnabled(true);
}

void PageHeaderView::disableEcuSelection()
{
    m_ecuBox->setEnabled(false);
}

void PageHeaderView::setUp()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, 1, kMargin, 1);
    layout->addWidget(m_icon);
    layout->addSpacing(kIconSpacing);
    // The title takes the spare width and so pushes the ECU box to the right edge.
    layout->addWidget(m_title, 1);
    m_ecuBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* boxLayout = new QVBoxLayout;
    boxLayout->addWidget(m_ecuBox);
    layout->addLayout(boxLayout);

    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(palette);
    m_title->setFont(titleFont());

    rebuildBackground(size());
    update();

    // These connections must exist before the load at the end, which emits its list at once.
    connect(m_viewModel.get(), &PageHeaderViewModel::updated, this, &PageHeaderView::onUpdated);
    connect(m_viewModel.get(), &PageHeaderViewModel::activated, this, &PageHeaderView::onActivated);
    // QComboBox::activated comes only from the user's choice, not from setCurrentIndex or clear.
    // Filling or moving the box in code therefore never sends a choice back to the manager.
    connect(m_ecuBox, &QComboBox::activated, this,
            [this](int index) { m_viewModel->selectEcu(m_ecuBox->itemData(index, Qt::UserRole).toUInt()); });
    // A header shown before this turn loaded its list with nobody listening.
    if (isVisible())
        m_viewModel->load();
}

void PageHeaderView::rebuildBackground(const QSize& size)
{
    // A size counts as empty as soon as its width or its height is zero or less.
    if (size.isEmpty()) {
        // The old picture stays for when the header is visible again.
        s_debug << "Skip background creation, size invisible";
        return;
    }
    m_background = std::make_unique<QPixmap>(ViewHeader::paintBackground(size, true));
}

void PageHeaderView::paintEvent(QPaintEvent* event)
{
    if (m_background && !m_background->isNull()) {
        QPainter painter(this);
        // Drawing into the whole rectangle stretches a picture kept from another size, so no strip
        // stays bare.
        painter.drawPixmap(rect(), *m_background);
    }
    QWidget::paintEvent(event);
}

void PageHeaderView::resizeEvent(QResizeEvent* event)
{
    rebuildBackground(event->size());
    QWidget::resizeEvent(event);
}

void PageHeaderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Before setUp has run nobody receives this list; setUp then loads again.
    m_viewModel->load();
}

void PageHeaderView::onUpdated(const PageHeaderItems& items, std::optional<obd::EcuId> current)
{
    // Rebuilds the whole box, since entries may have come, gone or changed their order.
    m_ecuBox->clear();
    for (const auto& item : items) {
        m_ecuBox->addItem(QIcon(), item->text, QVariant::fromValue(item->id));
        // The entry just added is the last one, hence count() - 1. An empty current selects
        // nothing here.
        if (current && item->id == *current)
            selectNearestEnabledItem(m_ecuBox, m_ecuBox->count() - 1);
    }
    m_ecuBox->updateGeometry();
}

void PageHeaderView::onActivated(obd::EcuId id)
{
    // The id is wrapped just as it was when the entry was added, so that the exact match finds it.
    // An id not in the list gives -1 and leaves the box where it is.
    const int index = m_ecuBox->findData(QVariant::fromValue(id), Qt::UserRole, Qt::MatchExactly);
    if (index >= 0)
        m_ecuBox->setCurrentIndex(index);
    // Sent after the box has moved, so that listeners find it on the new ECU, and sent even when
    // the id has no entry.
    emit ecuChanged();
}

} // namespace torvane
