// Shots of the UI kit: the page and dialog bases with their headers, the
// summary card, the item views with their messages and the small widgets.
#include "screenshot.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "fakeapplicationcontroller.h"
#include "fakeecumanager.h"
#include "pages/account/webloginbutton.h"
#include "pages/summary/summarywidget.h"
#include "platform/platformhooks.h"
#include "ui/widgets/button.h"
#include "ui/widgets/citemdelegate.h"
#include "ui/widgets/cplaintextedit.h"
#include "ui/widgets/ctableview.h"
#include "ui/widgets/ctreewidget.h"
#include "ui/widgets/ctreewidgetitem.h"
#include "ui/widgets/dialog.h"
#include "ui/widgets/frameseparator.h"
#include "ui/widgets/helpwidget.h"
#include "ui/widgets/hoverimage.h"
#include "ui/widgets/oxygensensorlegendwidget.h"
#include "ui/widgets/pageheaderview.h"
#include "ui/widgets/panel.h"
#include "ui/widgets/selectionwidget.h"
#include "ui/widgets/statuslabel.h"
#include "ui/widgets/textbutton.h"
#include "ui/widgets/torvanepage.h"

namespace torvane::test {

namespace {

// Lives as long as the program: the page headers of the shots listen to it.
FakeApplicationController& controller()
{
    // The lambda runs once, on the first call, which comes from makePage and so not before a page
    // is built. The object is never deleted, so no destructor runs at program exit while a header
    // might still refer to it.
    static FakeApplicationController* instance = [] {
        auto* fake = new FakeApplicationController;
        auto manager = std::make_shared<FakeEcuManager>();
        manager->setEcus({FakeEcuManager::makeEcu(0x7E8, "ECM", "Engine Control Module"),
                          FakeEcuManager::makeEcu(0x7E9, "TCM", "Transmission Control Module")},
                         0x7E9);
        // The fake has its ECU manager before any caller can see it, so a page header built on
        // controller() finds both ECUs from the start.
        fake->setEcuManager(manager);
        return fake;
    }();
    return *instance;
}

// Both dialog shots come from here with the same content, so apart from the window height the
// bottom line is the only difference to look for between them.
QWidget* makeDialog(bool bottomLine)
{
    auto* dialog = new Dialog(nullptr, bottomLine);
    dialog->setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), QStringLiteral("Connection information"));
    // The panel is told the theme in force at this moment, so the theme has to be applied before
    // the dialog is built.
    QFrame* panel = createPanel(dialog, appliedDarkTheme());
    auto* layout = new QVBoxLayout(panel);
    auto* text = new QLabel(QStringLiteral("Adapter: ELM327 v1.5\nProtocol: ISO 15765-4 (CAN 11/500)"), panel);
    layout->addWidget(text);
    // The stretch takes the spare height: the text stays at the top and the button row at the
    // bottom, whatever height the shot asks for. The stretch in the row below does the same
    // sideways and keeps the button at the right.
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(createButton(QStringLiteral("Close"), panel));
    layout->addLayout(buttons);
    dialog->setContentWidget(panel);
    return dialog;
}

// Builds a page with its header, ECU selection and a filled table as content. The table is filled
// first and measured afterwards, since the column widths depend on the rows.
QWidget* makePage()
{
    auto* page = new TorvanePage(&controller(), nullptr);
    page->setHeader(QPixmap(QStringLiteral(":/image/icon-diagnostics.png")), QStringLiteral("Diagnostics"));
    page->header()->showEcuSelection();
    page->header()->enableEcuSelection();
    auto* table = new CTableView(page);
    // setModel and setItemDelegate do not take ownership, so the model here and the delegate below
    // are children of the table and go with it. The model starts with three columns and no rows;
    // the loop appends them.
    auto* model = new QStandardItemModel(0, 3, table);
    model->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Type")});
    const QStringList rows[] = {
        {QStringLiteral("P0301"), QStringLiteral("Cylinder 1 Misfire Detected"), QStringLiteral("Confirmed")},
        {QStringLiteral("P0171"), QStringLiteral("System Too Lean (Bank 1)"), QStringLiteral("Pending")},
        {QStringLiteral("U0100"), QStringLiteral("Lost Communication With ECM/PCM \"A\""),
         QStringLiteral("Permanent")}};
    // Each row's texts stand in the order of the header labels: code, description, type. appendRow
    // takes over the new items.
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items.append(new QStandardItem(text));
        model->appendRow(items);
    }
    table->setItemDelegate(new CItemDelegate(table));
    table->setModel(model);
    table->horizontalHeader()->setStretchLastSection(true);
    // This measures the rows already in the model, so it has to follow setModel. The last column
    // is not held to its measured width: it stretches over what the other two leave free.
    table->resizeColumnsToContents();
    page->setContentWidget(table);
    return page;
}

// Three states of the same card in one picture: two rows of label and value, a message of two
// lines, and a busy card. The fourth place of the grid stays empty.
QWidget* makeSummaryCards()
{
    auto* window = new QWidget;
    auto* layout = new QGridLayout(window);
    auto* vehicle = new SummaryWidget(window);
    vehicle->setTitle(QStringLiteral("Vehicle"));
    vehicle->setIcon(QPixmap(QStringLiteral(":/image/summary.png")));
    vehicle->setFirstRow(QStringLiteral("VIN:"), QStringLiteral("WVWZZZ1JZXW000001"));
    vehicle->setSecondRow(QStringLiteral("Protocol:"), QStringLiteral("ISO 15765-4 (CAN 11/500)"));
    auto* codes = new SummaryWidget(window);
    codes->setTitle(QStringLiteral("Trouble codes"));
    codes->setIcon(QPixmap(QStringLiteral(":/image/mil_on.png")));
    // The second line holds tags that must appear as typed; a bold word in the picture would mean
    // the card reads its message as rich text.
    codes->setMessage({QStringLiteral("2 confirmed trouble codes"), QStringLiteral("<b>not bold</b> stays as typed")});
    auto* busy = new SummaryWidget(window);
    busy->setTitle(QStringLiteral("Readiness"));
    busy->setIcon(QPixmap(QStringLiteral(":/image/status_ok.png")));
    busy->setMessage({QStringLiteral("Reading…")});
    // The summary shots tell a busy card by a movie on its icon label. A QLabel holds either a
    // pixmap or a movie, so the icon is set before the card is made busy.
    busy->setBusy(true);
    layout->addWidget(vehicle, 0, 0);
    layout->addWidget(codes, 0, 1);
    layout->addWidget(busy, 1, 0);
    return window;
}

// The tree gets a header and a message but no rows, so the picture shows the message over an empty
// list.
QWidget* makeTree()
{
    auto* tree = new CTreeWidget(nullptr);
    tree->setHeaderLabels({QStringLiteral("Monitor"), QStringLiteral("Status")});
    tree->setMessage(QStringLiteral("No monitors reported by the vehicle"));
    return tree;
}

// The counterpart with rows: a monitor with one test under it, and no message.
QWidget* makeTreeWithRows()
{
    auto* tree = new CTreeWidget(nullptr);
    tree->setHeaderLabels(
        {QStringLiteral("Test"), QStringLiteral("Value"), QStringLiteral("Min"), QStringLiteral("Max")});
    CTreeWidgetItem* monitor = createHeaderItem({QStringLiteral("Catalyst Monitor Bank 1")}, tree);
    // The test is made without a parent because addChild ignores an item that already belongs to a
    // tree or another item. Once added, it is owned by the monitor.
    CTreeWidgetItem* test = createHeaderItem({QStringLiteral("$A9"), QStringLiteral("0.21 ratio"),
                                              QStringLiteral("0.00 ratio"), QStringLiteral("0.60 ratio")},
                                             nullptr);
    monitor->addChild(test);
    // The text changes after the item has joined the tree, so the picture must show $AA; $A9 would
    // mean that a later change does not reach the view.
    test->setText(0, QStringLiteral("$AA"));
    // Expanding comes before measuring: a collapsed child does not count towards a column's width,
    // and values such as "0.60 ratio" stand only in the child row.
    tree->expandAll();
    for (int column = 0; column < tree->columnCount(); ++column)
        tree->resizeColumnToContents(column);
    return tree;
}

// Stacks the small widgets from top to bottom in one window: status labels, a row of buttons and
// images, the selection, a text field and a table.
QWidget* makeKit()
{
    auto* window = new QWidget;
    auto* layout = new QVBoxLayout(window);

    auto* status = new QHBoxLayout;
    auto* connection = new StatusLabel(window);
    connection->setTitle(QStringLiteral("Connection:"));
    connection->setText(QStringLiteral("<i>Connected</i>"));
    // The colour and its visibility are separate settings. The vehicle label gets neither, so the
    // row shows a status with a colour beside one without.
    connection->setColor(QColor(46, 158, 68));
    connection->setColorVisible(true);
    auto* vehicle = new StatusLabel(window);
    vehicle->setTitle(QStringLiteral("Vehicle:"));
    vehicle->setText(QStringLiteral("My car"));
    status->addWidget(connection);
    status->addWidget(vehicle);
    status->addStretch(1);
    layout->addLayout(status);
    layout->addWidget(new FrameSeparator(window));

    auto* row = new QHBoxLayout;
    auto* link = new TextButton(window);
    link->setText(QStringLiteral("Forgot password?"));
    row->addWidget(link);
    row->addWidget(new HelpWidget(QStringLiteral("Help text"), window));
    row->addWidget(
        new HoverImage(QStringLiteral(":/image/remove.png"), QStringLiteral(":/image/remove_hover.png"), window));
    row->addWidget(createButton(QStringLiteral("Connect"), window));
    // No logo is set here, unlike in makeSignInColumn, so this shows the button with its text
    // alone.
    row->addWidget(new WebLoginButton(QStringLiteral("No logo"), window));
    row->addStretch(1);
    layout->addLayout(row);

    auto* selection = new SelectionWidget(window);
    // The last argument is an item's id, not its position: 0x14 names the second entry, Oxygen
    // Sensor 1. In the same way 201 names the short term fuel trim below.
    selection->setParameters({std::make_shared<SelectionItemViewModel>(0x0C, QStringLiteral("Engine RPM [rpm]")),
                              std::make_shared<SelectionItemViewModel>(0x14, QStringLiteral("Oxygen Sensor 1"))},
                             0x14);
    selection->setSensors({std::make_shared<SelectionItemViewModel>(200, QStringLiteral("Voltage [V]")),
                           std::make_shared<SelectionItemViewModel>(201, QStringLiteral("Short Term Fuel Trim [%]"))},
                          201);
    layout->addWidget(selection);

    auto* edit = new CPlainTextEdit(window);
    edit->setPlainText(QStringLiteral("ATZ\nELM327 v1.5"));
    // The field has text and a message at once, while the table further down has a message and no
    // rows, so both cases are in the picture.
    edit->setMessage(QStringLiteral("Not connected"));
    // Text fields and tables grow into free space. Fixed at 60 and 90, the two take 150 of the
    // shot's 380 pixels and leave 230, less margins and spacing, to the rest.
    edit->setFixedHeight(60);
    layout->addWidget(edit);

    auto* table = new CTableView(window);
    auto* model = new QStandardItemModel(0, 2, table);
    model->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
    table->setModel(model);
    table->setMessage(QStringLiteral("No trouble codes"));
    table->setFixedHeight(90);
    layout->addWidget(table);
    return window;
}

// The sign-in buttons as the login choice lays them out: a column as wide as
// the row of the two account buttons.
QWidget* makeSignInColumn()
{
    auto* window = new QWidget;
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* row = new QHBoxLayout;
    QPushButton* login = createButton(QStringLiteral("Log in"), window);
    // A style sheet can select on this property. It is set before the button is first shown,
    // because a change after the style has been applied would need the style applied again.
    login->setProperty("class", QStringLiteral("Login"));
    QPushButton* signup = createButton(QStringLiteral("Sign up"), window);
    signup->setProperty("class", QStringLiteral("Signup"));
    row->addWidget(login);
    row->addWidget(signup);
    column->addLayout(row);
    auto* google = new WebLoginButton(QStringLiteral("Continue with Google"), window);
    google->setProperty("class", QStringLiteral("WebLogin"));
    google->setLogo(QPixmap(QStringLiteral(":/image/btn_google.png")));
    auto* apple = new WebLoginButton(QStringLiteral("Continue with Apple"), window);
    apple->setProperty("class", QStringLiteral("WebLogin"));
    apple->setLogo(QPixmap(QStringLiteral(":/image/btn_apple.png")));
    column->addWidget(google);
    column->addWidget(apple);
    column->addStretch(1);
    return window;
}

// The initialiser runs before main, when no QApplication exists and no widget may be built. The
// entries therefore hold functions; makeDialog is wrapped because it takes an argument.
const int widgetShots = registerScreenshots({
    {QStringLiteral("widget-dialog"), QSize(460, 260), [] { return makeDialog(true); }},
    {QStringLiteral("widget-dialog-noline"), QSize(460, 200), [] { return makeDialog(false); }},
    {QStringLiteral("widget-page"), QSize(720, 300), makePage},
    {QStringLiteral("widget-summary"), QSize(720, 260), makeSummaryCards},
    {QStringLiteral("widget-tree-overlay"), QSize(420, 200), makeTree},
    {QStringLiteral("widget-tree-rows"), QSize(520, 160), makeTreeWithRows},
    {QStringLiteral("widget-kit"), QSize(760, 380), makeKit},
    {QStringLiteral("widget-signin"), QSize(), makeSignInColumn},
    {QStringLiteral("widget-oxygen-legend"), QSize(), [] { return new OxygenSensorLegendWidget(nullptr); }},
});

} // namespace

} // namespace torvane::test
