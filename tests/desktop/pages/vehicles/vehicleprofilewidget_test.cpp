// The vehicle profile form: defaults, the weight in kilograms and pounds, the
// mandatory fields, locked rows, decimal fields in the user's locale, and the
// picture copied into the program's data folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "common/tracelogger.h"
#include "pages/vehicles/vehicleprofilewidget.h"
#include "services/constants.h"
#include "services/text/textids.h"
#include "services/text/textlookup.h"
#include "unreadablepictures.h"

namespace torvane {
namespace {

// Keeps the text of every FATAL record.
class FatalLines : public vantrel::ITraceLogger {
public:
    // Installs the object as the trace logger while it lives. The destructor clears the logger and
    // does not bring back an earlier one, so these objects must not be nested.
    FatalLines() { vantrel::setTraceLogger(this); }
    ~FatalLines() override { vantrel::clearTraceLogger(); }
    void log(const char*, int, int level, const std::string& text) override
    {
        // The lock guards the list against records logged from another thread while the test reads
        // it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (level == vantrel::LOG_LEVEL_FATAL)
            m_lines.push_back(text);
    }
    // Returns a copy made under the lock, so the caller can go through it while further records
    // arrive.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    // Mutable because the const lines() has to lock it too.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old state is captured in the initialisers, before the body overwrites the variable. Only
    // the pointer to the name is kept, so the name must outlive the object, as a string literal
    // does.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // A variable that was not set is removed again instead of being left empty, since programs
        // can tell the two apart. Objects for the same variable must end in the reverse order of
        // their creation, which nested scopes ensure.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Gives each test its own data folder, so that copied pictures land in a temporary place and can
// be counted, and offers helpers that reach the form's widgets by object name.
class VehicleProfileWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare captions with their literal English text, so the language is fixed
        // before any form is made.
        loadLanguage(0);
        ASSERT_TRUE(m_data.isValid());
        // On Linux, QStandardPaths takes the writable data location from this variable. It is set
        // only once the temporary folder is known to exist.
        m_dataHome = std::make_unique<ScopedEnv>("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }
    // The default locale belongs to the whole process; the German one set by a test would
    // otherwise change the decimal separator in the tests after it.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    template <typename T>
    static T* child(const VehicleProfileWidget& form, const char* name)
    {
        auto* widget = form.findChild<T*>(QString::fromLatin1(name));
        // A missing widget is reported by name here, because the null pointer alone would not tell
        // the reader which one was asked for.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QLineEdit* edit(const VehicleProfileWidget& form, const char* name) { return child<QLineEdit>(form, name); }
    static QString weightCaption(const VehicleProfileWidget& form)
    {
        // The caption belongs to the layout's row and not to the field, so it is fetched through
        // the form layout; it is empty when there is no such label.
        auto* layout = qobject_cast<QFormLayout*>(edit(form, "weightEdit")->parentWidget()->layout());
        auto* label = layout ? qobject_cast<QLabel*>(layout->labelForField(edit(form, "weightEdit"))) : nullptr;
        return label ? label->text() : QString();
    }
    static void type(QLineEdit* field, const QString& text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }
    // A picture of one colour, written into the folder.
    static QString writePicture(const QString& folder, const QString& name, QSize size, QColor colour)
    {
        // Creates missing folders first, as saving an image does not. The picture's format follows
        // from the suffix of the name.
        QDir().mkpath(folder);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
    static void chooseReturning(VehicleProfileWidget& form, const QString& path)
    {
        // Takes the place of the file dialog, which would wait for a user. The path is captured by
        // copy, so the chooser stays usable after the caller's string is gone; an empty path
        // stands for a cancelled dialog.
        form.setImageChooser([path](QWidget*, const QString&, const QString&) { return path; });
    }
    // Worked out anew on each call, so it follows the environment variable and the application
    // name as they are at that moment.
    QString dataFolder() const { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); }

    QTemporaryDir m_data;
    QTemporaryDir m_pictures;
    // Declared after the folders and therefore destroyed before them: the variable is restored
    // before the folder it names is removed.
    std::unique_ptr<ScopedEnv> m_dataHome;
};

TEST_F(VehicleProfileWidgetTest, NewFormShowsTheDefaults)
{
    VehicleProfileWidget form;
    EXPECT_EQ(form.curbWeight(), 1500u);
    EXPECT_FLOAT_EQ(form.fuelCorrectionFactor(), 1.0f);
    EXPECT_EQ(form.volumetricEfficiency(), 85u);
    EXPECT_FLOAT_EQ(form.engineDisplacement(), 2.0f);
    EXPECT_EQ(form.fuelType(), 0);
    EXPECT_EQ(edit(form, "weightEdit")->text(), "1500");
    EXPECT_EQ(edit(form, "correctionEdit")->text(), "1.0");
    EXPECT_EQ(edit(form, "efficiencyEdit")->text(), "85");
    EXPECT_EQ(edit(form, "displacementEdit")->text(), "2.0");
    EXPECT_EQ(weightCaption(form), "Curb weight [kg]:");
    EXPECT_TRUE(form.avatar().isEmpty());
    EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), QPixmap(":/image/avatar.png").size());
}

TEST_F(VehicleProfileWidgetTest, WeightInPoundsConvertsTheShownNumberOnly)
{
    VehicleProfileWidget form;
    form.setImperialUnits(obd::UNIT_SYSTEM_IMPERIAL);
    // 1500 kg are about 3306.9 lb, shown as whole pounds. curbWeight() stays in kilograms whatever
    // the field shows, and switching back gives 1500 again, so the round trip loses nothing.
    EXPECT_EQ(edit(form, "weightEdit")->text(), "3306");
    EXPECT_EQ(weightCaption(form), "Curb weight [lbs]:");
    EXPECT_EQ(form.curbWeight(), 1500u);
    form.setImperialUnits(obd::UNIT_SYSTEM_METRIC);
    EXPECT_EQ(edit(form, "weightEdit")->text(), "1500");
    EXPECT_EQ(weightCaption(form), "Curb weight [kg]:");

    form.setImperialUnits(obd::UNIT_SYSTEM_IMPERIAL);
    type(edit(form, "weightEdit"), "1000");
    // 1000 lb are about 453.6 kg, which is rounded to the nearest kilogram and not cut off.
    EXPECT_EQ(form.curbWeight(), 454u);
    // The largest number the edit can hold still converts.
    form.setImperialUnits(obd::UNIT_SYSTEM_METRIC);
    // 2147483647 kg would be about 4.7 billion pounds, more than an unsigned 32-bit number holds,
    // so the shown value stops at 4294967295 instead of wrapping round to a small one.
    form.setCurbWeightText(QStringLiteral("2147483647"));
    form.setImperialUnits(obd::UNIT_SYSTEM_IMPERIAL);
    EXPECT_EQ(edit(form, "weightEdit")->text(), "4294967295");
}

TEST_F(VehicleProfileWidgetTest, UnusableWeightsReadAsTheDefaultInBothModes)
{
    for (const auto units : {obd::UNIT_SYSTEM_METRIC, obd::UNIT_SYSTEM_IMPERIAL}) {
        VehicleProfileWidget form;
        form.setImperialUnits(units);
        // Zero, a negative number, nothing, a word and a number too large for 32 bits. In both
        // modes the default is 1500 kilograms; it is not taken as 1500 pounds and converted.
        for (const char* text : {"0", "-5", "", "heavy", "99999999999"}) {
            SCOPED_TRACE(testing::Message() << units << " '" << text << "'");
            form.setCurbWeightText(QString::fromLatin1(text));
            EXPECT_EQ(form.curbWeight(), 1500u);
        }
    }
}

TEST_F(VehicleProfileWidgetTest, ValidityFollowsNameAndPlate)
{
    VehicleProfileWidget form;
    QSignalSpy spy(&form, &VehicleProfileWidget::validityChanged);
    EXPECT_EQ(spy.count(), 0);
    // Yields an empty QVariant while nothing has been emitted, as reading the last entry of an
    // empty spy is not allowed.
    const auto last = [&spy] { return spy.isEmpty() ? QVariant() : spy.last().at(0); };

    QTest::keyClicks(edit(form, "nameEdit"), "Golf");
    // One signal for each of the four letters, although the form is invalid each time: the signal
    // reports the state after every edit and not only when it changes.
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(last(), false);
    QTest::keyClicks(edit(form, "plateEdit"), "B-XY 12");
    EXPECT_EQ(last(), true);
    edit(form, "nameEdit")->clear();
    EXPECT_EQ(last(), false);

    spy.clear();
    // The plate typed above is still there, so the name alone makes the form valid again. Values
    // set by code report validity just as typed ones do.
    form.setName(QStringLiteral("Polo"));
    EXPECT_EQ(last(), true);
    form.setLicensePlate(QString());
    EXPECT_EQ(last(), false);
}

TEST_F(VehicleProfileWidgetTest, TheFieldsSaveWaitsForAreMarkedAndExplained)
{
    VehicleProfileWidget form;
    auto* layout = qobject_cast<QFormLayout*>(edit(form, "nameEdit")->parentWidget()->layout());
    ASSERT_NE(layout, nullptr);
    // Looks the caption up from the field, so it also works for a label that has taken the place
    // of an edit in its row.
    const auto captionOf = [layout](QWidget* field) {
        auto* label = qobject_cast<QLabel*>(layout->labelForField(field));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(captionOf(edit(form, "nameEdit")), "Vehicle name *:");
    EXPECT_EQ(captionOf(edit(form, "plateEdit")), "License plate *:");
    EXPECT_EQ(captionOf(edit(form, "yearEdit")), "Model year:");
    auto* note = form.findChild<QLabel*>(QStringLiteral("requiredNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), tr(TXT_Edit_required_fields));
    EXPECT_FALSE(note->isHidden());

    form.lockLicensePlate();
    // After locking, the row's field is the read-only label, so the caption is asked for through
    // that and no longer through the edit.
    EXPECT_EQ(captionOf(form.findChild<QLabel*>(QStringLiteral("plateLabel"))), "License plate:")
        << "a plate shown read-only asks nothing of the user";
}

TEST_F(VehicleProfileWidgetTest, NameFieldsRefuseTextBeyondTheLimit)
{
    VehicleProfileWidget form;
    const QString full(kMaxNameLength, QLatin1Char('n'));
    for (const char* name : {"nameEdit", "plateEdit", "vinEdit"}) {
        SCOPED_TRACE(name);
        QLineEdit* field = edit(form, name);
        // Text set in one go is cut to the limit, while further typing is ignored; the two ways in
        // are checked separately.
        field->setText(full + QStringLiteral("pasted"));
        EXPECT_EQ(field->text(), full);
        QTest::keyClicks(field, "typed");
        EXPECT_EQ(field->text(), full);
    }
    EXPECT_EQ(form.name(), full);
}

TEST_F(VehicleProfileWidgetTest, FuelTypeTakesOnlyKnownEntries)
{
    VehicleProfileWidget form;
    form.setFuelType(2);
    EXPECT_EQ(form.fuelType(), 2);
    // Neither an index past the list nor a negative one is taken over: the earlier choice, 2,
    // stays instead of falling back to the first entry.
    form.setFuelType(5);
    EXPECT_EQ(form.fuelType(), 2);
    form.setFuelType(-1);
    EXPECT_EQ(form.fuelType(), 2);
    form.setFuelType(1);
    EXPECT_EQ(form.fuelType(), 1);
}

TEST_F(VehicleProfileWidgetTest, LockedRowsShowPlainTextInTheirRow)
{
    VehicleProfileWidget form;
    // isVisible() is true only when the parents are shown as well, so the form has to be on screen
    // for the checks below.
    form.show();
    // Tags in the text would disappear if the label detected rich text; they have to come through
    // literally, both in the label and in vin().
    const QString carText = QStringLiteral("<b>WVW</b>ZZZ1JZ");
    form.setVin(carText);
    form.setLicensePlate(QStringLiteral("B-XY 12"));
    form.lockVin();
    form.lockLicensePlate();
    QCoreApplication::processEvents();

    auto* layout = qobject_cast<QFormLayout*>(edit(form, "vinEdit")->parentWidget()->layout());
    ASSERT_NE(layout, nullptr);
    // The rows count from zero: the plate is in row 1 and the VIN in row 2, and the label must sit
    // exactly where the edit was.
    for (const auto& [labelName, editName, row] :
         {std::tuple{"vinLabel", "vinEdit", 2}, std::tuple{"plateLabel", "plateEdit", 1}}) {
        SCOPED_TRACE(labelName);
        auto* label = child<QLabel>(form, labelName);
        EXPECT_TRUE(label->isVisible());
        EXPECT_FALSE(edit(form, editName)->isVisible());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        int at = -1;
        QFormLayout::ItemRole role{};
        layout->getWidgetPosition(label, &at, &role);
        EXPECT_EQ(at, row);
        EXPECT_EQ(role, QFormLayout::FieldRole);
    }
    EXPECT_EQ(child<QLabel>(form, "vinLabel")->text(), carText);
    EXPECT_EQ(form.vin(), carText);
    EXPECT_EQ(form.licensePlate(), "B-XY 12");
    // Locking twice keeps the row as it is.
    form.lockVin();
    // A second lock must neither add a row nor take the label out of its place.
    EXPECT_EQ(layout->rowCount(), 6);
    EXPECT_EQ(layout->itemAt(2, QFormLayout::FieldRole)->widget(), child<QLabel>(form, "vinLabel"));
}

TEST_F(VehicleProfileWidgetTest, DecimalFieldsUseTheUsersLocale)
{
    // Set before the form is made, because the defaults are already written in the user's format:
    // 1.0 appears as "1,0".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    VehicleProfileWidget form;
    EXPECT_EQ(edit(form, "correctionEdit")->text(), "1,0");
    type(edit(form, "correctionEdit"), "1,5");
    EXPECT_EQ(edit(form, "correctionEdit")->text(), "1,5");
    EXPECT_FLOAT_EQ(form.fuelCorrectionFactor(), 1.5f);
    type(edit(form, "displacementEdit"), "1,9");
    EXPECT_FLOAT_EQ(form.engineDisplacement(), 1.9f);

    form.setFuelCorrectionFactor(1.5f);
    EXPECT_EQ(edit(form, "correctionEdit")->text(), "1,5");
    form.setEngineDisplacement(3.2f);
    EXPECT_EQ(edit(form, "displacementEdit")->text(), "3,2");
    // What is shown reads back as itself, also beyond a thousand.
    form.setEngineDisplacement(1234.5f);
    // Written without a group separator. "1.234,5" would contain a character that the fields
    // refuse, so the shown text could not be typed again.
    EXPECT_EQ(edit(form, "displacementEdit")->text(), "1234,5");
    EXPECT_FLOAT_EQ(form.engineDisplacement(), 1234.5f);

    // Outside the range or with a group separator the validators refuse it.
    type(edit(form, "correctionEdit"), "12");
    EXPECT_NE(edit(form, "correctionEdit")->text(), "12");
    // Only the point is refused and the digits around it are accepted, so "2.000" leaves 2000 in
    // the field, as the weight below confirms.
    type(edit(form, "weightEdit"), "2.000");
    EXPECT_NE(edit(form, "weightEdit")->text(), "2.000");
    EXPECT_EQ(form.curbWeight(), 2000u);

    // Unvalidated text that does not convert reads as the default.
    form.setFuelCorrectionFactorText(QStringLiteral("abc"));
    form.setVolumetricEfficiencyText(QStringLiteral("x"));
    form.setEngineDisplacementText(QString());
    EXPECT_FLOAT_EQ(form.fuelCorrectionFactor(), 1.0f);
    EXPECT_EQ(form.volumetricEfficiency(), 85u);
    EXPECT_FLOAT_EQ(form.engineDisplacement(), 2.0f);
}

TEST_F(VehicleProfileWidgetTest, ChosenPicturesAreScaledAndCopied)
{
    // Pictures are fitted into 250 by 150 with their proportions kept. 1000x500 is limited by the
    // width and 300x600 by the height, both shrinking to a quarter; 100x80 already fits and is not
    // enlarged.
    const struct {
        QSize source;
        QSize shown;
    } cases[] = {
        {{1000, 500}, {250, 125}},
        {{300, 600}, {75, 150}},
        {{100, 80}, {100, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height());
        const QString path = writePicture(m_pictures.path(), QStringLiteral("car.png"), c.source, Qt::red);
        VehicleProfileWidget form;
        QString caption;
        QString filter;
        // Captures by reference, which is fine because the chooser runs during the click below,
        // while these variables still exist.
        form.setImageChooser([&](QWidget* parent, const QString& title, const QString& names) {
            EXPECT_EQ(parent, &form);
            caption = title;
            filter = names;
            return path;
        });
        form.findChild<QPushButton*>(QStringLiteral("pictureButton"))->click();
        EXPECT_EQ(caption, "Select vehicle image");
        EXPECT_EQ(filter, "Image files (*.png *.jpg *.jpeg *.bmp)");
        EXPECT_TRUE(form.avatar().startsWith(dataFolder() + "/")) << form.avatar().toStdString();
        EXPECT_TRUE(form.avatar().endsWith(".png"));
        // The stored copy has the reduced size too, not just the picture on the form.
        EXPECT_EQ(QImage(form.avatar()).size(), c.shown);
        EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), c.shown);
    }
}

TEST_F(VehicleProfileWidgetTest, PicturesWithTheSameFileNameKeepTheirOwnCopies)
{
    // Two different pictures share one file name in separate folders, so a copy named after the
    // file alone would overwrite the other.
    const QString first = writePicture(m_pictures.path() + "/a", QStringLiteral("car.jpg"), {400, 300}, Qt::red);
    const QString second = writePicture(m_pictures.path() + "/b", QStringLiteral("car.jpg"), {400, 300}, Qt::blue);
    VehicleProfileWidget one;
    chooseReturning(one, first);
    one.onSelectImage();
    VehicleProfileWidget two;
    chooseReturning(two, second);
    two.onSelectImage();

    ASSERT_NE(one.avatar(), two.avatar());
    const QImage a(one.avatar());
    const QImage b(two.avatar());
    ASSERT_FALSE(a.isNull());
    ASSERT_FALSE(b.isNull());
    // JPEG does not keep colours exactly, so a strong red or blue is enough and the full 255 is
    // not demanded.
    EXPECT_GT(qRed(a.pixel(10, 10)), 200);
    EXPECT_GT(qBlue(b.pixel(10, 10)), 200);

    // The same picture chosen again reuses its copy.
    VehicleProfileWidget three;
    chooseReturning(three, first);
    three.onSelectImage();
    EXPECT_EQ(three.avatar(), one.avatar());
    // Three choices but two files: the repeated picture added none.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files).size(), 2);
}

TEST_F(VehicleProfileWidgetTest, CancelledOrMissingChoiceChangesNothing)
{
    VehicleProfileWidget form;
    form.setAvatar(QStringLiteral("/nowhere/old.png"));
    // A cancelled dialog, a file that does not exist and a folder. In each case the earlier path
    // stays, even though no file exists there.
    for (const QString& choice : {QString(), m_pictures.path() + "/gone.png", m_pictures.path()}) {
        chooseReturning(form, choice);
        form.onSelectImage();
        EXPECT_EQ(form.avatar(), "/nowhere/old.png");
    }
    // Not even the folder is made when there is nothing to copy.
    EXPECT_FALSE(QDir(dataFolder()).exists());
}

TEST_F(VehicleProfileWidgetTest, APictureThatCannotBeCopiedIsShownFromWhereItWasPicked)
{
    const QString chosen = writePicture(m_pictures.path(), QStringLiteral("car.png"), {1000, 500}, Qt::green);
    {
        // The data folder cannot be made: its parent is a file.
        FatalLines fatal;
        QFile blocker(m_data.path() + "/blocker");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Hides the fixture's setting until the end of this block and then gives it back. A folder
        // cannot be created below a regular file, whatever rights the user has.
        ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
        VehicleProfileWidget form;
        chooseReturning(form, chosen);
        form.onSelectImage();
        EXPECT_EQ(form.avatar(), chosen);
        EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), QSize(250, 125));
        ASSERT_EQ(fatal.lines().size(), 1u);
        // The expected path is worked out while the changed variable is still in force, so it
        // names the folder the form tried to make.
        EXPECT_EQ(fatal.lines()[0], "Failed to create path: " + dataFolder().toStdString());
    }
    {
        // The data folder exists but takes no files (also not for root).
        FatalLines fatal;
        // Both names are part of the data folder's path and belong to the whole process, so they
        // are kept here and put back after the form has used them.
        const QString organization = QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName();
        // With "/" as the base, no organization and "proc" as the application, the data folder
        // becomes /proc, which exists but accepts no new files.
        ScopedEnv dataHome("XDG_DATA_HOME", "/");
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("proc"));
        VehicleProfileWidget form;
        chooseReturning(form, chosen);
        form.onSelectImage();
        QCoreApplication::setOrganizationName(organization);
        QCoreApplication::setApplicationName(application);
        EXPECT_EQ(form.avatar(), chosen);
        EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), QSize(250, 125));
        ASSERT_EQ(fatal.lines().size(), 1u);
        EXPECT_EQ(fatal.lines()[0], "Saving avatar image failed");
    }
}

TEST_F(VehicleProfileWidgetTest, APictureWhoseFileIsGoneShowsTheDefault)
{
    const QString path = writePicture(m_pictures.path(), QStringLiteral("car.png"), {600, 150}, Qt::red);
    VehicleProfileWidget form;
    form.setAvatar(path);
    // 600x150 is limited by its width: 250 wide leaves a height of 62.5, which is rounded to 63.
    EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), QSize(250, 63));
    ASSERT_TRUE(QFile::remove(path));
    // The same path is set again on purpose: the file has to be read anew, and the picture shown
    // before must not remain.
    form.setAvatar(path);
    EXPECT_EQ(form.avatar(), path);
    EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), QPixmap(":/image/avatar.png").size());
}

// A path at which no picture can be read (a FIFO, a file without a picture,
// one past the cap on picture files, a folder) shows the default picture, at
// once, and stays the form's path.
TEST_F(VehicleProfileWidgetTest, APictureThatCannotBeReadShowsTheDefault)
{
    test::UnreadablePictures unreadable;
    ASSERT_TRUE(unreadable.made());
    // Compared pixel by pixel further down, as an image of the right size alone would not prove
    // that it is the default one.
    const QImage defaultPicture = QPixmap(QStringLiteral(":/image/avatar.png")).toImage();
    const QString own = writePicture(m_pictures.path(), QStringLiteral("car.png"), {120, 60}, Qt::red);
    VehicleProfileWidget form;
    for (const auto& picture : unreadable.all()) {
        SCOPED_TRACE(picture.what);
        // A readable picture is shown before each unreadable one; otherwise the default left over
        // from the previous round would satisfy the check.
        form.setAvatar(own);
        EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().size(), QSize(120, 60));
        form.setAvatar(picture.path);
        EXPECT_EQ(form.avatar(), picture.path);
        EXPECT_EQ(child<QLabel>(form, "pictureLabel")->pixmap().toImage(), defaultPicture);
    }
    // Asked once after the loop, so it covers the whole time the form was given these paths.
    EXPECT_FALSE(unreadable.waitedOnFifo()) << "the form waited on the FIFO";
}

} // namespace
} // namespace torvane
