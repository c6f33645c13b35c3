/*
 * Builds a form of line edits that hold the vehicle's data themselves: setters write text into
 * them, and getters parse that text back, with defaults for numbers that do not read. The picture
 * path and the unit system are kept apart, as members, and the weight is converted on its way in
 * and out so that callers deal in kilograms. Locking a row swaps its edit for a read-only label,
 * while the hidden edit stays the source of the value. A chosen picture is scaled, copied into the
 * data folder and shown from there. Changes of name or plate are announced through
 * validityChanged.
 */
#include "pages/vehicles/vehicleprofilewidget.h"

#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QValidator>

#include <limits>

#include "common/tracelogger.h"
#include "obd/framework/measurementunit.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "ui/util/picturefile.h"
#include "ui/widgets/elidinglabel.h"

namespace torvane {

namespace {

// The stream that copyPicture reports the saved path to.
vantrel::NullDebugStream debugStream;

// The defaults are what a getter returns for an unreadable field; buildForm also writes them into
// the empty form through the getters and setters.
constexpr unsigned kDefaultCurbWeight = 1500;
constexpr float kDefaultFuelCorrection = 1.0f;
constexpr unsigned kDefaultVolumetricEfficiency = 85;
constexpr float kDefaultDisplacement = 2.0f;
constexpr int kMaxPictureHeight = 150;
constexpr int kMaxPictureWidth = 250;
// The two factors are rounded inverses of each other. A weight shown in pounds survives the round
// trip only together with the truncation in setCurbWeight and the added 0.5 in curbWeight.
constexpr float kPoundsPerKilogram = 2.2046225f;
constexpr float kKilogramsPerPound = 0.45359236f;

const QString kDefaultPicture = QStringLiteral(":/image/avatar.png");

// The default locale without group separators: a typed "2,000" or "2.000"
// would otherwise pass the validators and then not read back as a number,
// and a shown number must read back as itself.
QLocale inputLocale()
{
    // Rejecting separators governs parsing and validation, omitting them governs output. The
    // validators, getters and setters of the decimal fields must agree on both, so they take their
    // locale from here.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}

// A float product truncated into an unsigned, held inside its range.
unsigned truncated(float value)
{
    // Written as a negated comparison so that NaN, for which every comparison is false, also gives
    // 0.
    if (!(value > 0.0f))
        return 0;
    // The largest unsigned has no exact float and rounds up to 4294967296, so >= catches each
    // value that would not fit. Converting such a value with the cast below would be undefined
    // behaviour.
    if (value >= static_cast<float>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(value);
}

QString weightCaption(bool pounds)
{
    return torvane::tr(TXT_Curb_weight) + QStringLiteral(" [") + trUnit(pounds ? UNIT_LBS : UNIT_KG) +
           QStringLiteral("]:");
}

QString caption(int textId)
{
    // Outside the class a plain tr finds the function that takes a text id. Inside the widget's
    // methods QObject's own tr would be found first, hence the torvane:: prefix there.
    return tr(textId) + QLatin1Char(':');
}

// A field the profile cannot be saved without: its caption carries the mark
// that the form's note explains.
QString requiredCaption(int textId)
{
    return tr(textId) + QStringLiteral(" *:");
}

// The read-only label of a locked row. A stored plate or VIN may be long
// (up to the field's limit): it takes the room the form has, cut with an
// ellipsis and whole in its tool tip, and never widens the form.
ElidingLabel* readOnlyValue(QWidget* parent)
{
    auto* label = new ElidingLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored makes the layout disregard the label's width hint, which is what keeps a long text
    // from widening the form; the vertical policy stays as it was.
    label->setSizePolicy(QSizePolicy::Ignored, label->sizePolicy().verticalPolicy());
    // Hidden until lockRow puts it into the form. Without a place in a layout it would otherwise
    // show in the widget's top left corner.
    label->hide();
    return label;
}

QString defaultImageChooser(QWidget* parent, const QString& caption, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

} // namespace

VehicleProfileWidget::VehicleProfileWidget(QWidget* parent)
    : QWidget(parent)
    , m_imageChooser(defaultImageChooser)
{
    buildForm();
}

VehicleProfileWidget::~VehicleProfileWidget() = default;

// The order of steps matters: the edits exist before defaults are written into them, and the
// weight waits until its row exists because setCurbWeight also updates the caption found through
// m_detailsLayout. The order of the rows in the details group is relied on by lockLicensePlate and
// lockVin.
void VehicleProfileWidget::buildForm()
{
    const QLocale locale = inputLocale();

    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_plateLabel = readOnlyValue(this);
    m_plateEdit = new QLineEdit(this);
    m_plateEdit->setMaxLength(kMaxNameLength);
    m_yearEdit = new QLineEdit(this);
    auto* yearValidator = new QIntValidator(m_yearEdit);
    // The validators get the separator-free locale explicitly; otherwise they would follow the
    // widget's default one and could accept a grouped number that the getters cannot read.
    yearValidator->setLocale(locale);
    m_yearEdit->setValidator(yearValidator);
    m_weightEdit = new QLineEdit(this);
    auto* weightValidator = new QIntValidator(m_weightEdit);
    weightValidator->setLocale(locale);
    m_weightEdit->setValidator(weightValidator);
    m_vinLabel = readOnlyValue(this);
    m_vinEdit = new QLineEdit(this);
    m_vinEdit->setMaxLength(kMaxNameLength);
    m_pictureLabel = new QLabel(this);
    m_pictureLabel->setMargin(20);

    m_correctionEdit = new QLineEdit(this);
    // One decimal at most, in step with the one decimal that setFuelCorrectionFactor writes.
    // Standard notation keeps exponents such as 1e0 out of the field.
    auto* correctionValidator = new QDoubleValidator(0.1, 9.9, 1, m_correctionEdit);
    correctionValidator->setNotation(QDoubleValidator::StandardNotation);
    correctionValidator->setLocale(locale);
    m_correctionEdit->setValidator(correctionValidator);
    m_efficiencyEdit = new QLineEdit(this);
    auto* efficiencyValidator = new QIntValidator(1, 100, m_efficiencyEdit);
    efficiencyValidator->setLocale(locale);
    m_efficiencyEdit->setValidator(efficiencyValidator);
    m_displacementEdit = new QLineEdit(this);
    auto* displacementValidator = new QDoubleValidator(0.2, 19.9, 1, m_displacementEdit);
    displacementValidator->setNotation(QDoubleValidator::StandardNotation);
    displacementValidator->setLocale(locale);
    m_displacementEdit->setValidator(displacementValidator);
    m_fuelBox = new QComboBox(this);
    // The item data, not the position, is the fuel type that fuelType returns and setFuelType
    // looks up, so entries can be reordered without changing stored values.
    m_fuelBox->addItem(torvane::tr(TXT_Detect_automatically), 0);
    m_fuelBox->addItem(torvane::tr(TXT_Gasoline), 1);
    m_fuelBox->addItem(torvane::tr(TXT_Diesel), 2);

    // Object names for style sheets and tests.
    m_nameEdit->setObjectName(QStringLiteral("nameEdit"));
    // VehicleSettingsView::fieldText finds correctionEdit and displacementEdit by these names, so
    // renaming them here must be matched there.
    m_plateLabel->setObjectName(QStringLiteral("plateLabel"));
    m_plateEdit->setObjectName(QStringLiteral("plateEdit"));
    m_yearEdit->setObjectName(QStringLiteral("yearEdit"));
    m_weightEdit->setObjectName(QStringLiteral("weightEdit"));
    m_vinLabel->setObjectName(QStringLiteral("vinLabel"));
    m_vinEdit->setObjectName(QStringLiteral("vinEdit"));
    m_pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    m_correctionEdit->setObjectName(QStringLiteral("correctionEdit"));
    m_efficiencyEdit->setObjectName(QStringLiteral("efficiencyEdit"));
    m_displacementEdit->setObjectName(QStringLiteral("displacementEdit"));
    m_fuelBox->setObjectName(QStringLiteral("fuelBox"));

    QFont hintFont = m_plateLabel->font();
    // The cast drops the fraction: an 11 point font gives 9.9 and so a 9 point hint.
    hintFont.setPointSize(static_cast<int>(hintFont.pointSizeF() * 0.9));
    const auto hint = [this, &hintFont](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        // Never shorter than its wrapped text: a window opened smaller than
        // its hint (on a small screen) would cut the lines otherwise.
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        label->setFont(hintFont);
        return label;
    };

    // Each field is still empty, so the getter returns its default and the setter displays it:
    // 1.0, 85 and 2.0, with the locale's decimal point.
    setFuelCorrectionFactor(fuelCorrectionFactor());
    setVolumetricEfficiency(volumetricEfficiency());
    setEngineDisplacement(engineDisplacement());

    auto* details = new QGroupBox(torvane::tr(TXT_Vehicle_Details), this);
    m_detailsLayout = new QFormLayout(details);
    m_detailsLayout->setContentsMargins(10, 10, 10, 10);
    m_detailsLayout->setSpacing(5);
    // Rows count from 0: name 0, plate 1, VIN 2. Inserting a row above the VIN means adjusting the
    // numbers passed to lockRow.
    m_detailsLayout->addRow(requiredCaption(TXT_Vehicle_name), m_nameEdit);
    m_detailsLayout->addRow(requiredCaption(TXT_License_plate), m_plateEdit);
    m_detailsLayout->addRow(caption(TXT_Identification_number), m_vinEdit);
    m_detailsLayout->addRow(caption(TXT_Model_year), m_yearEdit);
    m_detailsLayout->addRow(caption(TXT_Curb_weight), m_weightEdit);
    m_detailsLayout->addRow(QString(), hint(torvane::tr(TXT_Curb_weight_help)));
    // Only now does the weight have a caption label, so the unit can be written into it along with
    // the default of 1500.
    setCurbWeight(curbWeight());

    auto* fuel = new QGroupBox(torvane::tr(TXT_Fuel_Settings), this);
    auto* fuelLayout = new QFormLayout(fuel);
    fuelLayout->setContentsMargins(10, 10, 10, 10);
    fuelLayout->setSpacing(5);
    fuelLayout->addRow(caption(TXT_Fuel_type), m_fuelBox);
    fuelLayout->addRow(caption(TXT_Fuel_correction_factor), m_correctionEdit);
    fuelLayout->addRow(QString(), hint(torvane::tr(TXT_Fuel_correction_factor_help)));
    fuelLayout->addRow(torvane::tr(TXT_Volumetric_efficiency) + QStringLiteral(" [%]:"), m_efficiencyEdit);
    fuelLayout->addRow(
        QString(), hint(torvane::tr(TXT_Volumetric_efficiency_help) + QLatin1Char(' ') + torvane::tr(TXT_Map_help)));
    fuelLayout->addRow(torvane::tr(TXT_Engine_displacement) + QStringLiteral(" [l]:"), m_displacementEdit);
    fuelLayout->addRow(QString(),
                       hint(torvane::tr(TXT_Engine_displacement_help) + QLatin1Char(' ') + torvane::tr(TXT_Map_help)));

    auto* pictureButton = new QPushButton(torvane::tr(TXT_Select_vehicle_image), this);
    pictureButton->setObjectName(QStringLiteral("pictureButton"));
    // The two column layouts have no parent yet; addLayout hands them to the outer layout below.
    auto* left = new QVBoxLayout;
    left->addWidget(m_pictureLabel, 2, Qt::AlignHCenter | Qt::AlignBottom);
    left->addWidget(pictureButton, 1, Qt::AlignHCenter | Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->addWidget(details);
    m_requiredNote = hint(torvane::tr(TXT_Edit_required_fields));
    m_requiredNote->setObjectName(QStringLiteral("requiredNote"));
    right->addWidget(m_requiredNote);
    right->addWidget(fuel);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    m_pictureLabel->setPixmap(QPixmap(kDefaultPicture));

    // Connected last, and nothing is emitted for the initial empty form. A listener has to start
    // out in the invalid state itself, as VehicleSettingsView does by disabling Save.
    connect(m_nameEdit, &QLineEdit::textChanged, this, &VehicleProfileWidget::onMandatoryFieldChanged);
    connect(m_plateEdit, &QLineEdit::textChanged, this, &VehicleProfileWidget::onMandatoryFieldChanged);
    connect(pictureButton, &QPushButton::clicked, this, &VehicleProfileWidget::onSelectImage);
}

QString VehicleProfileWidget::name() const
{
    return m_nameEdit->text();
}

void VehicleProfileWidget::setName(const QString& name)
{
    m_nameEdit->setText(name);
}

QString VehicleProfileWidget::licensePlate() const
{
    return m_plateEdit->text();
}

// Fills the label and the edit alike, so the call works before or after lockLicensePlate, and
// licensePlate still finds the text in the edit once that is hidden.
void VehicleProfileWidget::setLicensePlate(const QString& plate)
{
    m_plateLabel->setFullText(plate);
    m_plateEdit->setText(plate);
}

QString VehicleProfileWidget::vin() const
{
    return m_vinEdit->text();
}

// Keeps label and edit in step for the same reason as setLicensePlate.
void VehicleProfileWidget::setVin(const QString& vin)
{
    m_vinLabel->setFullText(vin);
    m_vinEdit->setText(vin);
}

// Replaces the edit in the given row's field cell by the label. The edit is only hidden, not
// deleted, because the getters go on reading it.
void VehicleProfileWidget::lockRow(int row, QLineEdit* edit, QLabel* label)
{
    // Already locked: a second call changes nothing.
    if (edit->isHidden() && label->isVisibleTo(this))
        return;
    // QFormLayout refuses a widget for an occupied cell, so the edit's item has to leave first.
    // removeItem passes ownership of the item to the caller; deleting it frees the layout's
    // wrapper, not the edit.
    if (QLayoutItem* item = m_detailsLayout->itemAt(row, QFormLayout::FieldRole)) {
        m_detailsLayout->removeItem(item);
        delete item;
    }
    edit->hide();
    m_detailsLayout->setWidget(row, QFormLayout::FieldRole, label);
    label->show();
}

void VehicleProfileWidget::lockLicensePlate()
{
    // The caption can be looked up through the plate label only after this call has placed the
    // label in the row.
    lockRow(1, m_plateEdit, m_plateLabel);
    // A plate shown read-only is there already: only the name is left to ask.
    if (auto* plateCaption = qobject_cast<QLabel*>(m_detailsLayout->labelForField(m_plateLabel)))
        plateCaption->setText(caption(TXT_License_plate));
}

void VehicleProfileWidget::lockVin()
{
    lockRow(2, m_vinEdit, m_vinLabel);
}

QString VehicleProfileWidget::modelYear() const
{
    return m_yearEdit->text();
}

void VehicleProfileWidget::setModelYear(const QString& year)
{
    m_yearEdit->setText(year);
}

// Reads the shown whole number and converts pounds back to kilograms. The added 0.5 turns the
// truncation into rounding: 3306 lb are 1499.58 kg, plus 0.5 gives 1500.08, so 1500 is returned.
unsigned VehicleProfileWidget::curbWeight() const
{
    bool ok = false;
    const int shown = m_weightEdit->text().toInt(&ok, 10);
    if (!ok || shown <= 0)
        return kDefaultCurbWeight;
    if (m_unitSystem != obd::UNIT_SYSTEM_METRIC)
        return truncated(static_cast<float>(shown) * kKilogramsPerPound + 0.5f);
    return static_cast<unsigned>(shown);
}

// Truncates to whole pounds: 1500 kg are 3306.93 lb, shown as 3306. That loses less than one
// pound, or 0.454 kg, which the rounding in curbWeight makes up for.
void VehicleProfileWidget::setCurbWeight(unsigned kg)
{
    const bool pounds = m_unitSystem != obd::UNIT_SYSTEM_METRIC;
    const unsigned shown = pounds ? truncated(static_cast<float>(kg) * kPoundsPerKilogram) : kg;
    m_weightEdit->setText(QString::number(shown));
    // The caption follows the unit on each call, so the number and its unit change together.
    if (auto* label = qobject_cast<QLabel*>(m_detailsLayout->labelForField(m_weightEdit)))
        label->setText(weightCaption(pounds));
}

void VehicleProfileWidget::setCurbWeightText(const QString& text)
{
    m_weightEdit->setText(text);
}

void VehicleProfileWidget::setImperialUnits(obd::UnitSystem unitSystem)
{
    // Read before the unit changes, since curbWeight interprets the field in the current unit.
    // From metric to pounds, 1500 becomes 3306; an empty field comes out as the default weight in
    // the new unit.
    const unsigned kg = curbWeight();
    m_unitSystem = unitSystem;
    setCurbWeight(kg);
}

int VehicleProfileWidget::fuelType() const
{
    bool ok = false;
    const int type = m_fuelBox->currentData().toInt(&ok);
    return ok ? type : 0;
}

void VehicleProfileWidget::setFuelType(int type)
{
    // findData gives -1 for a type without an entry; the selection then stays as it is.
    const int index = m_fuelBox->findData(type);
    if (index >= 0)
        m_fuelBox->setCurrentIndex(index);
}

float VehicleProfileWidget::fuelCorrectionFactor() const
{
    bool ok = false;
    // Parsed with the locale the text was written in: where the comma is the decimal sign, "1,5"
    // reads as 1.5.
    const float factor = inputLocale().toFloat(m_correctionEdit->text(), &ok);
    return ok ? factor : kDefaultFuelCorrection;
}

void VehicleProfileWidget::setFuelCorrectionFactor(float factor)
{
    // Rounds to one decimal, so the field can hold less than the caller passed: 1.234 is shown as
    // 1.2. A caller that needs the exact value has to keep it.
    m_correctionEdit->setText(inputLocale().toString(factor, 'f', 1));
}

unsigned VehicleProfileWidget::volumetricEfficiency() const
{
    bool ok = false;
    const unsigned percent = m_efficiencyEdit->text().toUInt(&ok, 10);
    return ok ? percent : kDefaultVolumetricEfficiency;
}

void VehicleProfileWidget::setVolumetricEfficiency(unsigned percent)
{
    m_efficiencyEdit->setText(QString::number(percent));
}

float VehicleProfileWidget::engineDisplacement() const
{
    bool ok = false;
    const float litres = inputLocale().toFloat(m_displacementEdit->text(), &ok);
    return ok ? litres : kDefaultDisplacement;
}

void VehicleProfileWidget::setEngineDisplacement(float litres)
{
    m_displacementEdit->setText(inputLocale().toString(litres, 'f', 1));
}

// The three text setters put a text in as it is, including an empty one, which the numeric setters
// cannot produce. A validator does not check text set by code.
void VehicleProfileWidget::setFuelCorrectionFactorText(const QString& text)
{
    m_correctionEdit->setText(text);
}

void VehicleProfileWidget::setVolumetricEfficiencyText(const QString& text)
{
    m_efficiencyEdit->setText(text);
}

void VehicleProfileWidget::setEngineDisplacementText(const QString& text)
{
    m_displacementEdit->setText(text);
}

QString VehicleProfileWidget::avatar() const
{
    return m_picturePath;
}

void VehicleProfileWidget::setAvatar(const QString& path)
{
    // The path is kept even if no picture can be read from it, so avatar returns what was set and
    // not what is displayed.
    m_picturePath = path;
    // Read the safe way (never a FIFO or a device, never a file past the
    // cap); what cannot be read or is no picture shows the default one.
    QPixmap picture;
    const QImage read = readPictureFile(path);
    if (!read.isNull())
        picture = scaledPicture(QPixmap::fromImage(read));
    if (picture.isNull())
        picture = QPixmap(kDefaultPicture);
    m_pictureLabel->setPixmap(picture);
}

void VehicleProfileWidget::setImageChooser(ImageChooser chooser)
{
    // An empty std::function would throw when called, so it is replaced by the file dialog.
    m_imageChooser = chooser ? std::move(chooser) : ImageChooser(defaultImageChooser);
}

// Keeps the proportions and never enlarges. The width is checked on the result of the height step:
// 1000x300 becomes 500x150 and then 250x75. Narrowing lowers the height further, so the first
// limit still holds.
QPixmap VehicleProfileWidget::scaledPicture(const QPixmap& picture)
{
    QPixmap scaled = picture;
    if (scaled.height() > kMaxPictureHeight)
        scaled = scaled.scaledToHeight(kMaxPictureHeight, Qt::SmoothTransformation);
    if (scaled.width() > kMaxPictureWidth)
        scaled = scaled.scaledToWidth(kMaxPictureWidth, Qt::SmoothTransformation);
    return scaled;
}

void VehicleProfileWidget::onMandatoryFieldChanged()
{
    // Only emptiness counts; a single space passes. Changes made through setName and
    // setLicensePlate arrive here too, because textChanged also fires for text set by code.
    emit validityChanged(!m_nameEdit->text().isEmpty() && !m_plateEdit->text().isEmpty());
}

void VehicleProfileWidget::onSelectImage()
{
    const QString chosen = m_imageChooser(this, torvane::tr(TXT_Select_vehicle_image),
                                          torvane::tr(TXT_Image_files) + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp)"));
    // A cancelled dialog or a path that is no regular file leaves the present picture alone.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    const QString copy = copyPicture(chosen);
    // If no copy could be made the form points at the user's own file instead.
    setAvatar(copy.isEmpty() ? chosen : copy);
}

// Encodes the scaled picture in memory first, because the file's name depends on the encoded
// bytes, and then writes these bytes to disk. An empty result tells onSelectImage to use the
// source path.
QString VehicleProfileWidget::copyPicture(const QString& source) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        LOG_FATAL << "Failed to create path: " << folder.toStdString();
        return {};
    }

    // The copy is named after its own content, so pictures of different
    // vehicles that share a file name never overwrite each other, and the
    // same picture chosen again lands on the same file.
    const QFileInfo info(source);
    const QString suffix = info.suffix();
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // The file suffix selects the output format, in lower case for the writer, while the
        // target keeps the suffix as spelled. A format that cannot be written makes write fail and
        // leaves nothing to save.
        QImageWriter writer(&buffer, suffix.toLower().toLatin1());
        const QImage read = readPictureFile(source);
        const QPixmap picture = read.isNull() ? QPixmap() : scaledPicture(QPixmap::fromImage(read));
        if (picture.isNull() || !writer.write(picture.toImage()))
            encoded.clear();
    }
    QString target;
    bool saved = false;
    if (!encoded.isEmpty()) {
        // The first 32 hex digits stand for 16 of the hash's 32 bytes, which keeps the name short.
        const QString stem =
            QString::fromLatin1(QCryptographicHash::hash(encoded, QCryptographicHash::Sha256).toHex().left(32));
        target = folder + QLatin1Char('/') + stem + QLatin1Char('.') + suffix;
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves an existing copy under this name intact.
        QSaveFile file(target);
        saved = file.open(QIODevice::WriteOnly) && file.write(encoded) == encoded.size() && file.commit();
    }
    if (!saved) {
        LOG_FATAL << "Saving avatar image failed";
        return {};
    }
    debugStream << "saved to " << target.toStdString() << std::endl;
    return target;
}

} // namespace torvane
