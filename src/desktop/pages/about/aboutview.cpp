/*
 * Builds the About dialog and fills in the version afterwards. The constructor stacks the notices
 * and the credits in one panel above a row with the close button, and leaves the version label
 * without text. A zero timer then runs setUp, which connects the view model and asks it for the
 * version, so the text reaches setVersionText by signal. The notices and credits are fixed
 * English, while the title, the credits heading and the button use looked-up texts.
 */
#include "pages/about/aboutview.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "pages/about/aboutviewmodel.h"
#include "platform/platformhooks.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/style/fonts.h"
#include "ui/widgets/button.h"
#include "ui/widgets/panel.h"

namespace torvane {

namespace {

constexpr int kMargin = 12;
constexpr int kSpacing = 12;
constexpr int kBlockSpacing = 24;
constexpr int kMinimumTextWidth = 460;

// A line of fixed text: plain, wrapped, as tall as it needs.
QLabel* plainLine(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Left to detect the format itself, the label could render text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A wrapping label can be squeezed into a very narrow column; this keeps the lines readable.
    label->setMinimumWidth(kMinimumTextWidth);
    return label;
}

// An address as one unbreakable word: a wrapped line breaks before it or
// after it, never at one of its slashes or dots, so it can be read and typed
// as it stands. A word joiner between each two characters forbids the break.
QString unbroken(const QString& address)
{
    QString joined;
    for (const QChar character : address) {
        // Nothing goes before the first character, so "a.b" becomes five characters: a, joiner,
        // dot, joiner, b. An empty address stays empty. The loop steps by UTF-16 unit, which fits
        // the ASCII addresses used below.
        if (!joined.isEmpty())
            joined += QChar(0x2060);
        joined += character;
    }
    return joined;
}

// The works of others in the build, with their licences. Kept in English.
QStringList credits()
{
    // qVersion gives the Qt library in use at run time, which can differ from the one built
    // against. Both values go into one arg call, so a percent sign in the first can't be taken for
    // the marker of the second.
    return {
        QStringLiteral("Qt %1: Copyright (C) The Qt Company Ltd. and other contributors. Used under the GNU Lesser "
                       "General Public License version 3 (LGPL-3.0). %2")
            .arg(QString::fromLatin1(qVersion()), unbroken(QStringLiteral("https://www.qt.io/licensing/"))),
        QStringLiteral("Roboto and Roboto Condensed fonts: Copyright 2015 Google Inc. Used under the Apache License, "
                       "Version 2.0 (Apache-2.0). %1")
            .arg(unbroken(QStringLiteral("https://github.com/google/roboto"))),
        QStringLiteral("Trouble-code descriptions: from the dtc-database collection, Copyright (c) 2024 Wal33D "
                       "(Waleed Judah). Used under the MIT License (data/dtc in the project's sources)."),
        QStringLiteral("Images and icons: drawn for OBD Torvane by the project's own artwork program "
                       "(tools/artwork in the project's sources)."),
    };
}

} // namespace

AboutView::AboutView(IApplicationController*, QWidget* parent)
    : Dialog(parent, true)
    , m_versionLabel(new QLabel(this))
    , m_closeButton(createButton(torvane::tr(TXT_Close), this))
{
    const QString applicationName = QCoreApplication::applicationName();
    setWindowTitle(torvane::tr(TXT_About) + QLatin1Char(' ') + applicationName);
    setHeader(QPixmap(QStringLiteral(":/image/logo-white.png")), applicationName);

    // Has no QObject parent, as the unique_ptr owns it.
    m_viewModel = std::make_unique<AboutViewModel>(kAppVersion, nullptr);

    QFrame* panel = createPanel(this, appliedDarkTheme());

    // Has no widget of its own yet: the version label, made as the dialog's child, passes to the
    // panel when this layout is added to panelLayout.
    auto* notices = new QVBoxLayout;
    notices->setAlignment(Qt::AlignTop);
    notices->setSizeConstraint(QLayout::SetMinimumSize);
    notices->setSpacing(kSpacing);
    m_versionLabel->setFont(largeBoldFont());
    m_versionLabel->setTextFormat(Qt::PlainText);
    notices->addWidget(m_versionLabel);
    notices->addWidget(plainLine(
        // As the LICENSE file says: the program is free under the MIT licence.
        QStringLiteral("Copyright (c) 2026 OBD Torvane developers. Released under the MIT License."), panel));
    notices->addWidget(plainLine(QStringLiteral("This program comes with no warranty of any kind. Use it at your own "
                                                "risk, and never while driving."),
                                 panel));

    auto* creditsBox = new QGroupBox(torvane::tr(TXT_3rd_Party_Licenses_and_Credits), panel);
    auto* creditsLayout = new QVBoxLayout(creditsBox);
    creditsLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    creditsLayout->setSpacing(kSpacing);
    creditsLayout->setSizeConstraint(QLayout::SetMinimumSize);
    for (const QString& line : credits())
        creditsLayout->addWidget(plainLine(line, creditsBox));

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    // Twice the spacing between lines (24 against 12), so the notices and the credits read as
    // separate blocks.
    panelLayout->setSpacing(kBlockSpacing);
    // Makes the layout's minimum size the panel's own, so the panel can't be shrunk below what its
    // contents ask for.
    panelLayout->setSizeConstraint(QLayout::SetMinimumSize);
    panelLayout->addLayout(notices);
    panelLayout->addWidget(creditsBox, 0, Qt::AlignTop);

    auto* buttonFrame = new QFrame(this);
    // A dynamic property that a style sheet can select on.
    buttonFrame->setProperty("class", QStringLiteral("ButtonBox"));
    auto* buttonBox = new QDialogButtonBox(Qt::Horizontal, buttonFrame);
    // The role only places the button here; the closing is connected to its clicked signal in
    // setUp.
    buttonBox->addButton(m_closeButton, QDialogButtonBox::RejectRole);
    auto* buttonLayout = new QVBoxLayout(buttonFrame);
    buttonLayout->addWidget(buttonBox);

    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives spare height to the panel, and the button row stays at the bottom.
    layout->addWidget(panel, 1);
    layout->addWidget(buttonFrame, 0, Qt::AlignBottom);
    setContentWidget(content);

    // Runs once control is back in the event loop, and not at all if the dialog is destroyed
    // before that.
    QTimer::singleShot(0, this, &AboutView::setUp);
}

// Defined here because the unique_ptr needs the complete AboutViewModel to delete it, and the
// header only declares that class.
AboutView::~AboutView() = default;

void AboutView::setVersionText(const QString& version)
{
    m_versionLabel->setText(torvane::tr(TXT_Version) + QLatin1Char(' ') + version);
}

void AboutView::setUp()
{
    // Must come before refresh, which emits stateChanged during the call; connected later, the
    // label would stay empty.
    connect(m_viewModel.get(), &AboutViewModel::stateChanged, this, &AboutView::setVersionText);
    connect(m_closeButton, &QPushButton::clicked, this, &Dialog::dismiss);
    m_viewModel->refresh();
}

} // namespace torvane
