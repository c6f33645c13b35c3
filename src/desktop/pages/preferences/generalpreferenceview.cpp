/*
 * Builds the language list and the radio groups for units and theme, and keeps them in step with
 * the view model. A user's choice travels as its stored value, which is the item data in the list
 * and the button id in the groups. Showing the page runs the other way, looking up the control
 * that belongs to each pending value.
 */
#include "pages/preferences/generalpreferenceview.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "pages/preferences/preferencesviewmodel.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"

namespace torvane {

namespace {

// The languages the program speaks, in the order offered, with their stored values.
struct LanguageEntry {
    // A text id for tr, not the text itself.
    int text;
    int value;
};

// The position in the list is not the stored value: Dutch is at index 0 and stores 2, English at
// index 1 and stores 0. Entries can be moved freely, but changing a value gives settings already
// stored another meaning.
constexpr LanguageEntry kLanguages[] = {
    {TXT_Dutch, 2},    {TXT_English, 0}, {TXT_Finnish, 1},     {TXT_French, 5},   {TXT_German, 3},
    {TXT_Italian, 16}, {TXT_Polish, 19}, {TXT_Portuguese, 14}, {TXT_Spanish, 10}, {TXT_Swedish, 11},
};

QLabel* wrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// A group box of exclusive radio buttons; each button's id is its value.
QGroupBox* radioGroup(const QString& title, std::initializer_list<std::pair<int, int>> buttons, QButtonGroup* group,
                      QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    group->setExclusive(true);
    // Values must not be negative: QButtonGroup takes -1 as a request to assign an id of its own,
    // and showPendingValues could not find the button by its value.
    for (const auto& [text, value] : buttons) {
        auto* button = new QRadioButton(torvane::tr(text), box);
        group->addButton(button, value);
        layout->addWidget(button);
    }
    return box;
}

} // namespace

GeneralPreferenceView::GeneralPreferenceView(std::shared_ptr<PreferencesViewModel> viewModel, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_languages(new QComboBox(this))
    , m_unitSystems(new QButtonGroup(this))
    , m_themes(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignTop);

    auto* languageBox = new QGroupBox(torvane::tr(TXT_Language), this);
    auto* languageLayout = new QVBoxLayout(languageBox);
    languageLayout->addWidget(wrappedLabel(torvane::tr(TXT_Language_restart), languageBox));
    // The first item added to an empty combo box becomes current and sends currentIndexChanged.
    // Were the signal connected by now, Dutch (2) would become the pending language without a
    // click.
    for (const LanguageEntry& entry : kLanguages)
        m_languages->addItem(QIcon(), torvane::tr(entry.text), entry.value);
    languageLayout->addWidget(m_languages);
    languageLayout->addWidget(wrappedLabel(torvane::tr(TXT_Langauge_errors), languageBox));
    layout->addWidget(languageBox);

    layout->addWidget(radioGroup(torvane::tr(TXT_System_of_measurement), {{TXT_Metric_long, 0}, {TXT_Imperial_long, 1}},
                                 m_unitSystems, this));
    layout->addWidget(radioGroup(torvane::tr(TXT_Theme),
                                 {{TXT_System_default, 0}, {TXT_Theme_light, 1}, {TXT_Theme_dark, 2}}, m_themes, this));

    // Connected once, after the list is filled: a page shown again (a window
    // restored from minimised) must not send each choice twice.
    connect(m_languages, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 means no item; its empty data would read as 0, the value of English.
        if (index >= 0)
            m_viewModel->setLanguage(m_languages->itemData(index).toInt());
    });
    connect(m_unitSystems, &QButtonGroup::idClicked, this, [this](int id) { m_viewModel->setUnitSystem(id); });
    connect(m_themes, &QButtonGroup::idClicked, this, [this](int id) { m_viewModel->setTheme(id); });
}

GeneralPreferenceView::~GeneralPreferenceView() = default;

void GeneralPreferenceView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    showPendingValues();
}

void GeneralPreferenceView::showPendingValues()
{
    // Maps the value back to its position: 16 gives index 5, Italian. A value that is not listed
    // gives -1 and leaves the selection as it is. Moving the selection does send
    // currentIndexChanged, which hands the view model the language it already holds.
    const int index = m_languages->findData(m_viewModel->language());
    if (index >= 0)
        m_languages->setCurrentIndex(index);
    // Checking in code sends no click.
    if (QAbstractButton* button = m_unitSystems->button(m_viewModel->unitSystem()))
        button->setChecked(true);
    // button returns null for an id that no button has, and then the group stays as it is.
    if (QAbstractButton* button = m_themes->button(m_viewModel->theme()))
        button->setChecked(true);
}

} // namespace torvane
