#include "tests/e2e/wagebook/firststart.h"

#include "libmain/comp/lwdbgrid.h"
#include "payroll/work/gui/gridres.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

// The play runs the program's own set-up: the items the program's start
// registers above the workplace (the period exchange, the settings' save
// and restore) are there for the first user, as in the program.
TEST_F(FirstStart, the_first_user_finds_the_exchange_and_the_settings_save_as_the_program_offers_them)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* name : {"NExportDate", "NImport", "nSaveSets", "nRestoreSets"}) {
        QAction* item = form_->Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isVisible() && item->isEnabled()) << name;
    }
}

TEST_F(FirstStart, a_new_organisation_pays_its_first_month_from_the_windows_alone)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    month_ = QDate::fromString(Scalar(QStringLiteral("SELECT CalcMY FROM ZpPlace")), Qt::ISODate);
    ASSERT_TRUE(month_.isValid());
    // The month of the program's day, which the first start takes.
    const QDate today = Today().ToQDate();
    EXPECT_EQ(month_, QDate(today.year(), today.month(), 1));

    // The start offered the place and the calculation the new database
    // holds, and "OK" made them current.
    EXPECT_EQ(offered_,
              (QStringList{QStringLiteral("Основной расчет"), QStringLiteral("Основное расчетное место"), QString()}));
    EXPECT_EQ(Label("ECurClc"), QStringLiteral("Расчет: Основной расчет"));
    EXPECT_EQ(Label("EPlace"), QStringLiteral("Место: Основное расчетное место"));
    EXPECT_EQ(Label("ECalcMY"), Period(month_));
    EXPECT_EQ(Label("PMess"), QStringLiteral("Филиал-1 (Центральный)"));

    // The administrator finds the place in "Справочники" > "Список
    // расчетных мест", where a second place would be added.
    Menu("NRef229");
    TGridSpr* places = BookList();
    ASSERT_NE(places, nullptr);
    EXPECT_EQ(Clerk::Column(places->Grid(), Clerk::ColumnOf(places->Grid(), QStringLiteral("Название расч.места"))),
              QStringList{QStringLiteral("Основное расчетное место")});
    places->close();

    // The books the hiring asks for.
    AddToBook("NRef10", "FormSbd", QStringLiteral("01"), QStringLiteral("Бухгалтерия"));
    AddToBook("NRef254", "FormKat", QStringLiteral("С"), QStringLiteral("Специалисты"));
    AddToBook("NRef242", "FormZpClnd", QStringLiteral("П"), QStringLiteral("Пятидневка"));
    AddToBook("NRef31", "FormBudget", QStringLiteral("М"), QStringLiteral("Местный"));
    AddPerson(QStringLiteral("7001"), QStringLiteral("Смирнов"), QStringLiteral("Павел"), QStringLiteral("Олегович"));

    // The codes: the salary is the task's sum, the tax 13 % of it.
    Menu("nLstNu");
    QWidget* codes = Clerk::Window(QStringLiteral("NUGrid"));
    ASSERT_NE(codes, nullptr);
    AddCode(codes, 1, 100, QStringLiteral("Оклад"), QStringLiteral("НАЧАЛО РЕЗ = ПС; КОНЕЦ"), true);
    AddCode(codes, 2, 200, QStringLiteral("Налог"), QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) * 0.13; КОНЕЦ"));
    codes->close();
    const QString always = QStringLiteral("нет (вычисл.всегда)");
    EXPECT_EQ(OrderCodes({"200", "100"}), (QStringList{QStringLiteral("100"), QStringLiteral("200"), always, always}));

    // The hiring, on the first day of the month.
    AddGroupWhenAsked();
    Menu("nDocAdmittance");
    Hire(QStringLiteral("7001"), QString(), QStringLiteral("112-233-445 95"), QStringLiteral("1-л"), Day(1));
    Clerk::Window(QStringLiteral("GridDocs"))->close();

    // The salary's task.
    OpenTaskList();
    auto* tasks = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridZdn")));
    ASSERT_NE(tasks, nullptr);
    AddTask(tasks, QStringLiteral("7001"), 100, QStringLiteral("30000"));
    tasks->close();

    // The month calculated, and its results read in "Список результатов".
    CalculateAll();
    EXPECT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
    Menu("nAllRez");
    auto* results = qobject_cast<TGridRes*>(Clerk::Window(QStringLiteral("GridRes")));
    ASSERT_NE(results, nullptr);
    QAbstractItemView* view = results->Grid();
    const int code = Clerk::ColumnOf(view, QStringLiteral("Код Н/У"));
    const int tab = Clerk::ColumnOf(view, QStringLiteral("Таб.№"));
    const int sum = Clerk::ColumnOf(view, QStringLiteral("Результат"));
    ASSERT_TRUE(code >= 0 && tab >= 0 && sum >= 0);
    QStringList rows;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        rows << Clerk::Column(view, tab)[row] + u':' + Clerk::Column(view, code)[row] + u'='
                    + Clerk::Column(view, sum)[row];
    EXPECT_EQ(rows.join(u','), QStringLiteral("7001:100=30000,00,7001:200=3900,00"));
    results->close();
    EXPECT_EQ(Results(qPrintable(month_.toString(Qt::ISODate))), QStringLiteral("7001:100=30000.00,7001:200=3900.00"));
}

// The first month of a new organisation, played as the README tells it:
// from what the first start wrote, through the windows alone, the salary
// typed into the hiring wizard, the month calculated, its pay slips, its
// payment sheet sent to the bank, the move to the next month (its tax
// recalculation as the new database holds it) and the next month
// calculated from the salaries carried on.
TEST_F(FirstStart, a_new_organisation_pays_its_first_month_and_calculates_the_next_as_the_readme_tells)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    month_ = QDate::fromString(Scalar(QStringLiteral("SELECT CalcMY FROM ZpPlace")), Qt::ISODate);
    ASSERT_TRUE(month_.isValid());
    const QString month = month_.toString(Qt::ISODate);
    const QDate next = month_.addMonths(1);
    EXPECT_EQ(Label("ECalcMY"), Period(month_));
    form_->resize(1000, 700);
    QApplication::processEvents();
    Shot(*form_, "wagebook-main");

    // 1. The books the hiring asks for, and the persons to hire.
    AddToBook("NRef10", "FormSbd", QStringLiteral("01"), QStringLiteral("Бухгалтерия"));
    AddToBook("NRef254", "FormKat", QStringLiteral("С"), QStringLiteral("Специалисты"));
    AddToBook("NRef242", "FormZpClnd", QStringLiteral("П"), QStringLiteral("Пятидневка"));
    AddToBook("NRef31", "FormBudget", QStringLiteral("М"), QStringLiteral("Местный"));
    AddPerson(QStringLiteral("7001"), QStringLiteral("Смирнов"), QStringLiteral("Павел"), QStringLiteral("Олегович"));
    AddPerson(QStringLiteral("7002"), QStringLiteral("Белова"), QStringLiteral("Ольга"), QStringLiteral("Ивановна"));

    // 2. The codes: the salary read from the characteristic "Оклад" by its
    // shifr, the tax, what is paid out, and the pay slip's two totals. The
    // list shows each code as soon as its card is saved.
    Menu("nLstNu");
    auto* codes = qobject_cast<TGridSpr*>(Clerk::Window(QStringLiteral("NUGrid")));
    ASSERT_NE(codes, nullptr);
    struct Code {
        int type;
        int code;
        const char* name;
        const char* formula;
        bool longTerm;
    };
    const Code added[] = {{1, 100, "Оклад", "НАЧАЛО РЕЗ = Окл; КОНЕЦ", true},
                          {2, 200, "Налог", "НАЧАЛО РЕЗ = СумТек([100]) * 0.13; КОНЕЦ", false},
                          {4, 300, "К выдаче", "НАЧАЛО РЕЗ = СумТек([100]) - СумТек([200]); КОНЕЦ", false},
                          {5, 900, "Итого начислено", "НАЧАЛО РЕЗ = СумТек([100]); КОНЕЦ", false},
                          {5, 901, "Итого удержано", "НАЧАЛО РЕЗ = СумТек([200]); КОНЕЦ", false}};
    QStringList listed;
    for (const Code& c : added) {
        AddCode(codes, c.type, c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.formula), c.longTerm);
        listed << QString::number(c.code);
        QStringList shown = Clerk::Column(codes->Grid(), 0);
        shown.sort();
        EXPECT_EQ(shown, listed) << c.code;
    }
    codes->close();

    // 3. Their order.
    const QString always = QStringLiteral("нет (вычисл.всегда)");
    EXPECT_EQ(OrderCodes({"901", "900", "300", "200", "100"}),
              (QStringList{QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"), QStringLiteral("900"),
                           QStringLiteral("901"), always, always, always, always, always}));

    // 4. The hiring, with the salary on the employee's step and the
    // personal account on the card's.
    AddGroupWhenAsked();
    Menu("nDocAdmittance");
    Hire(QStringLiteral("7001"), QStringLiteral("30000"), QStringLiteral("112-233-445 95"), QStringLiteral("1-л"),
         Day(1), QStringLiteral("4081781000000001"));
    Hire(QStringLiteral("7002"), QStringLiteral("25000"), QStringLiteral("123-456-789 64"), QStringLiteral("2-л"),
         Day(1), QStringLiteral("4081781000000002"));
    Clerk::Window(QStringLiteral("GridDocs"))->close();
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(e.TabNum || ' ' || d.Shifr || '=' || v.NumVal::numeric(12,2), ','"
                              " ORDER BY e.TabNum) FROM ZpEmp e JOIN ZpValPrz v ON v.RecCode=e.KeyEmp"
                              " JOIN ZpDefPrz d ON d.ID=v.DefCode")),
        QStringLiteral("7001 Окл=30000.00,7002 Окл=25000.00"));

    // 5. The salary's task of each: no sum, the formula reads the salary.
    OpenTaskList();
    auto* tasks = qobject_cast<TGridCustomDataSet*>(Clerk::Window(QStringLiteral("GridZdn")));
    ASSERT_NE(tasks, nullptr);
    AddTask(tasks, QStringLiteral("7001"), 100);
    AddTask(tasks, QStringLiteral("7002"), 100);
    tasks->close();

    // 6. The month calculated.
    CalculateAll();
    EXPECT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
    EXPECT_EQ(
        Results(qPrintable(month)),
        QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,7001:900=30000.00,7001:901=3900.00,"
                       "7002:100=25000.00,7002:200=3250.00,7002:300=21750.00,7002:900=25000.00,7002:901=3250.00"));

    // 7. The results, as the list shows them at its own size: the sum's
    // column within sight.
    Menu("nAllRez");
    auto* results = qobject_cast<TGridRes*>(Clerk::Window(QStringLiteral("GridRes")));
    ASSERT_NE(results, nullptr);
    QApplication::processEvents();
    auto* view = qobject_cast<QTableView*>(results->Grid());
    ASSERT_NE(view, nullptr);
    const int sum = Clerk::ColumnOf(view, QStringLiteral("Результат"));
    ASSERT_GE(sum, 0);
    EXPECT_TRUE(view->horizontalHeader()->sectionViewportPosition(sum) >= 0
                && view->horizontalHeader()->sectionViewportPosition(sum) + view->columnWidth(sum)
                       <= view->viewport()->width())
        << view->horizontalHeader()->sectionViewportPosition(sum) << "+" << view->columnWidth(sum) << " of "
        << view->viewport()->width();
    QStringList sums = Clerk::Column(view, sum);
    sums.sort();
    EXPECT_TRUE(sums.contains(QStringLiteral("30000,00"))) << sums.join(u' ').toStdString();
    results->close();

    // 8. The pay slips: their totals once, then printed to PDF.
    SetUpPaySlips();
    const QString slips = PrintPaySlipsToPdf(dir_.filePath(QStringLiteral("slips.pdf")));
    for (const char* text : {"Смирнов Павел Олегович", "Белова Ольга Ивановна", "30 000,00", "3 900,00", "26 100,00",
                             "25 000,00", "3 250,00", "21 750,00"})
        EXPECT_TRUE(slips.contains(QString::fromUtf8(text))) << text << "\n" << slips.toStdString();

    // 9. The payment sheet of the month, with its postings.
    const QString toPay = QStringLiteral("47850.00");
    SetUpSheets();
    TGridCustomDataSet* sheets = GenerateSheet(true);
    ASSERT_NE(sheets, nullptr);
    sheets->close();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VedNum || ' ' || VedPer || ' ' || SalSum::numeric(12,2) FROM LSHPVed")),
              QStringLiteral("1 ") + month + QStringLiteral(" ") + toPay);
    const QString sheetText = PdfText(sheetPdf_);
    EXPECT_TRUE(sheetText.contains(QStringLiteral("47 850,00")) || sheetText.contains(QStringLiteral("47850-00")))
        << sheetText.toStdString();

    // 10. The sheet sent to the bank: the registry closes it, and its file
    // pays each personal account its line.
    const QString file = dir_.filePath(QStringLiteral("bank.txt"));
    TGridCustomDataSet* registries = SendToBank(QStringLiteral("№ 1 "), file);
    ASSERT_NE(registries, nullptr);
    registries->close();
    EXPECT_EQ(registrySum_, QStringLiteral("47 850,00"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (ClsDate IS NOT NULL) || ' ' || PaySum::numeric(12,2) FROM LSHPVed")),
              QStringLiteral("true ") + toPay);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << file.toStdString();
    const QByteArray bank = written.readAll();
    EXPECT_TRUE(bank.contains("4081781000000001      26100.00\r\n")) << bank.toStdString();
    EXPECT_TRUE(bank.contains("4081781000000002      21750.00\r\n")) << bank.toStdString();

    // 11. The next month: "Да", and the tax recalculation it asks runs as
    // the new database holds it, "Выполнить".
    QString closedYear;
    clerk_.On(QStringLiteral("FormRecalcEsn"), [&closedYear](QWidget* dialog) {
        closedYear = Clerk::Find<QLineEdit>(dialog, "eZpGodEsnClose")->text();
        QApplication::setActiveWindow(dialog);
        Clerk::Click(dialog, "BtnOk");
    });
    dialogs_.AnswerMessage(mrYes);
    Menu("nNewPeriod");
    EXPECT_EQ(closedYear, QString::number(month_.year() - 1));
    EXPECT_TRUE(dialogs_.MessageTexts().contains(QStringLiteral("Операция выполнена успешно.")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Label("ECalcMY"), Period(next));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CalcMY FROM ZpPlace")), next.toString(Qt::ISODate));

    // 12. The next month calculated: the salaries' tasks went on.
    CalculateAll();
    EXPECT_TRUE(calcMessages_.isEmpty()) << calcMessages_.toStdString();
    EXPECT_EQ(
        Results(qPrintable(next.toString(Qt::ISODate))),
        QStringLiteral("7001:100=30000.00,7001:200=3900.00,7001:300=26100.00,7001:900=30000.00,7001:901=3900.00,"
                       "7002:100=25000.00,7002:200=3250.00,7002:300=21750.00,7002:900=25000.00,7002:901=3250.00"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT SUM(Rez)::numeric(12,2) FROM ZpRez WHERE CalcMY='%1' AND NuCode=300").arg(month)),
        toPay);
}
