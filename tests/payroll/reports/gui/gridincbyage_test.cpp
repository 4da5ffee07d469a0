/*
 * Runs the report on incomes and pension contributions by birth-year group through its own windows
 * and reads the result back as grid text, as a stored setting or as an Excel workbook.
 * AnswerFilter has to come before the window is run, since it leaves a driver waiting for the
 * modal filter that the run opens. Pending events are then processed before the grid is read.
 * Shown and Headers take their text from the grid's model, so the expected rows include the
 * formatting of money and the blanks for zero.
 */
#include "payroll/reports/gui/gridincbyage.h"

#include "libmain/comp/lwdbgridview.h"
#include "libmain/filter/fltfield.h"
#include "libmain/print/gui/gridtoexcel.h"
#include "libmain/print/gui/officefiles.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/zpfilters.h"
#include "payroll/reports/gui/repcodefields.h"
#include "tests/libmain/filter/gui/flttyping.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/core/zpsectionsstart.h"
#include "tests/payroll/reports/incbyagedata.h"
#include "tests/payroll/work/gui/fltlines.h"
#include "tests/support/shots.h"
#include "tests/support/xlsxread.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPushButton>

namespace {

// The window over March 2024, the current month, at place 1; the roles of
// the trainees' and the command categories are those of the data.
class IncByAgeWindow : public IncByAgeData {
protected:
    void SetUp() override
    {
        IncByAgeData::SetUp();
        // Place and category roles go in before StartZpSections, so that they are there for
        // whatever the sections read at start. The place key 1 matches CurPlaceCode below.
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (1, '01', 'Центр', 0);"
                            "INSERT INTO ZpIniFile (Section, Name, IntVal) VALUES ('Prz', 'Stager', 5),"
                            " ('Prz', 'KatV_S', 8), ('Prz', 'KatMlN_S', 9)"));
        StartZpSections(books_.arm, database_);
        // Copied after the sections have started and before month and place are set, so TearDown
        // returns to the state the start left behind.
        saved_ = ZpCurrent();
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        ZpCurrent().CurPlaceCode = 1;
    }
    void TearDown() override
    {
        driver_.reset();
        ZpCurrent() = saved_;
        IncByAgeData::TearDown();
    }
    // The filter window answered by the clerk's keys, then OK.
    void AnswerFilter(std::function<void(TFltForm&)> typing = nullptr)
    {
        // Assigning alone would build the new driver while the old one still existed; resetting
        // first keeps it to one driver at a time.
        driver_.reset();
        // The typing function is captured by copy because the driver outlives this call. An empty
        // one means the filter is accepted as it opens.
        driver_ = std::make_unique<ModalDriver>([typing](QDialog& dialog) {
            // The cast is unchecked: while this driver is active, the dialog that opens must be
            // the filter form.
            auto& form = static_cast<TFltForm&>(dialog);
            if (typing)
                typing(form);
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
        });
    }
    // The rows as the grid shows them, cells joined by "|".
    static QStringList Shown(TGridIncByAge& list)
    {
        // Six columns give five separators, and an empty cell leaves two of them side by side:
        // "Иванов||100,00р.||200,00р.|" has amounts in columns 2 and 4 only. Trimming drops spaces
        // around a cell's text, such as an indent.
        QStringList rows;
        QAbstractItemModel* model = list.Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->data(model->index(row, column)).toString().trimmed();
            // The group separator is a no-break space.
            rows << cells.join(u'|').replace(QChar(0xA0), u' ');
        }
        return rows;
    }
    static QStringList Headers(TGridIncByAge& list)
    {
        QStringList headers;
        QAbstractItemModel* model = list.Grid()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            headers << model->headerData(column, Qt::Horizontal).toString();
        return headers;
    }
    WagebookFilterBooks books_;
    TZpCurrentState saved_;
    // A member and not a local, because the filter opens only after AnswerFilter has returned.
    std::unique_ptr<ModalDriver> driver_;
};

} // namespace

TEST_F(IncByAgeWindow, the_menu_item_asks_the_filter_and_shows_the_groups_by_names_with_the_counts)
{
    AnswerFilter();
    const TPayrollCommand* command = FindPayrollCommand(QStringLiteral("NIncByAge"));
    ASSERT_NE(command, nullptr);
    (*command)(nullptr);
    TGridIncByAge* list = nullptr;
    // The command hands back no window, so it is looked up among the top-level widgets. If several
    // matched, the last would win, so a window left over from another test could be taken for this
    // one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<TGridIncByAge*>(w))
            list = found;
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Mode(), 1);
    QApplication::processEvents();
    EXPECT_EQ(driver_->Runs(), 1);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Доходы по возрастным категориям ")))
        << list->windowTitle().toStdString();
    EXPECT_TRUE(list->windowTitle().contains(QStringLiteral("2024"))) << list->windowTitle().toStdString();
    // Column 0 holds the names, so 1 is the first group. In the rows below, the count line counts
    // people per column: Аистов and Зайцев make 2 in the first, and Иванов counts in both the
    // second and the fourth. The last line adds the subdivision totals, for example 100 + 1 000 =
    // 1 100. A count of zero is printed as 0, while a zero amount stays blank.
    EXPECT_EQ(Headers(*list).value(1), QStringLiteral("Волнонаемные\n1966 года рождения и старше"));
    // Подразделение | Вольно66 | Вольно67 | Стажер66 | Стажер67 | Превышение
    // Amounts as the program shows money, zeros left blank.
    EXPECT_EQ(Shown(*list), (QStringList{
                                QStringLiteral("Бухгалтерия|||||"),
                                QStringLiteral("Волков||||500,00р.|"),
                                QStringLiteral("Иванов||100,00р.||200,00р.|"),
                                QStringLiteral("Итого по Бухгалтерия||100,00р.||700,00р.|"),
                                QStringLiteral("Цех О'Нил \\ ; --|||||"),
                                QStringLiteral("Аистов|1 000,00р.||||"),
                                QStringLiteral("Бобров||1 000,00р.|||"),
                                QStringLiteral("Зайцев|2 000,00р.||||300,00р."),
                                QStringLiteral("Итого по Цех О'Нил \\ ; --|3 000,00р.|1 000,00р.|||300,00р."),
                                QStringLiteral("ВСЕГО человек|2|2|0|2|1"),
                                QStringLiteral("ВСЕГО|3 000,00р.|1 100,00р.||700,00р.|300,00р."),
                            }))
        << Shown(*list).join(u'\n').toStdString();
    list->resize(1100, 420);
    Shot(*list, "gridincbyage");
    delete list;
}

TEST_F(IncByAgeWindow, the_contributions_window_shows_the_parts_of_the_percent_typed)
{
    AnswerFilter([](TFltForm& form) {
        TypeIntoFltLine(&form, QStringLiteral("Процент накопительной части"), QStringLiteral("8"));
        TypeIntoFltLine(&form, QStringLiteral("По фамилиям"), QStringLiteral("Нет"));
    });
    TGridIncByAge* list = ShowIncByAge(nullptr, 2);
    ASSERT_NE(list, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(list->Mode(), 2);
    EXPECT_TRUE(list->windowTitle().startsWith(QStringLiteral("Взносы на обязательное пенсионное страхование")));
    const QStringList headers = Headers(*list);
    // The typed 8 and the 12 in the next header add up to 20 percent, the share the older group
    // pays undivided: 600 of 3 000.
    EXPECT_EQ(headers.value(4), QStringLiteral("Волнонаемные\n1967 года рождения и моложе\nНакопительная часть(8%) "));
    EXPECT_EQ(headers.value(5), QStringLiteral("Волнонаемные\n1967 года рождения и моложе\nСтраховая часть(12%) "));
    // Without names: a row per subdivision. Цех: older 3000 → 600; younger
    // 1000 → 80 funded and 120 insurance.
    const QStringList rows = Shown(*list);
    ASSERT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();
    EXPECT_TRUE(
        rows[1].startsWith(QStringLiteral("Цех О'Нил \\ ; --|3 000,00р.|600,00р.|1 000,00р.|80,00р.|120,00р.|")))
        << rows[1].toStdString();
    // "По фамилиям" is switched on again for the next time.
    EXPECT_TRUE(list->FltByFio()->IsOn());
    list->resize(1300, 300);
    Shot(*list, "gridvznos");
    delete list;
}

TEST_F(IncByAgeWindow, the_deductions_typed_reduce_the_incomes_and_are_kept_for_the_next_run)
{
    // The 300 typed here is a code and not an amount: Зайцев's income falls by 100, from the 2
    // 000,00р. shown without deductions to 1 900,00р., and his excess stays as it was.
    AnswerFilter([](TFltForm& form) { TypeIntoFltLine(&form, QStringLiteral("Удержания..."), QStringLiteral("300")); });
    auto* list = new TGridIncByAge;
    list->IsChild = true;
    list->Execute();
    QApplication::processEvents();
    EXPECT_TRUE(Shown(*list).contains(QStringLiteral("Зайцев|1 900,00р.||||300,00р.")))
        << Shown(*list).join(u'\n').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='Отч_ДохВозрКат' AND Name='Отч_Уд'")),
              QStringLiteral("300"));
    delete list;

    // Another window starts from the kept list.
    AnswerFilter();
    // This time the filter is accepted with nothing typed and the first window is already deleted,
    // so the 300 found at the end comes from the stored setting.
    TGridIncByAge next;
    next.IsChild = true;
    next.Execute();
    QApplication::processEvents();
    EXPECT_EQ(ReportCodesText(next.FltUd()), QStringLiteral("300"));
}

TEST_F(IncByAgeWindow, the_workbook_holds_amounts_as_numbers_and_the_counts_in_the_general_format)
{
    AnswerFilter([](TFltForm& form) { TypeIntoFltLine(&form, QStringLiteral("По фамилиям"), QStringLiteral("Нет")); });
    TGridIncByAge list;
    list.IsChild = true;
    list.Execute();
    QApplication::processEvents();
    // With names switched off, the two subdivisions take one row each, followed by the count row
    // and the total row.
    ASSERT_EQ(list.Grid()->model()->rowCount(), 4);
    // The clerk's "Копировать в Excel" goes through the list's own exporter,
    // TGridIncByAge::TGridToExcel_; the workbook opens in the desktop's program.
    QStringList opened;
    // The replacement notes the path and reports success, so no spreadsheet program is started by
    // the test.
    const TDocumentOpener previous = SetDocumentOpener([&opened](const QString& path) {
        opened << path;
        return true;
    });
    QAction* copy = list.findChild<QAction*>(QStringLiteral("nImpExcel"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    // The replacement refers to the local list of paths, so the previous opener is put back before
    // the ASSERT checks on the file, which may leave the test early.
    SetDocumentOpener(previous);
    ASSERT_EQ(opened.size(), 1);
    const QJsonObject book = ReadXlsx(opened[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    // The wide report prints across the page.
    EXPECT_TRUE(book.value(QStringLiteral("landscape")).toBool());
    const QJsonObject cells = book.value(QStringLiteral("cells")).toObject();
    // Find the rows by the subdivision column.
    int countRow = 0;
    int subdivisionRow = 0;
    // The rows are searched for by their text, so the test does not depend on how many lines stand
    // above the table. An address with no cell gives an empty text and matches neither condition.
    for (int row = 1; row < 20; ++row) {
        const QString text =
            cells.value(QStringLiteral("A%1").arg(row)).toObject().value(QStringLiteral("v")).toString();
        if (text == QStringLiteral("ВСЕГО человек"))
            countRow = row;
        if (text.startsWith(QStringLiteral("Цех")))
            subdivisionRow = row;
    }
    // Sheet rows start at 1, so 0 still means the row was not found.
    ASSERT_GT(countRow, 0);
    ASSERT_GT(subdivisionRow, 0);
    // The cell must hold the number 3000 itself, not the text "3 000,00р." that the grid shows, or
    // Excel could not add it up.
    const QJsonObject amount = cells.value(QStringLiteral("B%1").arg(subdivisionRow)).toObject();
    EXPECT_EQ(amount.value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    EXPECT_DOUBLE_EQ(amount.value(QStringLiteral("v")).toDouble(), 3000.0);
    // The 2 counts people, Аистов and Зайцев, so this row must not carry the money format of the
    // amounts above it.
    const QJsonObject count = cells.value(QStringLiteral("B%1").arg(countRow)).toObject();
    EXPECT_EQ(count.value(QStringLiteral("t")).toString(), QStringLiteral("n"));
    EXPECT_DOUBLE_EQ(count.value(QStringLiteral("v")).toDouble(), 2.0);
    EXPECT_EQ(count.value(QStringLiteral("f")).toString(), QStringLiteral("General"));
}
