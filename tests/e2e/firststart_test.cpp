#include "tests/e2e/monthplay.h"

#include "payroll/work/gui/gridres.h"

#include <QComboBox>
#include <QDate>

namespace {

// A new organisation: its administrator made an empty database on the
// central server and starts Wagebook on it for the first time. Nothing is
// written into the database but by the program: its first start creates
// the tables and what a new database holds, and the clerk does the rest from
// the windows.
class FirstStart : public MonthPlay {
protected:
    FirstStart()
        : MonthPlay(EmptyDatabase())
    {
        firstStart_ = true;
        calcName_ = QStringLiteral("Основной расчет");
    }
    ~FirstStart() override
    {
        try {
            PgConnection admin;
            admin.Open(TestDatabase::ServerParams());
            admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(db_.Name())));
        } catch (...) {
            // The test server goes with its folder after the run anyway.
        }
    }
    // A database without the suite's schema, as a central server's
    // administrator makes it before the first start of a program.
    static QString EmptyDatabase()
    {
        const QString name = QStringLiteral("lwt_first_%1").arg(QCoreApplication::applicationPid());
        PgConnection admin;
        admin.Open(TestDatabase::ServerParams());
        admin.Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgQuoteIdent(name)));
        admin.Exec(QStringLiteral("CREATE DATABASE %1").arg(PgQuoteIdent(name)));
        return name;
    }
    void Seed() override {}
    // What "Текущие значения" offers, taken as it is with "OK".
    void AnswerCurrentValues(QWidget* dialog) override
    {
        for (const char* name : {"eCalc", "ePlace", "ePodr"})
            if (auto* box = Clerk::Find<QComboBox>(dialog, name))
                offered_ << box->currentText();
        Clerk::Click(dialog, "BtnOk");
    }
    // Adds a row to the book that the item of "Справочники" opens: Ins in
    // its list, the card's code and name, F2.
    void AddToBook(const char* item, const char* card, const QString& shifr, const QString& name)
    {
        clerk_.On(QString::fromLatin1(card), [=](QWidget* c) {
            Clerk::Type(c, "eShifr", shifr);
            Clerk::Type(c, "eName", name);
            Clerk::Key(c, Qt::Key_F2);
        });
        Menu(item);
        TGridSpr* list = BookList();
        ASSERT_NE(list, nullptr) << item;
        list->Grid()->setFocus();
        Clerk::Key(list->Grid(), Qt::Key_Insert);
        list->close();
    }
    // The first day of the month, as the clerk types a date.
    QString Day(int day) const { return QDate(month_.year(), month_.month(), day).toString(QStringLiteral("dd.MM.yyyy")); }

    QStringList offered_;
    QDate month_;
};

const char* const kMonthNames[] = {"Январь", "Февраль", "Март",     "Апрель",  "Май",    "Июнь",
                                   "Июль",   "Август",  "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

} // namespace

TEST_F(FirstStart, a_new_organisation_pays_its_first_month_from_the_windows_alone)
{
    Start();
    ASSERT_FALSE(HasFatalFailure());
    month_ = QDate::fromString(Scalar(QStringLiteral("SELECT CalcMY FROM ZpPlace")), Qt::ISODate);
    ASSERT_TRUE(month_.isValid());
    EXPECT_EQ(month_, QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));

    // The start offered the place and the calculation the new database
    // holds, and "OK" made them current.
    EXPECT_EQ(offered_, (QStringList{QStringLiteral("Основной расчет"), QStringLiteral("Основное расчетное место"), QString()}));
    EXPECT_EQ(Label("ECurClc"), QStringLiteral("Расчет: Основной расчет"));
    EXPECT_EQ(Label("EPlace"), QStringLiteral("Место: Основное расчетное место"));
    EXPECT_EQ(Label("ECalcMY"),
              QStringLiteral("Период: %1 %2").arg(QString::fromUtf8(kMonthNames[month_.month() - 1])).arg(month_.year()));
    EXPECT_EQ(Label("PMess"), QStringLiteral("RUZ-1 (Центральный)"));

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
    clerk_.On(QStringLiteral("FormEmpCou"), [](QWidget* card) {
        Clerk::Type(card, "eShifr", QStringLiteral("7001"));
        Clerk::Type(card, "eName", QStringLiteral("Смирнов"));
        Clerk::Type(card, "eName1", QStringLiteral("Павел"));
        Clerk::Type(card, "eName2", QStringLiteral("Олегович"));
        Clerk::Key(card, Qt::Key_F2);
    });
    Menu("NRef3");
    TGridSpr* staff = BookList();
    ASSERT_NE(staff, nullptr);
    staff->Grid()->setFocus();
    Clerk::Key(staff->Grid(), Qt::Key_Insert);
    staff->close();

    // The codes: the salary is the task's sum, the tax 13 % of it.
    Menu("nLstNu");
    QWidget* codes = Clerk::Window(QStringLiteral("NUGrid"));
    ASSERT_NE(codes, nullptr);
    AddCode(codes, 1, 100, QStringLiteral("Оклад"), QStringLiteral("НАЧАЛО РЕЗ = ПС; КОНЕЦ"), true);
    AddCode(codes, 2, 200, QStringLiteral("Налог"), QStringLiteral("НАЧАЛО РЕЗ = СумТек([100]) * 0.13; КОНЕЦ"));
    codes->close();
    const QString always = QStringLiteral("нет (вычисл.всегда)");
    EXPECT_EQ(OrderCodes({"200", "100"}), (QStringList{QStringLiteral("100"), QStringLiteral("200"), always, always}));

    // The hiring, on the first day of the month. The employee group typed
    // on the card's step is not in the groups' book yet: the book comes up
    // to choose from, and the clerk adds the group there and chooses it.
    clerk_.On(QStringLiteral("GridRefUserCode"), [this](QWidget* window) {
        auto* groups = qobject_cast<TGridSpr*>(window);
        ASSERT_NE(groups, nullptr);
        clerk_.On(QStringLiteral("FormRefUserCode"), [](QWidget* card) {
            Clerk::Type(card, "eShifr", QStringLiteral("О"));
            Clerk::Type(card, "eName", QStringLiteral("Основная"));
            Clerk::Key(card, Qt::Key_F2);
        });
        QApplication::setActiveWindow(groups);
        groups->Grid()->setFocus();
        Clerk::Key(groups->Grid(), Qt::Key_Insert);
        EXPECT_EQ(Clerk::Column(groups->Grid(), Clerk::ColumnOf(groups->Grid(), QStringLiteral("Наименование"))),
                  QStringList{QStringLiteral("Основная")});
        Clerk::Key(groups->Grid(), Qt::Key_Return);
    });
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
        rows << Clerk::Column(view, tab)[row] + u':' + Clerk::Column(view, code)[row] + u'=' + Clerk::Column(view, sum)[row];
    EXPECT_EQ(rows.join(u','), QStringLiteral("7001:100=30000,00,7001:200=3900,00"));
    results->close();
    EXPECT_EQ(Results(qPrintable(month_.toString(Qt::ISODate))), QStringLiteral("7001:100=30000.00,7001:200=3900.00"));
}
