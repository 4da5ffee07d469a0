/*
 * Works the bank registry windows as a clerk would and then compares the database with what was
 * shown. Opening the list goes through the program's own command, and clicks go to visible toolbar
 * buttons. Each dialog that opens is handed to a step stored under its object name, so a step for
 * the registry card can prepare the step for the dialog that the card opens in turn. Registries,
 * their lines and the state of the payment sheets are read back as short strings. Taking a sheet
 * into a registry closes the sheet and removing it opens it again, which many of the tests follow.
 */
#include "payroll/sheets/gui/registries/gridbankexporthdr.h"

#include "libmain/books/commonbooks.h"
#include "libmain/comp/dateedit.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/print/xlreports/gui/repcfg.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/refs/payrollrefs.h"
#include "payroll/sheets/gui/registries/begridstyle.h"
#include "payroll/sheets/gui/registries/gridbankexportlst.h"
#include "payroll/sheets/gui/registries/reestrsaveevents.h"
#include "payroll/sheets/gui/sheetcommands.h"
#include "payroll/sheets/registries/bankexportactions.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/wgbkstart.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// The clerk "kassir" of place 1 with every right on sheets; two open
// sheets of March ("5": Иванов 1500.50, Петров 200; "6а": Сидоров 70)
// and a sheet "7" with a deponent.
class BankRegistryWindows : public WgbkStartTest {
protected:
    // The database rows must be in place before Start(), which opens the program's session on
    // them. Sheet "5" totals 1500.50 + 200 = 1700.50, and its two lines make it possible to see
    // that a sheet moves as a whole. The sequence is set to 10 because keys 1 to 3 are given by
    // hand, so the next key the server hands out is 11.
    void SetUp() override
    {
        WgbkStartTest::SetUp();
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrRights (DefCode, Usr, Kind, Value) SELECT RKey, 1, 3, VarLst FROM DefRights"
            " WHERE Path='Вагебук' AND Name='Платежные ведомости';"
            "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, MainSpr, MainCode) VALUES"
            " (1, '1', 'Иванов Иван Иванович', 1, 2, 501), (2, '2', 'Петров Петр Петрович', 1, 2, 502),"
            " (3, '3', 'Сидоров Сидор', 1, 2, 503);"
            "INSERT INTO LSHPVed (VedKey, VedNum, VedDate, VedPer, ClcID, Place, Bud, SalSum, PaySum, DepSum) VALUES"
            " (1, '5', '2024-03-28', '2024-03-01', 1, 1, 0, 1700.5, 0, 0),"
            " (2, '6а', '2024-03-29', '2024-03-01', 1, 1, 0, 70, 0, 0),"
            " (3, '7', '2024-03-30', '2024-03-01', 1, 1, 0, 10, 0, 10);"
            "INSERT INTO LSLPVed (VedCode, EmpCode, SalSum, PaySum, DepSum) VALUES (1, 1, 1500.5, 0, 0),"
            " (1, 2, 200, 0, 0), (2, 3, 70, 0, 0), (3, 3, 10, 0, 10);"
            "SELECT setval(pg_get_serial_sequence('lshpved', 'vedkey'), 10)"));
        Remember(1, 1);
        ASSERT_TRUE(Start());
        // Runs for each modal dialog, also for one opened from inside another's step. take()
        // removes the step before it runs, so it serves one dialog and may itself add new steps to
        // the table.
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            auto step = steps_.take(dialog.objectName());
            if (step)
                step(dialog);
            // A dialog that has no step, or whose step left it open, is cancelled here. Otherwise
            // its modal loop would never end and the test would hang.
            if (dialog.isVisible() && dialog.result() == 0)
                dialog.reject();
        });
    }
    void TearDown() override
    {
        // The list and its cards are children of this widget, so they are gone before the driver
        // and before the base fixture closes the database they read from.
        delete main_;
        driver_.reset();
        WgbkStartTest::TearDown();
    }
    // Opens the list the way the menu does, by the command's name, and returns a window owned by
    // main_. Calls within one test share the same parent. The checks are EXPECT and not ASSERT,
    // because ASSERT cannot be used in a function that returns a value.
    TGridBankExportHdr* OpenList()
    {
        if (!main_)
            main_ = new QWidget;
        const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("nBankExport"));
        EXPECT_NE(command, nullptr);
        (*command)(main_);
        QApplication::processEvents();
        auto* list = main_->findChild<TGridBankExportHdr*>();
        EXPECT_NE(list, nullptr);
        list->show();
        QApplication::processEvents();
        return list;
    }
    // Presses the toolbar button that belongs to an action. Triggering the action would also work
    // on a hidden button, so the button has to be visible and enabled first. A failed ASSERT
    // leaves this helper but not the calling test, which goes on to its own checks.
    static void Click(QWidget* owner, const char* name)
    {
        auto* action = owner->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        QWidget* tool = nullptr;
        for (QToolBar* bar : owner->findChildren<QToolBar*>())
            if (QWidget* w = bar->widgetForAction(action))
                tool = w;
        // widgetForAction gives null for a toolbar that does not hold the action, so tool stays
        // null when no toolbar has it.
        ASSERT_TRUE(tool && tool->isVisible() && tool->isEnabled()) << name;
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    static void Ok(QDialog& dialog)
    {
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QApplication::processEvents();
    }
    // Marks the sheets of the chooser whose text starts with the numbers.
    static void Mark(QDialog& chooser, const QStringList& numbers)
    {
        auto* list = chooser.findChild<QListWidget*>(QStringLiteral("lbSheets"));
        for (int i = 0; i < list->count(); ++i)
            for (const QString& n : numbers)
                if (list->item(i)->text().startsWith(QStringLiteral("№ ") + n + u' ')) {
                    list->setCurrentRow(i);
                    // Space turns the mark over, so the sheet has to be unmarked before.
                    QTest::keyClick(list, Qt::Key_Space);
                }
    }
    // One word group for each registry, such as "4/2024-04-02/2024-03-01/1/0/Аванс". concat_ws
    // leaves out a NULL together with its slash, so a missing period shortens the string. An empty
    // table gives an empty string.
    QString Registries()
    {
        return Scalar(
            QStringLiteral("SELECT COALESCE(string_agg(concat_ws('/', RegNum, RegDate, VedPer, Place, IsClosed,"
                           " Comm), ' ' ORDER BY RegNum, Id), '') FROM ZpBankExportHdr"));
    }
    // Each line reads employee:sum:sheet, as in "1:1500.50:1"; sheet 0 is a line that came from no
    // sheet. The cast fixes two decimals, so 200 reads "200.00". Lines of all registries are
    // listed together, in the order they were added.
    QString Lines()
    {
        return Scalar(QStringLiteral("SELECT COALESCE(string_agg(EmpCode || ':' || BankSum::numeric(19,2) || ':' ||"
                                     " COALESCE(VedCode,0), ' ' ORDER BY Id), '') FROM ZpBankExportLst"));
    }
    // A sheet shows its closing date or "open", in key order, so one comparison also proves that
    // the other sheets were left alone.
    QString SheetStates()
    {
        return Scalar(
            QStringLiteral("SELECT string_agg(VedNum || '=' || COALESCE(ClsDate::text,'open'), ' ' ORDER BY VedKey)"
                           " FROM LSHPVed"));
    }

    QWidget* main_ = nullptr;
    std::unique_ptr<ModalDriver> driver_;
    // Keyed by the dialog's object name. The steps capture the locals of a test by reference,
    // which holds because they run during a click inside that test.
    QHash<QString, std::function<void(QDialog&)>> steps_;
};

// One good sheet and one refused in the same choice: "7" has a deponent and is named in the
// message, while "5" goes in all the same. Sheet "6а" is not chosen and must stay open.
TEST_F(BankRegistryWindows, a_clerk_adds_a_registry_takes_sheets_into_it_and_sees_refusals_and_the_total)
{
    // The new registry takes its date from today, and the sheet it takes is closed with the same
    // date, so both can be compared with 2024-04-10.
    const FixedToday today(TDateTime::FromDate(2024, 4, 10));
    TGridBankExportHdr* list = OpenList();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Реестр перечислений в банк"));
    QString sum;
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
        auto* pages = card.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        // Brings the page with the lines to the front. The events are processed so that its
        // toolbar is really visible when Click asks for it.
        pages->setCurrentIndex(0);
        QApplication::processEvents();
        auto* lines = card.findChild<TGridBankExportLst*>();
        ASSERT_NE(lines, nullptr);
        // Prepared before the click that needs it, because the chooser is modal and the click
        // returns only after it has closed.
        steps_[QStringLiteral("BankSheetChooser")] = [&](QDialog& chooser) {
            EXPECT_NE(qobject_cast<TBankSheetChooser*>(&chooser), nullptr);
            Mark(chooser, {QStringLiteral("5"), QStringLiteral("7")});
            Ok(chooser);
        };
        Click(lines, "btnFromVed");
        sum = card.findChild<QLabel*>(QStringLiteral("lSum"))->text();
        auto* comm = card.findChild<QComboBox*>(QStringLiteral("eComm"));
        // Emptied first, so that a comment offered by the card does not end up in front of the
        // typed one. The text has a quote, a backslash, a semicolon and dashes to show that it is
        // stored unchanged.
        comm->lineEdit()->clear();
        TypeText(comm->lineEdit(), QStringLiteral("Зарплата 'март' \\ ; -- конец"));
        Shot(card, "bankexport-card.png");
        Ok(card);
    };
    Click(list, "BtnAdd");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Были ошибки в ведомостях:\r\n7-с депонентом")});
    EXPECT_EQ(sum, QStringLiteral("1 700,50"));
    EXPECT_EQ(Registries(), QStringLiteral("1/2024-04-10/2024-03-01/1/0/Зарплата 'март' \\ ; -- конец"));
    // The remembered comments are one text joined by ";".
    EXPECT_EQ(TFormBankExport::RememberedComments().value(0), QStringLiteral("Зарплата 'март' \\ , -- конец"));
    EXPECT_EQ(Lines(), QStringLiteral("1:1500.50:1 2:200.00:1"));
    EXPECT_EQ(SheetStates(), QStringLiteral("5=2024-04-10 6а=open 7=open"));
    TLwDataSet* rows = list->GetDataSet();
    ASSERT_EQ(rows->RowCount(), 1);
    QString shown = rows->RowText(0, rows->FieldIndex(QStringLiteral("RSum")));
    // Thousands may be separated by a no-break space or a narrow one, depending on the locale.
    // Both become a plain space before the comparison.
    shown.replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
    EXPECT_EQ(shown, QStringLiteral("1 700,50р."));
    EXPECT_EQ(rows->RowText(0, rows->FieldIndex(QStringLiteral("VedPer"))), QStringLiteral("03.2024"));
    Shot(*list, "bankexport-list.png");
}

// Lines are written to the database while the card is still open, as the check before the cancel
// shows. Cancelling therefore has to undo real work: delete the line, open sheet "6а" again and
// remove the new registry.
TEST_F(BankRegistryWindows, cancelling_a_new_registry_gives_its_sheets_back_and_leaves_no_registry)
{
    TGridBankExportHdr* list = OpenList();
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
        card.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
        QApplication::processEvents();
        steps_[QStringLiteral("BankSheetChooser")] = [&](QDialog& chooser) {
            Mark(chooser, {QStringLiteral("6а")});
            Ok(chooser);
        };
        Click(card.findChild<TGridBankExportLst*>(), "btnFromVed");
        EXPECT_EQ(Lines(), QStringLiteral("3:70.00:2"));
        auto* cancel = card.findChild<QPushButton*>(QStringLiteral("BtnCancel"));
        ASSERT_TRUE(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    Click(list, "BtnAdd");
    EXPECT_EQ(Registries(), QString());
    EXPECT_EQ(Lines(), QString());
    EXPECT_EQ(SheetStates(), QStringLiteral("5=open 6а=open 7=open"));
}

// A sheet is paid as a whole or not at all, so one of its lines cannot go alone. The registry here
// holds both lines of sheet "5" and one line of 9.00 typed by hand, which must survive.
TEST_F(BankRegistryWindows, a_line_of_a_sheet_is_deleted_with_its_whole_sheet_after_the_question)
{
    // Puts the sheet into the state it has once a registry took it: closed, with the paid sums
    // equal to the salary sums. Removing it has to reset both.
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed, Place) VALUES (4, '4', '2024-04-02', 0, 1);"
        "UPDATE LSHPVed SET ClsDate='2024-04-02', PaySum=SalSum WHERE VedKey=1; UPDATE LSLPVed SET PaySum=SalSum WHERE "
        "VedCode=1;"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum, VedCode) VALUES (4, 1, 1500.5, 1), (4, 2, 200, 1), "
        "(4, 3, 9, 0)"));
    TGridBankExportHdr* list = OpenList();
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
        card.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
        QApplication::processEvents();
        auto* lines = card.findChild<TGridBankExportLst*>();
        // The first row is Иванов's line from sheet "5"; the buttons go by the current row.
        lines->GetDataSet()->SetCurrentRow(0);
        QApplication::processEvents();
        // A line that came from a sheet cannot be edited. The button may be missing or disabled;
        // either will do.
        EXPECT_FALSE(lines->findChild<QAction*>(QStringLiteral("BtnChange"))
                     && lines->findChild<QAction*>(QStringLiteral("BtnChange"))->isEnabled());
        // First the refusal: with No all three lines are still there. The answer has to be ready
        // before the click that asks the question.
        dialogs_.AnswerMessage(mrNo);
        Click(lines, "BtnDelete");
        EXPECT_EQ(Lines(), QStringLiteral("1:1500.50:1 2:200.00:1 3:9.00:0"));
        dialogs_.AnswerMessage(mrYes);
        Click(lines, "BtnDelete");
        // The total on the card follows the deletion at once: 1709.50 less 1700.50 leaves 9.00.
        EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("lSum"))->text(), QStringLiteral("9,00"));
        Ok(card);
    };
    Click(list, "BtnChange");
    EXPECT_EQ(
        dialogs_.MessageTexts().value(0),
        QStringLiteral("Данная запись добавлена по ведомости № 5\r\nБудут удалены все суммы по данной ведомости.\r\n"
                       "Продолжить?"));
    EXPECT_EQ(Lines(), QStringLiteral("3:9.00:0"));
    EXPECT_EQ(SheetStates(), QStringLiteral("5=open 6а=open 7=open"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PaySum::numeric(19,2) FROM LSHPVed WHERE VedKey=1")),
              QStringLiteral("0.00"));
}

// Closing is a yes-or-no step that locks the registry against change and deletion, while exporting
// from it goes on working afterwards. The second half replaces entries in the table of export
// actions, which the whole test program shares.
TEST_F(BankRegistryWindows, closing_a_registry_asks_then_locks_it_and_an_export_without_a_writer_says_so)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed, Place) VALUES (4, '4', '2024-04-02', 0, 1);"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (4, 3, 9)"));
    TGridBankExportHdr* list = OpenList();
    EXPECT_EQ(list->BtnCloseBE()->text(), QStringLiteral("Закрыть реестр"));
    // No leaves the registry open, so the same button can be pressed again for Yes. After that its
    // text offers the opposite action.
    dialogs_.AnswerMessage(mrNo);
    Click(list, "btnCloseBE");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsClosed FROM ZpBankExportHdr")), QStringLiteral("0"));
    dialogs_.AnswerMessage(mrYes);
    Click(list, "btnCloseBE");
    EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Закрытие реестра"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT IsClosed FROM ZpBankExportHdr")), QStringLiteral("1"));
    EXPECT_EQ(list->BtnCloseBE()->text(), QStringLiteral("Открыть реестр"));
    // Closed rows have a style of their own in the grid, at index 1, and its caption is what the
    // clerk reads as the explanation of the colour.
    EXPECT_EQ(GetBEGridStyle().GetRowStyleIndex(*list->GetDataSet(), 0), 1);
    EXPECT_EQ(GetBEGridStyle().Item(1).Caption, QStringLiteral("Закрыт"));
    EXPECT_FALSE(list->findChild<QAction*>(QStringLiteral("BtnChange"))->isEnabled());
    EXPECT_FALSE(list->findChild<QAction*>(QStringLiteral("BtnDelete"))->isEnabled());

    dialogs_.Clear();
    // The sheets' commands register the real writer; without one the list
    // says the format is not there.
    const TBankExportAction forBank = FindBankExportAction(QStringLiteral("btnForBank"));
    ASSERT_TRUE(bool(forBank));
    RegisterBankExportAction(QStringLiteral("btnForBank"), nullptr);
    Click(list, "btnForBank");
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Этот формат выгрузки недоступен")});
    // The real writer returns at once after the check and is then used itself, to write an actual
    // file.
    RegisterBankExportAction(QStringLiteral("btnForBank"), forBank);
    dialogs_.Clear();
    QTemporaryDir files;
    const QString dbf = files.filePath(QStringLiteral("IMPORT.DBF"));
    dialogs_.AnswerFile(dbf);
    Click(list, "btnForBank");
    EXPECT_TRUE(QFileInfo::exists(dbf));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт завершен")});
    dialogs_.Clear();
    int seen = 0;
    const TBankExportAction save = FindBankExportAction(QStringLiteral("btnSave"));
    ASSERT_TRUE(bool(save));
    RegisterBankExportAction(QStringLiteral("btnSave"), [&](const TBankExportRequest& r) {
        seen = r.RegistryId;
        EXPECT_EQ(r.Row.value(QStringLiteral("RegNum")).toString(), QStringLiteral("4"));
        return false;
    });
    list->RunExport(QStringLiteral("btnSave"), true);
    // The program's writer goes back for the tests after this one.
    RegisterBankExportAction(QStringLiteral("btnSave"), save);
    EXPECT_EQ(seen, 4);
}

// The registry is closed on purpose: the spreadsheet forms have to stay available for it. The test
// looks at the menus first and then at what each kind sends to its action.
TEST_F(BankRegistryWindows, the_spreadsheet_registries_offer_their_kinds_and_run_on_the_current_registry)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed, Place) VALUES (4, '4', '2024-04-02', 1, 1);"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (4, 3, 9)"));
    TGridBankExportHdr* list = OpenList();
    auto* excel = list->findChild<TRepMenuItem*>(QStringLiteral("nPrintReestrExcel"));
    auto* alfa = list->findChild<TRepMenuItem*>(QStringLiteral("nPrintReestrAlfa"));
    ASSERT_TRUE(excel && alfa);
    EXPECT_EQ(excel->text(), QStringLiteral("Печать реестра (Excel)"));
    EXPECT_TRUE(excel->isVisible());
    EXPECT_TRUE(alfa->isVisible());
    // Collects the captions in menu order, since the positions are used further down to trigger
    // the kinds.
    auto captions = [](TRepMenuItem* item) {
        QStringList texts;
        for (TRepMenuItem* kind : item->KindItems())
            texts << kind->text();
        return texts;
    };
    // The two menus are not alike. The second has no preview or settings but has one more template
    // entry, so the same position means different things in each.
    EXPECT_EQ(captions(excel), (QStringList{QStringLiteral("Печать"), QStringLiteral("Просмотр"),
                                            QStringLiteral("Настройка"), QStringLiteral("Редакция шаблона")}));
    EXPECT_EQ(captions(alfa), (QStringList{QStringLiteral("Печать"), QStringLiteral("Редакция шаблона"),
                                           QStringLiteral("Редакция шаблона файла (дополнительный)")}));
    // "Печать реестра (Excel)" follows "Печать реестра"; the bank's form
    // ends the menu.
    const QList<QAction*> prints = excel->associatedObjects().isEmpty()
                                       ? QList<QAction*>{}
                                       : qobject_cast<QMenu*>(excel->associatedObjects().first())->actions();
    // Also stops the test when the item is in no menu, because the list is empty then and the
    // lines below need its elements.
    ASSERT_GE(prints.size(), 4);
    EXPECT_EQ(prints.at(prints.indexOf(excel) - 1)->objectName(), QStringLiteral("nPrintReestr"));
    EXPECT_EQ(prints.last(), alfa);

    QStringList seen;
    const TBankExportAction excelAction = FindBankExportAction(QStringLiteral("nPrintReestrExcel"));
    const TBankExportAction alfaAction = FindBankExportAction(QStringLiteral("nPrintReestrAlfa"));
    ASSERT_TRUE(excelAction && alfaAction) << "the sheets' commands register both";
    // Writes each request down as "registry kind report". The kind is a code and not the position
    // in the menu: the second entry sends 2 and the fourth sends 7.
    auto record = [&](const TBankExportRequest& r) {
        seen << QStringLiteral("%1 %2 %3").arg(r.RegistryId).arg(r.Kind).arg(r.ReportName);
        return false;
    };
    RegisterBankExportAction(QStringLiteral("nPrintReestrExcel"), record);
    RegisterBankExportAction(QStringLiteral("nPrintReestrAlfa"), record);
    excel->KindItems().at(1)->trigger();
    excel->KindItems().at(3)->trigger();
    alfa->KindItems().at(0)->trigger();
    // The additional template has the same kind, 7, as the main one. The report name is what tells
    // them apart.
    alfa->KindItems().at(2)->trigger();
    // Put back before the comparison, because the last step needs the real action again.
    RegisterBankExportAction(QStringLiteral("nPrintReestrExcel"), excelAction);
    RegisterBankExportAction(QStringLiteral("nPrintReestrAlfa"), alfaAction);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("4 2 Реестр для зачисления денежных средств"),
                                 QStringLiteral("4 7 Реестр для зачисления денежных средств"),
                                 QStringLiteral("4 1 Реестр для АЛЬФА-Банка"),
                                 QStringLiteral("4 7 Реестр для АЛЬФА-Банка (дополнительный)")}));

    // Without a template the real item says so.
    dialogs_.Clear();
    excel->KindItems().at(0)->trigger();
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
}

// Two sheets and one hand-typed line go with the registry. Message 0 is the question and message 1
// the notice, hence value(1).
TEST_F(BankRegistryWindows, a_registry_deleted_from_the_list_gives_its_sheets_back_and_says_so)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed, Place) VALUES (4, '4', '2024-04-02', 0, 1);"
        "UPDATE LSHPVed SET ClsDate='2024-04-02', PaySum=SalSum WHERE VedKey IN (1,2);"
        "UPDATE LSLPVed SET PaySum=SalSum WHERE VedCode IN (1,2);"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum, VedCode) VALUES (4, 1, 1500.5, 1), (4, 2, 200, 1),"
        " (4, 3, 70, 2), (4, 3, 5, 0)"));
    TGridBankExportHdr* list = OpenList();
    dialogs_.AnswerMessage(mrYes);
    Click(list, "BtnDelete");
    EXPECT_EQ(dialogs_.MessageTexts().value(1),
              QStringLiteral("Платежные ведомости открыты и все задания по ним удалены."));
    EXPECT_EQ(Registries(), QString());
    EXPECT_EQ(Lines(), QString());
    EXPECT_EQ(SheetStates(), QStringLiteral("5=open 6а=open 7=open"));
    EXPECT_EQ(list->GetDataSet()->RowCount(), 0);
}

// The log is shared by the whole program, so a second entry about a formula is written as well and
// must not appear in the window.
TEST_F(BankRegistryWindows, the_save_history_lists_the_saves_of_registries_only)
{
    // The doubled quotes are SQL's way of writing one, so the stored text reads 'a;b' in single
    // quotes. It ends in a space, which is trimmed when the rows are read.
    db_.Connection().Exec(
        QStringLiteral("SELECT LwWriteLog('Сохранение реестра', 'ZpBankExportHdr', 'Реестр № 4 в файл ''a;b'' ');"
                       "SELECT LwWriteLog('ZpUpdFrm', 'ZpFrms', 'Обновление формулы')"));
    TGridBankExportHdr* list = OpenList();
    QString title;
    QStringList texts;
    QStringList users;
    bool historyWindow = false;
    // This window is read through a replaced modal runner. The function shows it, copies title and
    // rows, and returns as if the clerk had closed it. The previous runner is put back right after
    // the action.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& history) -> int {
        historyWindow = qobject_cast<TReestrSaveEventsGrid*>(&history) != nullptr;
        history.show();
        QApplication::processEvents();
        title = history.windowTitle();
        TLwDataSet* rows = history.GetDataSet();
        for (int i = 0; i < rows->RowCount(); ++i) {
            texts << rows->RowText(i, rows->FieldIndex(QStringLiteral("Comm"))).trimmed();
            users << rows->RowText(i, rows->FieldIndex(QStringLiteral("UsrName")));
        }
        return QDialog::Rejected;
    });
    list->findChild<QAction*>(QStringLiteral("TBItem1"))->trigger();
    SetModalRunner(previous);
    EXPECT_TRUE(historyWindow);
    EXPECT_EQ(title, QStringLiteral("История сохранений реестров"));
    EXPECT_EQ(texts, QStringList{QStringLiteral("Реестр № 4 в файл 'a;b'")});
    // The name is asked from the server, because the log writes the database user and it can
    // differ from machine to machine.
    EXPECT_EQ(users, QStringList{Scalar(QStringLiteral("SELECT user_name()"))});
}

// The original is closed and numbered 12. The copy takes its date, period, place and comment but
// gets number 13 and is open. The one line listed afterwards is the original's.
TEST_F(BankRegistryWindows, a_copy_is_a_new_open_registry_with_the_next_number_and_no_lines)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place, Comm, SavesCount) VALUES"
        " (4, '12', '2024-04-02', '2024-03-01', 1, 1, 'Аванс', 3);"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (4, 3, 9)"));
    TGridBankExportHdr* list = OpenList();
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) { Ok(card); };
    Click(list, "BtnCopy");
    EXPECT_EQ(Registries(), QStringLiteral("12/2024-04-02/2024-03-01/1/1/Аванс 13/2024-04-02/2024-03-01/1/0/Аванс"));
    EXPECT_EQ(Lines(), QStringLiteral("3:9.00:0"));
}

// The registry holds Сидоров of place 1 and a person of place 2. A clerk of branch 1 may open it
// but not save it, as saving would touch people who are not his.
TEST_F(BankRegistryWindows, a_clerk_of_one_branch_only_views_a_registry_with_people_of_another)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place) VALUES (9, '9', 'Чужой Сотрудник', 2);"
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed, Place) VALUES (4, '4', '2024-04-02', 0, 0);"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (4, 3, 9), (4, 9, 5)"));
    SetCurCou(1);
    TGridBankExportHdr* list = OpenList();
    // Only his own branch's part of the registry is listed.
    ASSERT_EQ(list->GetDataSet()->RowCount(), 1);
    // Starts as true, so the check at the end fails if the card never opened.
    bool okShown = true;
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
        okShown = card.findChild<QPushButton*>(QStringLiteral("BtnOk"))->isVisible();
        card.reject();
    };
    Click(list, "BtnChange");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("В реестре есть люди из других RUZ. Только просмотр.")});
    EXPECT_FALSE(okShown);
    // The branch is kept for the whole program, so the next test must not inherit it.
    SetCurCou(0);
}

// Registry 4 has 600 + 500 = 1100 in March at place 1, registry 5 has 70 in February at place 3.
// Each filter should leave exactly one of them, and each is switched off before the next so that
// they do not combine.
TEST_F(BankRegistryWindows, the_list_filters_by_period_place_and_a_summed_bound)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place) VALUES"
        " (4, '4', '2024-04-02', '2024-03-01', 0, 1), (5, '5', '2024-03-02', '2024-02-01', 0, 3);"
        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (4, 1, 600), (4, 2, 500), (5, 3, 70)"));
    // A clerk of the head branch, who looks into every place.
    SetCurCou(20);
    TGridBankExportHdr* list = OpenList();
    // Reads the list again under the present filters and returns the numbers shown, joined by
    // commas.
    const auto numbers = [list] {
        list->Reopen();
        QStringList n;
        TLwDataSet* rows = list->GetDataSet();
        for (int i = 0; i < rows->RowCount(); ++i)
            n << rows->RowText(i, rows->FieldIndex(QStringLiteral("RegNum")));
        return n.join(u',');
    };
    TDBFlt* filter = list->GetFilter();
    // Finds a filter field by its name and gives null when there is none.
    const auto field = [filter](const char* name) -> TFltField* {
        for (int i = 0; i < filter->Count(); ++i)
            if (filter->Fields(i)->Name() == QString::fromLatin1(name))
                return filter->Fields(i);
        return nullptr;
    };
    EXPECT_EQ(numbers(), QStringLiteral("4,5"));
    TFltField* period = field("FltVedPer");
    ASSERT_NE(period, nullptr);
    period->SetIsOn(true); // the place's month, March 2024
    EXPECT_EQ(numbers(), QStringLiteral("4"));
    period->SetIsOn(false);
    TFltField* place = field("FltPlace");
    ASSERT_NE(place, nullptr);
    place->SetRowText(0, QStringLiteral("3"));
    place->SetIsOn(true);
    EXPECT_EQ(numbers(), QStringLiteral("5"));
    place->SetIsOn(false);
    TFltField* sum = field("FltBankSum");
    // No single line reaches 1000, so registry 4 passes only if the bound is held against the sum
    // of its lines. The typed text is enough to put this filter to work.
    sum->SetRowText(0, QStringLiteral("от 1000"));
    EXPECT_EQ(numbers(), QStringLiteral("4"));
    SetCurCou(0);
}

// The registry is always dated 15 March 2024 and the clerk changes that to 2 April. The expected
// period depends on whether the old one was the month of the old date.
struct ExportPeriodCase {
    const char* period; // the registry's period before the date is changed
    const char* after;
};

TEST_F(BankRegistryWindows, the_period_follows_a_changed_date_unless_set_to_another_month_by_hand)
{
    // A period of March equals the month of the old date and moves on to April. January was set by
    // hand, as it differs from that month, and has to stay.
    const QList<ExportPeriodCase> cases{{"2024-03-01", "2024-04-01"}, {"2024-01-01", "2024-01-01"}};
    for (const ExportPeriodCase& c : cases) {
        db_.Connection().Exec(
            QStringLiteral("DELETE FROM ZpBankExportHdr;"
                           "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place)"
                           " VALUES (4, '4', '2024-03-15', '%1', 0, 1)")
                .arg(QString::fromLatin1(c.period)));
        TGridBankExportHdr* list = OpenList();
        // The registry is deleted and inserted again in each round, so the list must be read anew
        // before a row of it is opened.
        list->Reopen();
        steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
            auto* date = card.findChild<TDateEdit*>(QStringLiteral("eRegDate"));
            date->setFocus();
            QApplication::processEvents();
            ModalDriver::Retype(date, QStringLiteral("02042024"));
            // Leaving the field completes the typed date, and the period can follow it before the
            // card is saved.
            ModalDriver::Key(Qt::Key_Tab);
            QApplication::processEvents();
            Ok(card);
        };
        Click(list, "BtnChange");
        EXPECT_EQ(Scalar(QStringLiteral("SELECT RegDate || ' ' || VedPer FROM ZpBankExportHdr")),
                  QStringLiteral("2024-04-02 ") + QString::fromLatin1(c.after))
            << c.period;
    }
}

// Козлов has two results calculated in March, 100 and 25.50 for different months, which become one
// line of 125.50. Иванов's 1500.50 is already on sheet "5" and would be paid twice, so he is left
// out with a message.
TEST_F(BankRegistryWindows, adding_from_results_asks_the_month_and_code_and_leaves_out_what_a_sheet_pays)
{
    db_.Connection().Exec(QStringLiteral(
        "INSERT INTO ZpEmp (KeyEmp, TabNum, Fio, Place, MainSpr, MainCode) VALUES (4, '4', 'Козлов Кирилл', 1, 2, 504);"
        "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, ClcID, Place) VALUES"
        " (4, 1, '2024-03-01', '2024-03-01', 100, 1, 1), (4, 1, '2024-03-01', '2024-02-01', 25.5, 1, 1),"
        " (1, 1, '2024-03-01', '2024-03-01', 1500.5, 1, 1);"
        "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, VedPer, IsClosed, Place) VALUES (4, '4', '2024-04-02', "
        "'2024-03-01', 0, 1)"));
    TGridBankExportHdr* list = OpenList();
    QString sum;
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
        card.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
        QApplication::processEvents();
        auto* lines = card.findChild<TGridBankExportLst*>();
        steps_[QStringLiteral("BankListParams")] = [&](QDialog& params) {
            EXPECT_NE(qobject_cast<TBankListParams*>(&params), nullptr);
            EXPECT_EQ(params.windowTitle(), QStringLiteral("Определяем параметры списка"));
            // The month is left as the dialog offers it, and the code has to be given by the
            // clerk. The refusal is the first of the two messages compared below.
            Ok(params); // no code yet: refused, the dialog stays
            EXPECT_TRUE(params.isVisible());
            auto* code = params.findChild<QLineEdit*>(QStringLiteral("FltNu"));
            ModalDriver::Retype(code, QStringLiteral("1"));
            Ok(params);
        };
        // Triggered directly and not through Click, which looks for a button on a toolbar.
        lines->findChild<QAction*>(QStringLiteral("nAddList"))->trigger();
        QApplication::processEvents();
        sum = card.findChild<QLabel*>(QStringLiteral("lSum"))->text();
        Ok(card);
    };
    Click(list, "BtnChange");
    EXPECT_EQ(
        dialogs_.MessageTexts(),
        (QStringList{QStringLiteral("Укажите код Н/У"),
                     QStringLiteral("Не добавлены работники, которым суммы за этот месяц уже выплачены по ведомости"
                                    " или реестру: 1")}));
    EXPECT_EQ(Lines(), QStringLiteral("4:125.50:0"));
    EXPECT_EQ(sum, QStringLiteral("125,50"));
}

} // namespace

// The third way to a line, besides sheets and results. It belongs to no sheet, so the last part of
// the string is 0. The fixture can be used here because it is in the same source file.
TEST_F(BankRegistryWindows, a_line_typed_by_hand_on_its_card_is_written_with_its_employee_and_sum)
{
    TGridBankExportHdr* list = OpenList();
    // Set inside the step, so it also shows that the step ran for a window of the right class.
    bool lineCard = false;
    steps_[QStringLiteral("FormBankExport")] = [&](QDialog& card) {
        card.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(0);
        QApplication::processEvents();
        auto* lines = card.findChild<TGridBankExportLst*>();
        ASSERT_NE(lines, nullptr);
        steps_[QStringLiteral("FormBankExportLst")] = [&](QDialog& line) {
            lineCard = qobject_cast<TFormBankExportLst*>(&line) != nullptr;
            auto* emp = line.findChild<QLineEdit*>(QStringLiteral("eEmpCode"));
            ASSERT_NE(emp, nullptr);
            ModalDriver::Retype(emp, QStringLiteral("2"));
            // Leaves the employee field, so the code counts as entered before the sum is typed.
            QTest::keyClick(emp, Qt::Key_Tab);
            ModalDriver::Retype(line.findChild<QLineEdit*>(QStringLiteral("eBankSum")), QStringLiteral("123,45"));
            Shot(line, "bankexport-line.png");
            // F2 confirms the line card. The sum is typed with a decimal comma and stored as
            // 123.45.
            QTest::keyClick(&line, Qt::Key_F2);
            QApplication::processEvents();
        };
        Click(lines, "BtnAdd");
        Ok(card);
    };
    Click(list, "BtnAdd");
    EXPECT_TRUE(lineCard);
    EXPECT_EQ(Lines(), QStringLiteral("2:123.45:0"));
}
