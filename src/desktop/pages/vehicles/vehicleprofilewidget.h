#pragma once

// The form in which the user describes a vehicle: name, licence plate, VIN,
// model year, curb weight, picture and the fuel settings that the OBD library
// uses for its computed values. The vehicle dialogs fill it and read it back;
// empty or unreadable fields read as defaults. GUI thread only.

#include <QString>
#include <QWidget>

#include <functional>

#include "obd/framework/unitsystem.h"

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPixmap;

namespace torvane {

class ElidingLabel;

class VehicleProfileWidget : public QWidget {
    Q_OBJECT

public:
    // Asks the user for a picture file: the parent, the caption and the name
    // filter; returns the chosen path, empty when the user cancels.
    using ImageChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& filter)>;

    explicit VehicleProfileWidget(QWidget* parent = nullptr);
    ~VehicleProfileWidget() override;

    QString name() const;
    void setName(const QString& name);
    QString licensePlate() const;
    void setLicensePlate(const QString& plate);
    QString vin() const;
    void setVin(const QString& vin);
    // Show the plate or the VIN read-only in place of its edit.
    void lockLicensePlate();
    void lockVin();

    QString modelYear() const;
    void setModelYear(const QString& year);

    // Kilograms; 1500 when the field is empty, unreadable, 0 or negative.
    unsigned curbWeight() const;
    // Shows the weight in the unit of the current unit system.
    void setCurbWeight(unsigned kg);
    void setCurbWeightText(const QString& text);
    // Any nonzero unit system shows the weight in pounds.
    void setImperialUnits(obd::UnitSystem unitSystem);

    // 0 detect automatically, 1 gasoline, 2 diesel; other values are ignored.
    int fuelType() const;
    void setFuelType(int type);

    // The decimal fields are shown, validated and read in the default locale.
    float fuelCorrectionFactor() const;
    void setFuelCorrectionFactor(float factor);
    unsigned volumetricEfficiency() const;
    void setVolumetricEfficiency(unsigned percent);
    float engineDisplacement() const;
    void setEngineDisplacement(float litres);
    void setFuelCorrectionFactorText(const QString& text);
    void setVolumetricEfficiencyText(const QString& text);
    void setEngineDisplacementText(const QString& text);

    // The path of the vehicle picture; empty when there is none.
    QString avatar() const;
    // Shows the picture at the path, or the default picture when no file is there.
    void setAvatar(const QString& path);

    // Replaces the platform's file dialog (tests); an empty function restores it.
    void setImageChooser(ImageChooser chooser);

    // A picture scaled to at most 150 pixels high, then at most 250 wide.
    static QPixmap scaledPicture(const QPixmap& picture);

signals:
    void validityChanged(bool valid);

public slots:
    void onMandatoryFieldChanged();
    void onSelectImage();

private:
    void buildForm();
    void lockRow(int row, QLineEdit* edit, QLabel* label);
    // Saves the scaled picture into the program's data folder; the new path,
    // or an empty text when it could not be saved.
    QString copyPicture(const QString& source) const;

    QLineEdit* m_nameEdit = nullptr;
    ElidingLabel* m_plateLabel = nullptr;
    QLineEdit* m_plateEdit = nullptr;
    QLineEdit* m_yearEdit = nullptr;
    QLineEdit* m_weightEdit = nullptr;
    ElidingLabel* m_vinLabel = nullptr;
    QLineEdit* m_vinEdit = nullptr;
    QLabel* m_pictureLabel = nullptr;
    // Says which fields Save waits for (they carry a mark in their caption).
    QLabel* m_requiredNote = nullptr;
    QLineEdit* m_correctionEdit = nullptr;
    QLineEdit* m_efficiencyEdit = nullptr;
    QLineEdit* m_displacementEdit = nullptr;
    QComboBox* m_fuelBox = nullptr;
    QString m_picturePath;
    QFormLayout* m_detailsLayout = nullptr;
    int m_unitSystem = obd::UNIT_SYSTEM_METRIC;
    ImageChooser m_imageChooser;
};

} // namespace torvane
