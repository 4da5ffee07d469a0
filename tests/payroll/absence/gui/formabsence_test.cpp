#include "tests/payroll/absence/gui/absencewindows.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/util/dates.h"
#include "payroll/absence/gui/gridclcval.h"
#include "payroll/calc/gui/formcalc.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/support/modalwatchdog.h"
#include "tests/support/runpython.h"
#include "tests/support/shots.h"
#include "tests/support/xlsxread.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// Cards opened by a clerk from the registers. Besides absencedata.h: 206 a
// vacation of employee 6 whose task carries the flags 1, 8 and 16.
class AbsenceCards : public AbsenceWindowsTest {
protected:
    void SetUp() override
    {
        AbsenceWindowsTest::SetUp();
        Exec(QStringLiteral(
            "INSERT INTO ZpZdn(KeyZdn, EmpCode, NuCode, CalcMY, RepMY, ClcID, BegDate, EndDate, pDays, Place, ZdPrz,"
            " Calced, Podr, Kat, GrpCode, GrpZdn) VALUES (206, 6, 500, DATE '2024-03-01', DATE '2024-03-01', 1,"
            " DATE '2024-03-11', DATE '2024-03-22', 12, 1, 25, 0, 11, 12, 13, 0)"));
    }
    static QString Text(QDialog& card, const char* name) { return Child<QLineEdit>(card, name)->text(); }
    static void ChooseCalc(QDialog& card, int id)
    {
        auto* box = Child<QComboBox>(card, "eClc");
        box->setFocus();
        box->setCurrentIndex(box->findData(id));
    }
};

} // namespace

// A clerk adds a certificate: the days give the end on the code's calendar,
// the code brings the employee's characteristics, and the saved task holds
// what the card showed.
TEST_F(AbsenceCards, a_new_certificate_counts_its_end_and_is_saved_with_the_employees_characteristics)
{
    Open<TGridBol>();
    QString end, month;
    Step(QStringLiteral("FormBol"), [&](QDialog& card) {
        Type(card, "eEmpCode", QStringLiteral("41"));
        Type(card, "eNUCode", QStringLiteral("400"));
        ChooseCalc(card, 1);
        Type(card, "eBegDate", QStringLiteral("29022024"));
        Type(card, "ePDays", QStringLiteral("5"));
        end = Text(card, "eEndDate");
        month = Child<QDateEdit>(card, "eRepMY")->date().toString(QStringLiteral("MM.yyyy"));
        Shot(card, "formbol");
        PressOk(card);
    });
    Press("BtnAdd");
    EXPECT_EQ(end, QStringLiteral("04.03.2024"));
    EXPECT_EQ(month, QStringLiteral("02.2024"));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT concat_ws('|', EmpCode, NuCode, ClcID, BegDate, EndDate, pDays, pPrc, CalcMY, RepMY, Podr,"
                  " Kat, GrpCode, Place, COALESCE(GrpZdn,0), COALESCE(FixSum,0), COALESCE(cSum,0))"
                  " FROM ZpZdn WHERE EmpCode=6 AND NuCode=400")),
              QStringLiteral("6|400|1|2024-02-29|2024-03-04|5|100|2024-03-01|2024-02-01|11|12|13|1|0|0|0"));
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u';').toStdString();
}

// A code that is no sick-leave code is refused, and nothing is written.
TEST_F(AbsenceCards, a_code_outside_the_settings_is_refused)
{
    Open<TGridBol>();
    Step(QStringLiteral("FormBol"), [&](QDialog& card) {
        Type(card, "eEmpCode", QStringLiteral("41"));
        Type(card, "eNUCode", QStringLiteral("101"));
        ChooseCalc(card, 1);
        Type(card, "eBegDate", QStringLiteral("04032024"));
        PressOk(card);
        EXPECT_TRUE(card.isVisible());
        card.reject();
    });
    Press("BtnAdd");
    EXPECT_TRUE(Messages().contains(QStringLiteral("Код 101 не найден или не допускает ввода заданий")))
        << Messages().join(u';').toStdString();
    // Documents 202 and 206 only.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpZdn WHERE EmpCode=6 AND CalcMY=DATE '2024-03-01'")), 2);
}

// A vacation of calendar days without its holidays: the 8th of March moves
// the end a day; the working days leave the weekends out; saving keeps the
// task's other flags.
TEST_F(AbsenceCards, a_vacation_counts_its_days_and_keeps_its_flags)
{
    Open<TGridOtp>();
    ClickRow(206);
    QString calendarEnd, workDays, typeShown;
    Step(QStringLiteral("FormOtp"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormAbsence&>(dialog);
        typeShown = card.ETypeDays()->currentText();
        EXPECT_TRUE(Child<QCheckBox>(card, "eVirtual")->isChecked());
        // Days typed while the end is given leave the end; the new start
        // then counts the end from them.
        Type(card, "ePDays", QStringLiteral("7"));
        Type(card, "eBegDate", QStringLiteral("04032024"));
        calendarEnd = Text(card, "eEndDate");
        // The clerk switches to working days: the days are counted anew.
        card.ETypeDays()->setFocus();
        QTest::keyClick(card.ETypeDays(), Qt::Key_Down);
        QApplication::processEvents();
        workDays = Text(card, "ePDays");
        PressOk(card);
    });
    Press("BtnChange");
    EXPECT_EQ(typeShown, QStringLiteral("Календарные"));
    EXPECT_EQ(calendarEnd, QStringLiteral("11.03.2024"));
    // 4..11 March less the weekend: the calendar's 8th keeps its norm (a
    // working day counts by its norm, not by the holiday mark).
    EXPECT_EQ(workDays, QStringLiteral("6"));
    EXPECT_EQ(Row(QStringLiteral("BegDate, EndDate, pDays, ZdPrz"), 206), QStringLiteral("2024-03-04|2024-03-11|6|29"));
}

// "Продолжение": the choice lists the employee's other documents of the
// year; the chosen one names the caption; clearing the box unlinks.
TEST_F(AbsenceCards, a_continuation_is_chosen_among_the_employees_documents_and_cleared)
{
    Exec(QStringLiteral("UPDATE ZpZdn SET EmpCode=6 WHERE KeyZdn IN (201, 205);"
                        "UPDATE ZpZdn SET GrpZdn=0 WHERE KeyZdn=202"));
    Open<TGridBol>();
    ClickRow(202);
    QList<int> offered;
    QString caption, cleared;
    Step(QStringLiteral("GridBol"), [&](QDialog& dialog) {
        auto& choice = static_cast<TGridAbsence&>(dialog);
        TLwDataSet* rows = choice.GetDataSet();
        for (int r = 0; r < rows->RowCount(); ++r)
            offered << rows->RowValue(r, rows->FieldIndex(QStringLiteral("KeyZdn"))).toInt();
        // The clerk stands on the January document and chooses it.
        rows->SetCurrentRow(offered.indexOf(205));
        QAction* select = choice.Button(QStringLiteral("BtnSelect"));
        ASSERT_TRUE(select && select->isEnabled());
        if (QWidget* tool = choice.ButtonBar()->widgetForAction(select); tool && tool->isVisible())
            QTest::mouseClick(tool, Qt::LeftButton);
        else
            select->trigger();
        QApplication::processEvents();
    });
    Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormAbsence&>(dialog);
        QTest::mouseClick(card.EGrpZdn(), Qt::LeftButton, Qt::NoModifier, QPoint(6, card.EGrpZdn()->height() / 2));
        QApplication::processEvents();
        caption = card.EGrpZdn()->text();
        PressOk(card);
    });
    Press("BtnChange");
    EXPECT_TRUE(opened.contains(QStringLiteral("GridBol"))) << opened.join(u',').toStdString();
    EXPECT_EQ(offered, (QList<int>{201, 205}));
    EXPECT_EQ(caption, QStringLiteral("Продолжение больничного листа от 09.01.2024"));
    EXPECT_EQ(Row(QStringLiteral("GrpZdn"), 202), QStringLiteral("205")) << Messages().join(u';').toStdString();

    ClickRow(202);
    Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormAbsence&>(dialog);
        EXPECT_TRUE(card.EGrpZdn()->isChecked());
        QTest::mouseClick(card.EGrpZdn(), Qt::LeftButton, Qt::NoModifier, QPoint(6, card.EGrpZdn()->height() / 2));
        cleared = card.EGrpZdn()->text();
        PressOk(card);
    });
    Press("BtnChange");
    EXPECT_EQ(cleared, QStringLiteral("Продолжение"));
    EXPECT_EQ(Row(QStringLiteral("GrpZdn"), 202), QStringLiteral("0"));
}

// "Рассчитать" on a document never saved writes it first, runs the
// employee's calculation and shows the values the calculation left.
TEST_F(AbsenceCards, calculate_saves_a_new_document_first_and_shows_its_values)
{
    TZpCalculator& calc = GetCalculator();
    calc.CalcMonth = TDateTime::FromDate(2024, 3, 1);
    calc.Place = 1;
    calc.Workers = 1;
    // The values the calculation leaves for the next task (key 101).
    Exec(QStringLiteral("INSERT INTO ZpClcVals(ZdCode, RowID, ColID, Fmt, NumVal, StrVal) VALUES"
                        " (101, 1, 1, 3, NULL, 'Месяц'), (101, 1, 2, 3, NULL, 'Сумма'),"
                        " (101, 2, 1, 3, NULL, 'Январь'), (101, 2, 2, 0, 1234.5, NULL)"));
    // The run's window stays until the clerk closes it after the run.
    ModalWatchdog::Plan plan([](QWidget* w) { return w->objectName() == QStringLiteral("FormCalc"); });
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w->objectName() != QStringLiteral("FormCalc"))
            return;
        auto* button = w->findChild<QAbstractButton*>(QStringLiteral("BtnCancel"));
        if (button && button->text() == QStringLiteral("Закрыть"))
            button->click();
    });
    closer.start();
    Open<TGridBol>();
    int runs = -1;
    QStringList values;
    int page = -1;
    Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormAbsence&>(dialog);
        Type(card, "eEmpCode", QStringLiteral("41"));
        Type(card, "eNUCode", QStringLiteral("400"));
        ChooseCalc(card, 1);
        Type(card, "eBegDate", QStringLiteral("04032024"));
        Type(card, "ePDays", QStringLiteral("3"));
        const int before = EnsureCalcForm().RunsFinished();
        QTest::mouseClick(card.BtnCalc(), Qt::LeftButton);
        QApplication::processEvents();
        runs = EnsureCalcForm().RunsFinished() - before;
        page = card.Pages()->currentIndex();
        if (TGridClcVal* grid = card.ValuesPage()) {
            TLwDataSet* rows = grid->GetDataSet();
            for (int r = 0; r < rows->RowCount(); ++r)
                values << grid->Values().Text(rows->RowValue(r, 0).toInt(), 1) + u'/'
                              + grid->Values().Text(rows->RowValue(r, 0).toInt(), 2);
            Shot(card, "clcvals");
        }
        // Leaving the card after the calculation keeps the calculated document.
        dialog.reject();
    });
    Press("BtnAdd");
    EXPECT_EQ(Row(QStringLiteral("EmpCode, NuCode, BegDate, EndDate, pDays"), 101),
              QStringLiteral("6|400|2024-03-04|2024-03-06|3"));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(page, 2);
    ASSERT_EQ(values.size(), 1);
    EXPECT_TRUE(values[0] == QStringLiteral("Январь/1 234,50") || values[0] == QStringLiteral("Январь/1234,50"))
        << values[0].toStdString();
    FreeCalcForm();
}

// The card's "Печать" → "Просмотр" writes the printed calculation and hands
// it to the spreadsheet program; the reader finds the values as printed.
// A template as a clerk would lay it out: the heading parameters, the five
// titles and the band "Lst_range" of one row.
const char* const kClcValTemplate = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Расчет'
ws['A1'] = '{Nach}'
ws['A2'] = 'За период {DatePer}'
ws['A3'] = '{FIO}'
ws['A4'] = '{Podr}'
for c, n in zip('ABCDE', range(1, 6)):
    ws[c + '5'] = '{Col%d}' % n
    ws[c + '6'] = '{Lst.Col%d}' % n
ws['D6'].number_format = '#,##0.00;; '
ws['A8'] = '{Date}'
wb.defined_names.append(DefinedName('Lst_range', attr_text="'Расчет'!$A$6:$E$6"))
wb.save(sys.argv[1])
)";

// The card's drop-down prints the values through the users' workbook
// template "Печать" of the payroll program: without one the clerk is told
// so; with one the workbook opens holding the task's heading and values.
TEST_F(AbsenceCards, the_values_workbook_is_built_from_the_users_template)
{
    Exec(QStringLiteral("INSERT INTO ZpClcVals(ZdCode, RowID, ColID, Fmt, NumVal, StrVal) VALUES"
                        " (201, 1, 1, 3, NULL, 'Месяц'), (201, 1, 2, 3, NULL, 'Сумма'),"
                        " (201, 1, 4, 3, NULL, 'Среднее'),"
                        " (201, 2, 1, 3, NULL, 'Январь'), (201, 2, 2, 0, 1234.5, NULL),"
                        " (201, 2, 4, 0, 58.786, NULL), (201, 3, 1, 3, NULL, 'Февраль'),"
                        " (201, 3, 4, 3, NULL, 'текст')"));
    SetTodayClock([] { return TDateTime::FromDate(2024, 3, 5); });
    QStringList opened;
    const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    Open<TGridBol>();
    QStringList items;
    const auto preview = [&] {
        ClickRow(201);
        Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
            auto& card = static_cast<TFormAbsence&>(dialog);
            ASSERT_NE(card.BtnXlPrint(), nullptr);
            items.clear();
            for (QAction* item : card.BtnXlPrint()->menu()->actions())
                items << item->text();
            card.BtnXlPrint()->menu()->findChild<QAction*>(QStringLiteral("nXlPreview"))->trigger();
            dialog.reject();
        });
        Press("BtnView");
    };
    preview();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Печать"), QStringLiteral("Просмотр"), QStringLiteral("Настройка"),
                                  QStringLiteral("Редакция шаблона")}));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Нет шаблона")});
    EXPECT_TRUE(opened.isEmpty());

    const QString templatePath = dir.filePath(QStringLiteral("clcval.xlsx"));
    RunPython(kClcValTemplate, templatePath);
    QFile file(templatePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    db_.Connection().ExecParams(
        QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ('Печать', 'Wgbk', $1)"),
        {file.readAll()});
    preview();
    SetDocumentOpener(previous);
    SetTodayClock(nullptr);
    ASSERT_EQ(opened.size(), 1) << Messages().join(u';').toStdString();
    const QJsonObject book = ReadXlsx(opened[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    const auto v = [&](const char* cell) {
        return cells.value(QLatin1String(cell)).toObject().value(QStringLiteral("v"));
    };
    EXPECT_EQ(v("A1").toString(), QStringLiteral("Начисления больничных"));
    EXPECT_EQ(v("A2").toString(), QStringLiteral("За период за март 2024 г."));
    EXPECT_EQ(v("A3").toString(), QStringLiteral("Иванов Иван Иванович"));
    // Three titles: the fifth is empty.
    EXPECT_EQ(v("B5").toString(), QStringLiteral("Сумма"));
    EXPECT_EQ(v("C5").toString(), QStringLiteral("Среднее"));
    EXPECT_TRUE(v("E5").toString().isEmpty()) << v("E5").toString().toStdString();
    EXPECT_EQ(v("A6").toString(), QStringLiteral("Январь"));
    EXPECT_EQ(v("B6").toString(), QStringLiteral("1234,50"));
    EXPECT_DOUBLE_EQ(v("D6").toDouble(), 58.79);
    EXPECT_EQ(v("A7").toString(), QStringLiteral("Февраль"));
    // A text in an amount column prints as 0, blank under the format.
    EXPECT_DOUBLE_EQ(v("D7").toDouble(), 0.0);
    EXPECT_EQ(v("A9").toString(), QStringLiteral("« 05 » марта 2024 г."));
}

// The card's "Печать" prints the values page through the grid print: the
// recorded pages hold the heading of a calculation and the values as shown.
TEST_F(AbsenceCards, print_puts_the_heading_and_the_values_on_the_page)
{
    Exec(QStringLiteral(
        "INSERT INTO RefWithC(Code, UsrCode, Name, Shifr, Type) VALUES (5, 5, 'Медсестра', 'МС', 'IncPost');"
        "UPDATE ZpEmp SET PostCode=5 WHERE KeyEmp=1;"
        "INSERT INTO subdivision(keysbd, name) VALUES (11, 'Терапия');"
        "INSERT INTO ZpClcVals(ZdCode, RowID, ColID, Fmt, NumVal, StrVal) VALUES"
        " (201, 1, 1, 3, NULL, 'Месяц'), (201, 1, 2, 3, NULL, 'Сумма'),"
        " (201, 2, 1, 3, NULL, 'Январь'), (201, 2, 2, 0, 1234.5, NULL)"));
    SetTodayClock([] { return TDateTime::FromDate(2024, 3, 5); });
    FreePrinterPreview();
    TPlatformPrinter* previousPrinter = SetPlatformPrinter(nullptr);
    CountingBox box;
    FakePrinter printer;
    printer.names = {QStringLiteral("Бухгалтерия")};
    GetPrinterPreview()->SetPrinterObject(&printer);
    SetPlatformPrinter(&printer);
    GetPrinterPreview()->Box = &box;
    Open<TGridBol>();
    ClickRow(201);
    PageReader pages;
    Step(QStringLiteral("FormBol"), [&](QDialog& dialog) {
        auto& card = static_cast<TFormAbsence&>(dialog);
        QTest::mouseClick(card.BtnPrn(), Qt::LeftButton);
        QApplication::processEvents();
        TGridClcVal* values = card.ValuesPage();
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->GetRecordCount(), 1);
        // The titles sit centred and wrapped on two lines; a number stands
        // to the right of its cell, a text to the left.
        TLwDBGrid* grid = values->Grid();
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>().toInt(),
                  int(Qt::AlignCenter) | int(Qt::TextWordWrap));
        EXPECT_GE(grid->horizontalHeader()->height(), 2 * grid->fontMetrics().height());
        ASSERT_TRUE(grid->OnCellAlignment);
        for (int column : {0, 1}) {
            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
            grid->OnCellAlignment(0, column, alignment);
            EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, column == 1 ? Qt::AlignRight : Qt::AlignLeft) << column;
        }
        Shot(*values, "gridclcval");
        EXPECT_EQ(card.Pages()->currentIndex(), 2);
        EXPECT_TRUE(card.BtnPrn()->isEnabled());
        for (int i = 0; i < GetPrinterPreview()->PageCount(); ++i)
            pages.Read(GetPrinterPreview()->GetPage(i), i + 1);
        dialog.reject();
    });
    Press("BtnView");
    GetPrinterPreview()->Box = nullptr;
    // The installed program keeps its recorder in a preview window of its
    // own: the window goes with it, as when the clerk closes it, and the
    // printer the test stood in for comes back.
    FreeTakenPrinterPreview();
    SetPlatformPrinter(previousPrinter);
    SetTodayClock(nullptr);
    EXPECT_EQ(box.opened, 1) << Messages().join(u';').toStdString();
    const QStringList texts = pages.All();
    for (const char* text : {"Р А С Ч Е Т", "Начисления б/л", "За период за март 2024 г.", "Иванов Иван Иванович",
                             "Медсестра (Терапия)", "Бухгалтер", "« 05 » марта 2024 г.", "Месяц", "Сумма", "Январь"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << "\n" << texts.join(u'|').toStdString();
    // Numbers as the characteristic values show them: "0.00".
    EXPECT_TRUE(texts.contains(QStringLiteral("1234,50"))) << texts.join(u'|').toStdString();
}
