/*
 * Exercises print settings, the print parameters dialog, report menu items, report copy counts,
 * the DBF file form and the copies dialog, checking what each stores, shows and prints. The base
 * fixture installs a temporary settings file as the program settings and starts from a freed
 * recorder, while message boxes and file choices are answered by a recording object. A derived
 * fixture adds a fake printer with two names for tests that open the parameters dialog or print a
 * report. Modal dialogs block the call that opens them, so the driver holding the user's clicks
 * has to exist before that call.
 */
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/dbfexportform.h"
#include "libmain/print/gui/gridppform.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/settings/lwsqlinifile.h"
#include "platform/dbfwriter.h"
#include "platform/exception.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/support/recordingdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Program settings in a file of their own, a recorder without printers.
class PrintSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(dir.isValid());
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        // The program settings get a bare pointer while the fixture keeps ownership, so TearDown
        // has to clear it before the object is destroyed.
        SetProgramSettings(program.get());
        // The recorder and the grid print defaults are shared by the whole process. Both are
        // dropped so that nothing from an earlier test leaks into this one.
        FreePrinterPreview();
        ResetGridPrintParmsDefault();
    }
    void TearDown() override
    {
        FreePrinterPreview();
        ResetGridPrintParmsDefault();
        // Members are destroyed after TearDown, so the settings object still exists when the
        // shared pointer to it is cleared.
        SetProgramSettings(nullptr);
    }
    QStringList Keys(const QString& section) const { return program->ReadSection(section); }

    // Members are destroyed in reverse order: the settings object goes before the directory that
    // holds its file, and seam goes before the dialogs object it refers to.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> program;
    RecordingDialogs dialogs;
    ScopedDialogs seam{dialogs};
};

TEST_F(PrintSettings, an_empty_section_is_the_defaults_and_the_defaults_leave_the_section_empty)
{
    TGridPrintParms parms;
    // A value other than the default is set first, so the load has to overwrite it. A loader that
    // merely skipped absent keys would leave "x" here and fail the comparison.
    parms.Caption = QStringLiteral("x");
    parms.LoadFromSection(QStringLiteral("PP_Empty"));
    EXPECT_TRUE(parms == TGridPrintParms());
    EXPECT_EQ(parms.Totals.Format, QStringLiteral("#,##0.00"));
    EXPECT_EQ(parms.CurrentDate.Text, QStringLiteral("Отпечатано"));
    EXPECT_EQ(parms.LMargin, 1000);
    // Saving writes differences from the defaults, so an untouched set must add no key at all.
    TGridPrintParms().SaveToSection(QStringLiteral("PP_Empty"));
    EXPECT_TRUE(Keys(QStringLiteral("PP_Empty")).isEmpty());
}

TEST_F(PrintSettings, a_changed_set_comes_back_whole_and_only_what_differs_is_written)
{
    TGridPrintParms parms;
    parms.Orientation = 1;
    parms.IsShowPreview = false;
    parms.DirectToPrinter = true;
    // Quotes, a backslash, a semicolon and a double dash have a meaning in SQL or ini text. The
    // round trip shows that the caption is kept literally.
    parms.Caption = QStringLiteral("Ведомость 'О' \\ ; -- №5");
    parms.Totals.Enabled = true;
    parms.SetDetailAutoHeight(true);
    parms.PaperSize = 8;
    parms.SaveToSection(QStringLiteral("PP_W"));
    // The orientation is stored as a word, not as its number: 1 becomes "Landscape".
    EXPECT_EQ(program->ReadString(QStringLiteral("PP_W"), QStringLiteral("Orientation"), QString()),
              QStringLiteral("Landscape"));
    EXPECT_TRUE(Keys(QStringLiteral("PP_W")).contains(QStringLiteral("IsShowPreview")));
    EXPECT_FALSE(Keys(QStringLiteral("PP_W")).contains(QStringLiteral("DirectToPrinter")));
    TGridPrintParms back;
    back.LoadFromSection(QStringLiteral("PP_W"));
    EXPECT_FALSE(back.DirectToPrinter) << "never kept";
    // This flag is not stored, so it is cleared in the expected set before the two are compared.
    // The other changed fields must match exactly.
    parms.DirectToPrinter = false;
    EXPECT_TRUE(back == parms);

    // Saving over a used section also has to remove keys whose values are back at the default. A
    // leftover "Landscape" would otherwise turn the page again at the next load.
    back.Orientation = 0;
    back.IsShowPreview = true;
    back.SaveToSection(QStringLiteral("PP_W"));
    EXPECT_FALSE(Keys(QStringLiteral("PP_W")).contains(QStringLiteral("Orientation"))) << "portrait is never written";
    EXPECT_FALSE(Keys(QStringLiteral("PP_W")).contains(QStringLiteral("IsShowPreview")));
    // The word is recognised in lower case too, so "landscape" loads as 1.
    program->WriteString(QStringLiteral("PP_W"), QStringLiteral("Orientation"), QStringLiteral("landscape"));
    back.LoadFromSection(QStringLiteral("PP_W"));
    EXPECT_EQ(back.Orientation, 1);
}

TEST_F(PrintSettings, windows_start_from_the_program_defaults)
{
    // One default is overridden in the settings and the others stay absent: the top margin becomes
    // 2500 while the left one keeps the built-in 1000.
    program->WriteString(kGridPrintDefaultSection, QStringLiteral("TMargin"), QStringLiteral("2500"));
    TGridPrintParms parms;
    parms.AssignDefaults();
    EXPECT_EQ(parms.TMargin, 2500);
    EXPECT_EQ(parms.LMargin, 1000);
}

// The dialog over a window's set, driven by the user.
class PrintDialog : public PrintSettings {
protected:
    void SetUp() override
    {
        // The base part comes first because it frees the recorder. The fake printer must be
        // attached to the recorder that exists after that.
        PrintSettings::SetUp();
        printer.names = {QStringLiteral("Кабинет 12"), QStringLiteral("Бухгалтерия")};
        printer.selected = 0;
        GetPrinterPreview()->SetPrinterObject(&printer);
        // The call returns the printer that was installed before, which TearDown puts back.
        previous = SetPlatformPrinter(&printer);
        // Caption and paper both differ from their defaults, an empty text and -1, so a reset of
        // the set is visible in either.
        parms.Caption = QStringLiteral("Своё");
        parms.PaperSize = 8;
    }
    void TearDown() override
    {
        // The fake printer is a member of this fixture, so the platform must stop using it before
        // the fixture is destroyed.
        SetPlatformPrinter(previous);
        PrintSettings::TearDown();
    }
    // Being static, it can be called from driver lambdas that capture nothing.
    template <class W>
    static W* Child(QDialog& dialog, const char* name)
    {
        W* w = dialog.findChild<W*>(QLatin1String(name));
        // A fatal assertion cannot be used in a function that returns a value. A missing widget is
        // therefore recorded as a failure under its name, and null is returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    FakePrinter printer;
    TPlatformPrinter* previous = nullptr;
    TGridPrintParms parms;
};

TEST_F(PrintDialog, defaults_reset_the_set_at_once_even_when_the_dialog_is_then_cancelled)
{
    ModalDriver user([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Параметры печати"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "ECaption")->text(), QStringLiteral("Своё"));
        // The click empties the caption on the screen and, as the checks after the dialog show,
        // also resets the caller's set at once. Cancel does not bring the old values back.
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnDefault"), Qt::LeftButton);
        EXPECT_EQ(Child<QLineEdit>(dialog, "ECaption")->text(), QString());
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(ShowGridPrintParams(parms, {}, {}, nullptr));
    // One run proves that the script really met the dialog; without it, the checks inside the
    // lambda could have been passed over unnoticed.
    EXPECT_EQ(user.Runs(), 1);
    EXPECT_EQ(parms.Caption, QString());
    EXPECT_EQ(parms.PaperSize, -1);
}

TEST_F(PrintDialog, printing_from_the_dialog_uses_the_screen_and_leaves_the_set_and_ok_keeps_it)
{
    QString printedWith;
    int printedSelected = 0;
    ModalDriver user([](QDialog& dialog) {
        auto* caption = Child<QLineEdit>(dialog, "ECaption");
        caption->setFocus();
        // With the whole text selected, the insertion replaces the old caption instead of adding
        // to it.
        caption->selectAll();
        caption->insert(QStringLiteral("Новое"));
        // Triggering the action runs the first callback handed to ShowGridPrintParams while the
        // dialog is still open.
        dialog.findChild<QAction*>(QStringLiteral("BtnPrintSel"))->trigger();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
    });
    bool ok = ShowGridPrintParams(
        parms,
        [&] {
            // The callback reads the caller's set at the moment of printing. It already sees
            // "Новое" although OK has not been pressed, so the dialog lends its screen values to
            // the set for the length of the callback.
            printedWith = parms.Caption;
            ++printedSelected;
        },
        [] {}, nullptr);
    EXPECT_TRUE(ok);
    EXPECT_EQ(printedSelected, 1);
    EXPECT_EQ(printedWith, QStringLiteral("Новое"));
    EXPECT_EQ(parms.Caption, QStringLiteral("Новое"));

    // The same driver gets a new script for the second dialog.
    user.SetDrive([](QDialog& dialog) {
        auto* caption = Child<QLineEdit>(dialog, "ECaption");
        caption->setText(QStringLiteral("Третье"));
        dialog.findChild<QAction*>(QStringLiteral("BtnPrintAll"))->trigger();
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
    });
    // "Третье" is typed, printed and then cancelled, so the set must still hold "Новое" from the
    // first dialog. The values lent for printing are taken back afterwards.
    EXPECT_FALSE(ShowGridPrintParams(
        parms, [] {}, [] {}, nullptr));
    EXPECT_EQ(parms.Caption, QStringLiteral("Новое")) << "printing from the dialog changes nothing";
}

TEST_F(PrintDialog, another_printer_resets_the_paper_and_the_previous_printer_comes_back)
{
    ModalDriver user([&](QDialog& dialog) {
        auto* paper = Child<QComboBox>(dialog, "EPaperSize");
        // Paper size 8, set by the fixture, is shown as A3.
        EXPECT_EQ(paper->currentText(), QPageSize::name(QPageSize::A3));
        auto* printers = Child<QComboBox>(dialog, "EPrinterIndex");
        printers->setFocus();
        // Choosing another printer takes effect at once: the paper falls back to the default
        // entry, and the fake printer's selection moves to 0 before OK is pressed.
        QTest::keyClick(printers, Qt::Key_Down);
        EXPECT_EQ(printers->currentText(), QStringLiteral("Кабинет 12"));
        EXPECT_EQ(paper->currentText(), QStringLiteral("По умолчанию"));
        EXPECT_EQ(printer.selected, 0);
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
    });
    parms.PrinterName = QString();
    // Starting from printer 1 makes both changes observable, the switch to 0 inside the dialog and
    // the return to 1 after it.
    printer.selected = 1;
    ASSERT_TRUE(ShowGridPrintParams(parms, {}, {}, nullptr));
    // OK keeps the reset paper, -1, and the name of the chosen printer in the set, while the
    // printer's own selection is restored.
    EXPECT_EQ(parms.PaperSize, -1);
    EXPECT_EQ(parms.PrinterName, QStringLiteral("Кабинет 12"));
    EXPECT_EQ(printer.selected, 1) << "the printer of before the dialog";
}

// One row of the menu table: the kinds a report offers, the two settings that influence the menu,
// and the expected result. The visible texts are compared only when a drop-down is expected.
struct MenuCase {
    const char* name;
    std::set<int> kinds;
    bool preview;
    bool mayEdit;
    bool dropDown;
    // The kind the item itself carries when clicked. It is 0 where neither print nor preview is
    // among the kinds.
    int topKind;
    QStringList visible;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of the type.
// Failures then show the case name instead of raw bytes.
void PrintTo(const MenuCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReportMenus : public PrintSettings, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(ReportMenus, a_report_item_offers_its_kinds)
{
    const MenuCase& c = GetParam();
    // Preview and editing right must be set before the item is added, because its kind and visible
    // entries are checked as built from them.
    program->WriteBool(kGridPrintDefaultSection, QStringLiteral("IsShowPreview"), c.preview);
    MayEditReportTemplates() = c.mayEdit;
    QObject owner;
    TRepCfgList list;
    QList<int> clicked;
    TRepMenuItem* item = list.AddReportMenuItem(
        &owner, QStringLiteral("Ведомость"), [&](TRepMenuItem& i) { clicked << i.Kind; }, c.kinds);
    // The call gives access to a flag that outlives the test, so it is switched back on before any
    // check.
    MayEditReportTemplates() = true;
    EXPECT_EQ(item->text(), QStringLiteral("Ведомость")) << "no settings entry: the name";
    EXPECT_EQ(item->menu() != nullptr, c.dropDown);
    EXPECT_EQ(item->Kind, c.topKind);
    QStringList visible;
    // Entries withheld from the user can still be in the list as invisible ones, so they are
    // filtered by visibility rather than counted.
    for (TRepMenuItem* sub : item->KindItems())
        if (sub->isVisible())
            visible << sub->text();
    if (c.dropDown) {
        EXPECT_EQ(visible, c.visible);
    }
    item->trigger();
    // The click arrives exactly once and carries the top kind; for the case of kinds 6 and 7 that
    // is 0.
    EXPECT_EQ(clicked, QList<int>{c.topKind});
}

// With kinds 1 and 2 the preview setting picks the top one: 2 when it is on, 1 when it is off,
// while the menu order stays the same. With kinds 1 and 7 and no editing right, the drop-down
// remains but shows a single entry.
INSTANTIATE_TEST_SUITE_P(
    Print, ReportMenus,
    ::testing::Values(
        MenuCase{"one_kind_a_plain_button", {1}, true, true, false, 1, {}},
        MenuCase{"print_and_preview_preview_first", {1, 2}, true, true, true, 2, {"Печать", "Просмотр"}},
        MenuCase{"print_and_preview_print_first", {1, 2}, false, true, true, 1, {"Печать", "Просмотр"}},
        MenuCase{"settings_and_template_no_default", {6, 7}, true, true, true, 0, {"Настройка", "Редакция шаблона"}},
        MenuCase{"templates_hidden_without_the_right", {1, 7}, true, false, true, 1, {"Печать"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrintSettings, report_settings_names_are_unique_and_a_missing_one_is_named)
{
    TRepCfgList list;
    TRepCfg* a = list.Add(QStringLiteral("Акт"));
    list.Add(QStringLiteral("Счёт"));
    try {
        // Names are compared without regard to case: "счёт" collides with the existing "Счёт", and
        // the message quotes the spelling that was asked for.
        a->SetName(QStringLiteral("счёт"));
        // Reached only when the call did not throw.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Отчет счёт уже есть"));
    }
    a->SetName(QStringLiteral("Акт сверки"));
    EXPECT_EQ(a->Caption, QStringLiteral("Акт сверки")) << "the caption followed the name";
    try {
        list.GetByName(QStringLiteral("X"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Отчет X не найден"));
    }
    // The program-wide list is separate from the local one above, whose two entries must not show
    // up in it.
    EXPECT_EQ(RepCfgList().Count(), 0) << "no module registers report settings";
}

// A title form that notes the copies of the recorder while it prints.
class CopyForm : public TPrTitleForm {
public:
    CopyForm()
    {
        TitlePP->SetQuery(nullptr);
        TitlePP->Add<TprLabel>(0, 0, 200, 20)->Caption = QStringLiteral("Бланк");
        TitlePP->BeforePrint = [this](TPrintPanel&) { printerCopies = GetPrinterPreview()->GetNumCopies(); };
    }
    int printerCopies = 0;
};

TEST_F(PrintDialog, report_settings_print_the_counts_of_blank_and_document)
{
    TRepCfg cfg;
    cfg.Name = cfg.Caption = QStringLiteral("Бланк");
    cfg.Count = 2;
    cfg.BlankCount = 3;
    TPrinterPreview* recorder = GetPrinterPreview();
    CopyForm blank;
    // The second argument selects the count. With 0 the form prints as a blank, giving the 3 pages
    // of BlankCount and not the 2 of Count.
    ASSERT_TRUE(cfg.Print({}, 0, true, true, &blank));
    EXPECT_EQ(recorder->PageCount(), 3) << "a blank form: BlankCount";
    EXPECT_EQ(cfg.CurrentBlankCount, 3);

    cfg.Count = 0;
    CopyForm none;
    // With 7 the same class of form counts as a document and Count applies. That is 0 now, so
    // printing is refused with a message although BlankCount is still 3.
    EXPECT_FALSE(cfg.Print({}, 7, true, true, &none));
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Не задано количество копий"));
}

TEST_F(PrintDialog, copies_made_by_the_printer_are_one_recorded_copy_then_restored)
{
    TRepCfg cfg;
    cfg.Name = cfg.Caption = QStringLiteral("Счёт");
    cfg.Count = 3;
    cfg.CopiesByPrinter = true;
    TPrinterPreview* recorder = GetPrinterPreview();
    // Both recorder settings are noted beforehand because the print changes the copy count for its
    // own duration.
    const int before = recorder->GetNumCopies();
    const bool mode = recorder->ShowPreviewMode;
    struct DetailCopies : public TPrDetailForm {
        DetailCopies()
        {
            TitlePP->SetQuery(nullptr);
            DetailPP->SetQuery(nullptr);
            TitlePP->Add<TprLabel>(0, 0, 200, 20)->Caption = QStringLiteral("Счёт");
            // The copy count has to be read while the page is being printed; after Print returns
            // it is already restored.
            TitlePP->BeforePrint = [this](TPrintPanel&) { copies = GetPrinterPreview()->GetNumCopies(); };
        }
        int copies = 0;
    } form;
    ASSERT_TRUE(cfg.Print({}, 5, true, true, &form));
    // The printer is told to make 3 copies, so the document is recorded once and not three times.
    EXPECT_EQ(form.copies, 3);
    EXPECT_EQ(recorder->PageCount(), 1);
    EXPECT_EQ(recorder->GetNumCopies(), before);
    EXPECT_EQ(recorder->ShowPreviewMode, mode);
}

// A file of our own writer (and of others that mark it) names its code page
// in its header: the dialog offers that page, the clerk may still change it.
TEST_F(PrintSettings, the_dbf_dialog_offers_the_code_page_the_chosen_file_declares)
{
    struct Case {
        const char* name;
        TDbfTable::Encoding encoding;
        bool windows;
    };
    // The two encodings give opposite expected states of the check box.
    const Case cases[] = {{"win.dbf", TDbfTable::Encoding::Windows1251, true},
                          {"dos.dbf", TDbfTable::Encoding::Oem866, false}};
    for (const Case& c : cases) {
        TDbfWriter writer(c.encoding);
        writer.AddField(QStringLiteral("NAME"), 'C', 10);
        writer.AddRecord({QStringLiteral("Код")});
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writer.Save(path, QDate(2026, 1, 1));

        TFormDbfExport load;
        load.SetLoadMode(true);
        // The box starts as the opposite of what the file declares, so a correct state after
        // browsing can only have come from the file.
        load.SetWinFormat(!c.windows);
        // The form is shown without a modal loop, so the test clicks its widgets directly and
        // needs no driver.
        load.show();
        // The answer has to be waiting before the click, because the file is asked for while the
        // click is being handled.
        dialogs.AnswerFile(path);
        QTest::mouseClick(load.findChild<QToolButton*>(QStringLiteral("BtnBrowse")), Qt::LeftButton);
        EXPECT_EQ(load.FileName(), path);
        auto* windows = load.findChild<QCheckBox*>(QStringLiteral("CbWinFormat"));
        EXPECT_EQ(windows->isChecked(), c.windows) << c.name;
        windows->setFocus();
        // Space toggles the focused box. For win.dbf it goes from off to on through the header and
        // back to off by hand, and the hand-made choice must survive OK.
        QTest::keyClick(windows, Qt::Key_Space);
        QTest::mouseClick(load.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        EXPECT_EQ(load.result(), QDialog::Accepted);
        EXPECT_EQ(load.WinFormat(), !c.windows) << c.name;
    }
}

TEST_F(PrintSettings, the_dbf_dialog_refuses_a_missing_file_to_load_and_asks_before_overwriting)
{
    const QString existing = dir.filePath(QStringLiteral("kvk.dbf"));
    QFile file(existing);
    // Opening for writing creates the file. It stays empty, since its existence is all the
    // overwrite question depends on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString missing = dir.filePath(QStringLiteral("нет 'x' ; --.dbf"));

    TFormDbfExport load;
    load.SetLoadMode(true);
    load.setWindowTitle(QStringLiteral("Загрузка справочника КВК"));
    EXPECT_EQ(load.findChild<QPushButton*>(QStringLiteral("BtnOk"))->text(), QStringLiteral("Загрузить"));
    load.show();
    auto* name = load.findChild<QLineEdit*>(QStringLiteral("EFileName"));
    name->setFocus();
    name->insert(missing);
    QTest::mouseClick(load.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().last(), QStringLiteral("Файл :") + missing + QStringLiteral(" не существует!"));
    // A result of 0 is also what a cancelled dialog returns, so visibility is what shows that the
    // form refused and stayed open.
    EXPECT_TRUE(load.isVisible());
    EXPECT_EQ(load.result(), 0);

    TFormDbfExport save;
    // Without a call to SetLoadMode the form is in save mode, as the button text tells.
    EXPECT_EQ(save.findChild<QPushButton*>(QStringLiteral("BtnOk"))->text(), QStringLiteral("Сохранить"));
    save.show();
    save.SetFileName(existing);
    auto* windows = save.findChild<QCheckBox*>(QStringLiteral("CbWinFormat"));
    windows->setFocus();
    QTest::keyClick(windows, Qt::Key_Space);
    // "No" leaves the form unaccepted with its file name intact, so the second click on the same
    // form asks again and "Yes" accepts it.
    dialogs.AnswerMessage(mrNo);
    QTest::mouseClick(save.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    EXPECT_EQ(dialogs.MessageTexts().last(),
              QStringLiteral("Файл :") + existing + QStringLiteral(" существует! Переписать?"));
    EXPECT_EQ(save.result(), 0);
    dialogs.AnswerMessage(mrYes);
    QTest::mouseClick(save.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    EXPECT_EQ(save.result(), QDialog::Accepted);
    EXPECT_TRUE(save.WinFormat());
}

} // namespace

TEST_F(PrintSettings, the_copies_dialog_takes_a_number_and_refuses_nothing_or_a_word)
{
    // The clerk first leaves the field empty, then types a word, then 3.
    ModalDriver user([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), QStringLiteral("CopyCntForm")); // TCopyCntForm
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ведомость"));
        auto* count = dialog.findChild<QLineEdit*>(QStringLiteral("ECount"));
        // The assertion leaves only this lambda, which is allowed because it returns nothing.
        ASSERT_NE(count, nullptr);
        // The field starts with the caller's number.
        EXPECT_EQ(count->text(), QStringLiteral("2"));
        auto* run = dialog.findChild<QPushButton*>(QStringLiteral("BtnOk"));
        ModalDriver::Retype(count, QString());
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "an empty count is refused";
        ModalDriver::Retype(count, QStringLiteral("три"));
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "a word is refused";
        ModalDriver::Retype(count, QStringLiteral("3"));
        // Return confirms the dialog from the keyboard, where the two refused attempts used the
        // button.
        ModalDriver::Key(Qt::Key_Return);
    });
    int copies = 2;
    EXPECT_TRUE(AskCopies(QStringLiteral("Ведомость"), copies));
    EXPECT_EQ(copies, 3);
    // One message per refusal, in order: the first for the empty field, the second for the word.
    // The accepted 3 adds none.
    EXPECT_EQ(dialogs.MessageTexts(),
              (QStringList{QStringLiteral("Обязательное значение"), QStringLiteral("Недопустимое значение!")}));

    // Cancelled, the count stays.
    user.SetDrive([](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
    });
    // A number other than the 3 accepted before, so an earlier result left in place would be
    // noticed.
    copies = 5;
    EXPECT_FALSE(AskCopies(QStringLiteral("Ведомость"), copies));
    EXPECT_EQ(copies, 5);
}
