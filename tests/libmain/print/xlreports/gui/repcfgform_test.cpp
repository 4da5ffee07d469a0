/*
 * Checks a report's print settings from the dialogs through the settings store to the printed
 * page. The fixture registers one report whose form is built on demand by a factory, and puts a
 * fake platform printer and a temporary settings file behind the global preview and settings.
 * Since the dialogs are modal, each test first gives ModalDriver the steps to perform and only
 * then makes the call that opens the dialog; those steps must also close it. Results are read from
 * the TRepCfg object, from the report's section in the store, or from the recorded page, and
 * values equal to the defaults are expected to leave no key behind.
 */
#include "libmain/arm/reportsettings.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/db/lwdatabase.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/print/xlreports/gui/repcfgform.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/shots.h"
#include "tests/support/testdatabase.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Serves both as the report's name in the registry and as its section in the settings, which is
// what ties Keys() to the registered report.
const QString kReport = QStringLiteral("АктСверки");

// A report form: a title band with a label that follows the band's font, a
// heading of its own font and a data label (Tag 1).
class ActForm : public TPrDetailForm {
public:
    ActForm()
    {
        // Both bands have no query, so the form can be printed without a database.
        TitlePP->SetQuery(nullptr);
        DetailPP->SetQuery(nullptr);
        // No font is set on this label or on the data label, so they start with the band's. Only
        // the heading gets one of its own, which is how the printing test tells labels that follow
        // the band from those that do not.
        plain = TitlePP->Add<TprLabel>(0, 0, 300, 30);
        plain->Caption = QStringLiteral("Акт сверки расчетов");
        heading = TitlePP->Add<TprLabel>(0, 40, 300, 30);
        heading->Caption = QStringLiteral("Форма 1");
        heading->Font = QFont(QStringLiteral("Liberation Sans"), 8);
        data = TitlePP->Add<TprLabel>(0, 80, 300, 30);
        data->Caption = QStringLiteral("Иванов И.И.");
        // The tag marks the label as data: when fonts are applied it receives DataFont instead of
        // the title font.
        data->Tag = 1;
        // These two are the form's own fonts, which the fonts dialog shows as defaults: Times New
        // Roman 10 from the band and Courier New 11 for the data.
        TitleFont = TitlePP->Font;
        DataFont = QFont(QStringLiteral("Courier New"), 11);
    }
    // Pointers to labels made by the title band, kept to inspect their fonts; they are usable only
    // while the form lives.
    TprLabel* plain;
    TprLabel* heading;
    TprLabel* data;
};

// Program settings in a file of their own, a recorder with two printers and
// one registered report.
class ReportSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(program.get());
        ResetPrinterNote();
        FreePrinterPreview();
        printer.names = {QStringLiteral("Кабинет 12"), QStringLiteral("Бухгалтерия")};
        // An index into the names above, so Бухгалтерия is current and Кабинет 12 is number 0. The
        // printer tests compare against these numbers.
        printer.selected = 1;
        previous = SetPlatformPrinter(&printer);
        GetPrinterPreview()->SetPrinterObject(&printer);
        // The registry hands back a pointer that is good only until the report is removed. A test
        // that replaces the entry has to assign cfg again.
        cfg = RepCfgList().Add(kReport, QStringLiteral("Акт сверки"));
        cfg->ReportFormClass = [] { return std::make_unique<ActForm>(); };
    }
    void TearDown() override
    {
        // Removal goes by name, so it also covers a test that registered an object of its own
        // under the same name.
        RepCfgList().Remove(kReport);
        SetFontChooser(nullptr);
        // The preview still points at the fake printer, so it is freed while that member exists.
        FreePrinterPreview();
        SetPlatformPrinter(previous);
        ResetPrinterNote();
        SetProgramSettings(nullptr);
    }
    // Lists the keys stored for this report alone; an empty list means that everything is at its
    // default.
    QStringList Keys() const { return program->ReadSection(kReport); }
    template <class W>
    static W* Child(QWidget& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Click(QWidget& dialog, const char* name)
    {
        QTest::mouseClick(Child<QAbstractButton>(dialog, name), Qt::LeftButton);
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> program;
    RecordingDialogs dialogs;
    // Declared after the dialogs it refers to, so it is destroyed before them.
    ScopedDialogs seam{dialogs};
    FakePrinter printer;
    TPlatformPrinter* previous = nullptr;
    TRepCfg* cfg = nullptr;
};

// One combination of the report's capability flags. The name is used for the test's name and in
// failure messages.
struct LayoutCase {
    const char* name;
    bool hasFonts;
    bool hasOrientation;
    bool hasPrinter;
    bool hasDateFmt;
};

// GoogleTest finds this overload through the argument's namespace and prints the case by name
// instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportSettingsLayout : public ReportSettings, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ReportSettingsLayout, the_dialog_shows_what_the_report_has)
{
    const LayoutCase& c = GetParam();
    cfg->HasFonts = c.hasFonts;
    cfg->HasOrientation = c.hasOrientation;
    cfg->HasPrinter = c.hasPrinter;
    cfg->HasDateFmt = c.hasDateFmt;
    // Edit() does not return until the dialog is closed, so the checks run from this callback
    // while the dialog is open, and it must end by pressing a button.
    ModalDriver user([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры печати. Акт сверки"));
        EXPECT_EQ(Child<QPushButton>(dialog, "BtnOk")->text(), QStringLiteral("OK"));
        EXPECT_EQ(Child<QPushButton>(dialog, "BtnCancel")->text(), QStringLiteral("Отмена"));
        EXPECT_TRUE(Child<QLabel>(dialog, "LNote")->text().startsWith(QStringLiteral("Все расстояния")));
        EXPECT_TRUE(Child<QWidget>(dialog, "EBlankCount")->isVisible());
        EXPECT_TRUE(Child<QWidget>(dialog, "LBlankCount")->isVisible());
        EXPECT_EQ(Child<QWidget>(dialog, "BtnFont")->isVisible(), c.hasFonts);
        // Orientation is checked by whether the control is enabled, while fonts, printer and date
        // format are checked by whether theirs are visible.
        EXPECT_EQ(Child<QWidget>(dialog, "EOrientation")->isEnabled(), c.hasOrientation);
        EXPECT_EQ(Child<QWidget>(dialog, "PPrinter")->isVisible(), c.hasPrinter);
        EXPECT_EQ(Child<QWidget>(dialog, "PDateFmt")->isVisible(), c.hasDateFmt);
        EXPECT_TRUE(Child<QWidget>(dialog, "ELMargin")->isEnabled());
        // Only the case named "everything" has all three, so the picture is taken once.
        if (c.hasFonts && c.hasPrinter && c.hasDateFmt)
            Shot(dialog, "formrepcfg");
        Click(dialog, "BtnCancel");
    });
    EXPECT_FALSE(cfg->Edit());
    EXPECT_EQ(user.Runs(), 1);
}

// The last argument builds the test names from the cases; GoogleTest accepts only letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Print, ReportSettingsLayout,
                         ::testing::Values(LayoutCase{"plain", false, true, false, false},
                                           LayoutCase{"everything", true, true, true, true},
                                           LayoutCase{"fixed_orientation_with_printer", false, false, true, false},
                                           LayoutCase{"fonts_and_date_only", true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings that cannot be loaded: the load asks the user for them.
class UnreadSettings : public TRepCfg {
public:
    // Always failing makes LoadAll turn to the dialog, whatever the store holds.
    bool Load() override { return false; }
};

TEST_F(ReportSettings, settings_that_cannot_be_loaded_are_asked_and_only_what_changed_is_kept)
{
    // The entry made by SetUp is dropped before another is added under the same name. The old cfg
    // pointer is not used again before it is reassigned below.
    RepCfgList().Remove(kReport);
    auto own = std::make_unique<UnreadSettings>();
    own->Name = kReport;
    own->Caption = QStringLiteral("Акт сверки");
    own->HasDateFmt = true;
    cfg = RepCfgList().Add(std::move(own));
    // A Count in another section. The dialog must still show 1, this report's default, which
    // proves that the sections are not mixed.
    program->WriteString(QStringLiteral("Другой"), QStringLiteral("Count"), QStringLiteral("7"));

    // The clerk sets a left margin of 2,5 mm, two copies, asks for the count
    // at each print and the month in words; the top margin stays 0.
    ModalDriver user([&](QDialog& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "EDocCount")->text(), QStringLiteral("1"));
        ModalDriver::Retype(Child<QLineEdit>(dialog, "ELMargin"), QStringLiteral("250"));
        ModalDriver::Retype(Child<QLineEdit>(dialog, "EDocCount"), QStringLiteral("2"));
        Click(dialog, "ECountFromUser");
        Click(dialog, "EDateFmt");
        Click(dialog, "BtnOk");
    });
    // The workstation's start loads the registry before its sections.
    ASSERT_TRUE(LoadReportSettings(ReportSettingsList()));
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(cfg->LMargin, 250);
    EXPECT_EQ(cfg->Count, 2);
    EXPECT_TRUE(cfg->CountFromUser);
    EXPECT_EQ(cfg->DateFmt, 1);
    EXPECT_EQ(cfg->BlankCount, 1);
    // Sorted because the order of keys in a section is not part of what is tested. The top margin
    // of 0 and the blank count of 1 are defaults, so neither appears in the list.
    QStringList keys = Keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{QStringLiteral("Count"), QStringLiteral("CountFromUser"), QStringLiteral("DateFmt"),
                                 QStringLiteral("LMargin")}))
        << "the defaults are not written";
    // The fallbacks, 0 here and 1 for the count, differ from the expected values, so a missing key
    // cannot pass unnoticed.
    EXPECT_EQ(program->ReadInteger(kReport, QStringLiteral("LMargin"), 0), 250);
    EXPECT_EQ(program->ReadInteger(kReport, QStringLiteral("Count"), 1), 2);

    // Cancelled: the load stops, the settings and the store stay as they were.
    user.SetDrive([&](QDialog& dialog) {
        ModalDriver::Retype(Child<QLineEdit>(dialog, "ETMargin"), QStringLiteral("900"));
        Click(dialog, "BtnCancel");
    });
    EXPECT_FALSE(RepCfgList().LoadAll());
    EXPECT_EQ(user.Runs(), 2);
    // The 900 typed before Cancel never reaches the settings object.
    EXPECT_EQ(cfg->TMargin, 0);
    QStringList after = Keys();
    after.sort();
    EXPECT_EQ(after, keys);

    // With no printer and no preview the dialog is not offered at all.
    printer.names.clear();
    GetPrinterPreview()->ShowPreviewMode = false;
    // The load fails without opening a dialog: the run count stays at 2, and the message about
    // missing printers is the first one recorded.
    EXPECT_FALSE(RepCfgList().LoadAll());
    EXPECT_EQ(user.Runs(), 2);
    EXPECT_EQ(dialogs.MessageTexts().value(0), QStringLiteral("Нет принтеров"));
}

TEST_F(ReportSettings, a_chosen_printer_is_current_while_the_dialog_is_open_and_the_previous_one_comes_back)
{
    cfg->HasPrinter = true;
    cfg->PrinterName = QStringLiteral("Кабинет 12");
    // Paper is kept as a number: 8 is shown as A3, choosing A4 stores 9, and -1 stands for the
    // printer's default.
    cfg->PaperSize = 8;
    const QString a3 = QPageSize::name(QPageSize::A3);
    const QString a4 = QPageSize::name(QPageSize::A4);
    ModalDriver user([&](QDialog& dialog) {
        auto* printers = Child<TFldComboBox>(dialog, "EPrinterIndex");
        auto* paper = Child<TFldComboBox>(dialog, "EPaperSize");
        EXPECT_EQ(printers->currentText(), QStringLiteral("Кабинет 12"));
        EXPECT_EQ(printer.selected, 0) << "the report's printer is current";
        EXPECT_EQ(paper->currentText(), a3);
        QStringList offered;
        for (int i = 0; i < paper->count(); ++i)
            offered << paper->itemText(i);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("По умолчанию"), a4, a3}));
        // Another printer: it becomes current and its paper starts anew.
        printers->setFocus();
        // The list holds the default entry, Кабинет 12 and Бухгалтерия in that order. Down
        // therefore moves from printer 0 to printer 1, and Up returns to 0.
        QTest::keyClick(printers, Qt::Key_Down);
        EXPECT_EQ(printers->currentText(), QStringLiteral("Бухгалтерия"));
        EXPECT_EQ(printer.selected, 1);
        EXPECT_EQ(paper->currentText(), QStringLiteral("По умолчанию"));
        QTest::keyClick(printers, Qt::Key_Up);
        EXPECT_EQ(printer.selected, 0);
        paper->setFocus();
        // Changing the printer has put the paper back to the default entry, so one step down lands
        // on A4, the next in the list, and not on a neighbour of the A3 shown at first.
        QTest::keyClick(paper, Qt::Key_Down);
        EXPECT_EQ(paper->currentText(), a4);
        Click(dialog, "BtnOk");
    });
    // Before the dialog the current printer is 1, not the report's 0. Without that difference the
    // check after Edit() could not tell whether the earlier printer was restored.
    ASSERT_EQ(printer.selected, 1);
    ASSERT_TRUE(cfg->Edit());
    EXPECT_EQ(cfg->PrinterName, QStringLiteral("Кабинет 12"));
    EXPECT_EQ(cfg->PaperSize, 9);
    EXPECT_EQ(printer.selected, 1) << "the printer of before the dialog";
    cfg->Save();
    EXPECT_EQ(program->ReadString(kReport, QStringLiteral("PrinterName"), QString()), QStringLiteral("Кабинет 12"));
    // The fallback of -1 is the default paper itself, so 9 can only have been stored.
    EXPECT_EQ(program->ReadInteger(kReport, QStringLiteral("PaperSize"), -1), 9);

    // "По умолчанию": the default printer while open, no name kept, the
    // printer's own paper; the user's printer is current again after.
    user.SetDrive([&](QDialog& dialog) {
        auto* printers = Child<TFldComboBox>(dialog, "EPrinterIndex");
        // The first Edit() left Кабинет 12 in the settings, so that printer is current again as
        // soon as the dialog opens.
        EXPECT_EQ(printer.selected, 0);
        printers->setFocus();
        QTest::keyClick(printers, Qt::Key_Home);
        EXPECT_EQ(printers->currentText(), QStringLiteral("По умолчанию"));
        EXPECT_TRUE(printer.defaultSelected);
        EXPECT_EQ(Child<TFldComboBox>(dialog, "EPaperSize")->currentText(), QStringLiteral("По умолчанию"));
        Click(dialog, "BtnOk");
    });
    ASSERT_TRUE(cfg->Edit());
    EXPECT_EQ(cfg->PrinterName, QString());
    EXPECT_EQ(cfg->PaperSize, -1);
    EXPECT_EQ(printer.selected, 1);
    cfg->Save();
    // An empty printer name and a paper of -1 are the defaults, so Save() also has to remove the
    // two keys that the previous Save() wrote.
    EXPECT_TRUE(Keys().isEmpty()) << "back to the defaults: nothing kept";
}

TEST_F(ReportSettings, the_fonts_dialog_keeps_chosen_fonts_and_forgets_default_ones)
{
    cfg->HasFonts = true;
    // Stands in for the system's font dialog. It begins with the font it is given and changes only
    // some properties, and true means that the user confirmed.
    SetFontChooser([](const QFont& start, QFont& chosen) {
        chosen = start;
        chosen.setFamily(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(14);
        chosen.setBold(true);
        return true;
    });
    const auto fontKeys = [this](const QString& prefix) {
        QStringList out;
        // The dot is part of the match, so "BlankFont" finds "BlankFont.Name" and "BlankFont.Size"
        // but no key that merely begins with the same letters.
        for (const QString& key : Keys())
            if (key.startsWith(prefix + u'.'))
                out << key;
        return out;
    };
    // Opened from the settings dialog's "Шрифт": both fonts are the form's
    // own; the clerk gives the blank a font of its own.
    ModalDriver user([&](QDialog& dialog) {
        // The same steps serve two nested dialogs. Pressing BtnFont opens the fonts dialog, which
        // enters this callback again before the click returns; only then is the outer dialog
        // cancelled. That makes two runs.
        if (qobject_cast<TFormRepCfg*>(&dialog)) {
            Click(dialog, "BtnFont");
            Click(dialog, "BtnCancel");
            return;
        }
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Шрифты. Акт сверки."));
        EXPECT_EQ(Child<QPushButton>(dialog, "BtnOk")->text(), QStringLiteral("ОК"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "EBlankFont")->text(), QStringLiteral("Times New Roman,10,обычный"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "EDataFont")->text(), QStringLiteral("Courier New,11,обычный"));
        EXPECT_TRUE(Child<QCheckBox>(dialog, "CbBlankDefault")->isChecked());
        // While the default box is ticked the button for choosing a font is disabled, so the box
        // has to be cleared first.
        EXPECT_FALSE(Child<QToolButton>(dialog, "BtnBlankFont")->isEnabled());
        Click(dialog, "CbBlankDefault");
        EXPECT_TRUE(Child<QToolButton>(dialog, "BtnBlankFont")->isEnabled());
        Click(dialog, "BtnBlankFont");
        EXPECT_EQ(Child<QLineEdit>(dialog, "EBlankFont")->text(), QStringLiteral("DejaVu Serif,14,полужирный"));
        Shot(dialog, "docfontform");
        Click(dialog, "BtnOk");
    });
    EXPECT_FALSE(cfg->Edit()) << "the settings dialog itself was cancelled";
    EXPECT_EQ(user.Runs(), 2);
    // OK in the fonts dialog writes to the store by itself, so the font is kept although the
    // settings dialog around it was cancelled.
    EXPECT_EQ(program->ReadString(kReport, QStringLiteral("BlankFont.Name"), QString()),
              QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(program->ReadInteger(kReport, QStringLiteral("BlankFont.Size"), 0), 14);
    EXPECT_TRUE(fontKeys(QStringLiteral("DataFont")).isEmpty());

    // Next time the blank font is the kept one; the clerk puts it back to the
    // default and gives the data a font instead, one whose name holds what a
    // settings file or a statement could take for its own.
    const QString odd = QStringLiteral("Шрифт 'А' \\ ; -- №2");
    SetFontChooser([&](const QFont& start, QFont& chosen) {
        chosen = start;
        chosen.setFamily(odd);
        chosen.setPointSize(9);
        chosen.setItalic(true);
        return true;
    });
    user.SetDrive([&](QDialog& dialog) {
        EXPECT_FALSE(Child<QCheckBox>(dialog, "CbBlankDefault")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(dialog, "EBlankFont")->text(), QStringLiteral("DejaVu Serif,14,полужирный"));
        // Ticking the box shows the form's own font at once; the kept one leaves the store only
        // with OK.
        Click(dialog, "CbBlankDefault");
        EXPECT_EQ(Child<QLineEdit>(dialog, "EBlankFont")->text(), QStringLiteral("Times New Roman,10,обычный"));
        Click(dialog, "CbDataDefault");
        Click(dialog, "BtnDataFont");
        Click(dialog, "BtnOk");
    });
    // Opens the fonts dialog directly by the report's name, so these steps meet no settings dialog
    // around it.
    EXPECT_TRUE(ShowDocFonts(kReport));
    EXPECT_TRUE(fontKeys(QStringLiteral("BlankFont")).isEmpty()) << "a default font is not kept";
    EXPECT_FALSE(fontKeys(QStringLiteral("DataFont")).isEmpty());
    // A second settings object reads the same file, so the name is checked as it was written to
    // disk and not as the first object may remember it.
    EXPECT_EQ(TLwSqlIniFile(dir.filePath(QStringLiteral("prog.ini")))
                  .ReadString(kReport, QStringLiteral("DataFont.Name"), QString()),
              odd)
        << "the settings file keeps the name whole";

    // Cancelled: the store stays.
    const QStringList before = Keys();
    user.SetDrive([&](QDialog& dialog) {
        EXPECT_EQ(Child<QLineEdit>(dialog, "EDataFont")->text(), odd + QStringLiteral(",9,наклонный"));
        // Returning to the default would remove the DataFont keys on OK; with Cancel they have to
        // stay.
        Click(dialog, "CbDataDefault");
        Click(dialog, "BtnCancel");
    });
    EXPECT_FALSE(ShowDocFonts(kReport));
    EXPECT_EQ(Keys(), before);
}

TEST_F(ReportSettings, printing_gives_the_kept_fonts_to_the_title_band_and_the_data_labels)
{
    TLwFont blank;
    blank.Name = QStringLiteral("DejaVu Serif");
    blank.SetSize(14);
    // Fonts are stored under the same section and prefixes the dialogs use, so the test needs no
    // dialog.
    IniWriteFont(*program, blank, kReport, QStringLiteral("BlankFont"));
    TLwFont data;
    data.Name = QStringLiteral("DejaVu Sans");
    data.SetSize(9);
    data.Style = fsBold;
    IniWriteFont(*program, data, kReport, QStringLiteral("DataFont"));

    // The stored fonts are the same in both rounds; only the flag differs. Without it they must be
    // ignored.
    for (const bool hasFonts : {false, true}) {
        SCOPED_TRACE(hasFonts ? "with fonts" : "without fonts");
        cfg->HasFonts = hasFonts;
        // A new form for each round, since printing with fonts changes the form's labels and
        // bands.
        ActForm form;
        ASSERT_TRUE(cfg->Print({}, 0, true, true, &form));
        if (!hasFonts) {
            EXPECT_EQ(form.plain->Font.family(), QStringLiteral("Times New Roman"));
            // Without the flag even the tagged label keeps the band's font: the form's DataFont is
            // still Courier New but is not applied.
            EXPECT_EQ(form.data->Font.family(), QStringLiteral("Times New Roman"));
            EXPECT_EQ(form.DataFont.family(), QStringLiteral("Courier New"));
            continue;
        }
        EXPECT_EQ(form.TitleFont.family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(form.TitlePP->Font.family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(form.DetailPP->Font.family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(form.plain->Font.family(), QStringLiteral("DejaVu Serif"));
        EXPECT_EQ(form.plain->Font.pointSize(), 14);
        EXPECT_EQ(form.heading->Font.family(), QStringLiteral("Liberation Sans")) << "a font of its own stays";
        EXPECT_EQ(form.data->Font.family(), QStringLiteral("DejaVu Sans"));
        EXPECT_TRUE(form.data->Font.bold());
        EXPECT_EQ(form.DataFont.family(), QStringLiteral("DejaVu Sans"));

        // On the page the title text is as much larger than the data text
        // as 14 points are than 9.
        PageReader page;
        page.ReadPrinted(*GetPrinterPreview(), 1);
        const PageReader::Text* title = page.Find(QStringLiteral("Акт сверки расчетов"));
        const PageReader::Text* name = page.Find(QStringLiteral("Иванов И.И."));
        ASSERT_TRUE(title && name) << page.All().join(u'|').toStdString();
        // A ratio is compared so that the page's resolution cancels out: 14 / 9 is about 1.556,
        // and 0.05 leaves room for rounding to whole pixels.
        EXPECT_NEAR(title->pixelHeight / name->pixelHeight, 14.0 / 9.0, 0.05);
    }
}

// The program's settings live in the database for the workstation: what the
// dialogs keep comes back to the next start on that workstation, whole.
TEST_F(ReportSettings, what_the_dialogs_keep_reaches_the_database_and_comes_back_whole)
{
    TestDatabase db;
    TLwDatabase database;
    database.SetDatabaseName(QStringLiteral("RepCfgDb"));
    database.UsrExist = false;
    database.ErrOnNoUsr = false;
    database.SetConnectParams(db.Params());
    database.Open();
    const QString station = QStringLiteral("host_10.0.0.7_00-11-22-33-44-55");
    // Called twice with the same file name and station key, which is how one workstation starting
    // the program twice is played. The key and the database name are set before the object is made
    // active.
    const auto stationSettings = [&](const QString& file) {
        auto ini = std::make_unique<TLwSqlIniFile>(dir.filePath(file));
        ini->SetStationKey(station);
        ini->SetDatabaseName(QStringLiteral("RepCfgDb"));
        ini->SetActive(true);
        return ini;
    };
    auto active = stationSettings(QStringLiteral("first.ini"));
    ASSERT_TRUE(active->SqlReady());
    // From here on the dialogs and Save() write to the database-backed settings instead of the
    // fixture's file.
    SetProgramSettings(active.get());

    cfg->HasFonts = true;
    const QString odd = QStringLiteral("Шрифт 'А' \\ ; -- №2");
    SetFontChooser([&](const QFont& start, QFont& chosen) {
        chosen = start;
        chosen.setFamily(odd);
        return true;
    });
    ModalDriver user([&](QDialog& dialog) {
        // Tells the inner fonts dialog from the settings dialog that opens it. Here both are
        // confirmed, so the margin and the data font are both kept.
        if (qobject_cast<TDocFontForm*>(&dialog)) {
            Click(dialog, "CbDataDefault");
            Click(dialog, "BtnDataFont");
            Click(dialog, "BtnOk");
            return;
        }
        ModalDriver::Retype(Child<QLineEdit>(dialog, "ETMargin"), QStringLiteral("1500"));
        Click(dialog, "BtnFont");
        Click(dialog, "BtnOk");
    });
    ASSERT_TRUE(cfg->Edit());
    cfg->Save();
    EXPECT_EQ(user.Runs(), 2);
    // The global pointer returns to the fixture's settings before the object it named is
    // destroyed; the end of the test does the same for the second one.
    SetProgramSettings(program.get());
    active.reset();

    // Another start of the program on the workstation, its local file lost:
    // everything comes from the table.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("first.ini"))));
    auto next = stationSettings(QStringLiteral("first.ini"));
    ASSERT_TRUE(next->SqlReady());
    SetProgramSettings(next.get());
    // A new object given only its name, so a margin of 1500 can come only from the store.
    TRepCfg loaded;
    loaded.Name = kReport;
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.TMargin, 1500);
    TLwFont font;
    EXPECT_TRUE(ReadReportFont(kReport, QStringLiteral("DataFont"), font));
    EXPECT_EQ(font.Name, odd);
    // The blank font was left at its default, so nothing was stored for it and the read reports
    // that by returning false.
    EXPECT_FALSE(ReadReportFont(kReport, QStringLiteral("BlankFont"), font));
    SetProgramSettings(program.get());
}

} // namespace
