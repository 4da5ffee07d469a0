/*
 * Checks the two ways payroll results from ZpRez become lines of the income cards in IncLst:
 * ImportCard fills one card, ImportPayrollResults the cards of a place's people. SetUp stores
 * places, income kinds, accounts and a card, and puts callbacks in place of the dialogs, so a test
 * sets the answers in advance. A test then adds results and earlier lines, runs an import and
 * compares Lines with the expected cards and Messages with the exact texts shown. The dialogs and
 * main parameters are global and are put back in TearDown. The last tests cover rollback, waiting
 * for another user and an editor opened before the import.
 */
#include "davoruz/cards/payrollimport.h"

#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/inclst.h"
#include "libmain/util/periods.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "platform/datetime.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/payroll/lockwait.h"

#include <thread>

namespace {

const QString kSuccess = QStringLiteral("Операция выполнена успешно.");

// The protocol of a run that wrote lines into cards.
QString Imported(int lines, int cards)
{
    return kSuccess + QStringLiteral("\nИмпортировано строк: %1, карточек: %2.").arg(lines).arg(cards);
}
const QString kFailure = QStringLiteral("Произошла ошибка. Попробуйте повторить операцию.");
// Stops just before the number of lines, so each test appends its own count, the list of months
// and the closing question.
const QString kCardQuestionStart =
    QStringLiteral("В карточке имеются данные за 2026 г., импортированные из \"Вагебука\""
                   " ранее. Будут удалены строки (всего ");

// Places 7 (branch 1) and 8 (branch 2); person 10 with an account in each
// and a card of 2026; an income (payroll code 101) and the social-tax rows
// 07 (301), 08 (302) and 09 (derived).
class PayrollImportTest : public IncDatabaseTest {
protected:
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Shifr, Name, Reg) VALUES (7, '07', 'Школы', 1),"
                            " (8, '08', 'Сады', 2)"));
        // The last argument is the payroll code whose results feed the kind. The 09 row gets 0
        // because no payroll code supplies it: its sums are worked out from 08 and 07.
        income_ = AddType(0, QStringLiteral("2000"), 101);
        esn07_ = AddType(10, QStringLiteral("07"), 301);
        esn08_ = AddType(10, QStringLiteral("08"), 302);
        esn09_ = AddType(10, QStringLiteral("09"), 0);
        // One person with two accounts in places of different branches: both feed the same card,
        // but their lines differ in Reg.
        account7_ = Account(10, 7);
        account8_ = Account(10, 8);
        card_ = Card(10);
        SetCurCou(1);
        IncMainParams().Year = 2026;
        IncMainParams().Month = 5;
        IncMainParams().Place = 7;
        // The card's import asks for its month through SelectPeriod and the menu's through
        // AskImportParams. Both are answered with May here, and a test that needs another month
        // calls the helper again.
        AnswerPeriod(5);
        AnswerParams(5);
    }
    void TearDown() override
    {
        // The callbacks are global and may hold a pointer to this fixture or references to a
        // test's local variables, so they must be cleared before those are gone.
        PayrollImportDialogs() = TPayrollImportDialogs();
        IncMainParams() = TIncMainPars();
        SetCurCou(0);
        IncDatabaseTest::TearDown();
    }
    // The assertion leaves this helper, not the test that called it; a failed load is still
    // recorded as a failure of that test.
    void LoadCatalogue() { ASSERT_TRUE(LoadIncCatalogue()); }
    int Account(int code, int place)
    {
        return Int(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Place, Fio) VALUES (1, %1, %2, 'Работник')"
                                  " RETURNING KeyEmp")
                       .arg(code)
                       .arg(place));
    }
    int Card(int code)
    {
        // The card number equals the person's code, which is why the protocols below name the
        // cards as № 10 and № 20.
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, Place, MainSpr, MainCode, CardNum)"
                                  " VALUES (2026, 7, 1, %1, %1) RETURNING CardKey")
                       .arg(code));
    }
    void Result(int account, int code, int month, const QString& sum, int place = 7, int year = 2026)
    {
        // A result belongs to a month through the first day of it, and the same date goes into
        // both CalcMY and RepMY. The sum is passed as text and pasted into the SQL as written, so
        // 500.25 goes through no floating-point step.
        const QString day = SqlDate(TDateTime::FromDate(year, month, 1));
        Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place) VALUES (%1, %2, %3, %3, %4,"
                            " %5)")
                 .arg(account)
                 .arg(code)
                 .arg(day)
                 .arg(sum)
                 .arg(place));
    }
    // A src of 0 marks an imported line and 1 a correction by hand; month 0 holds the balance
    // carried into the year. A card of 0 means the fixture's own card, and the branch is fixed at
    // 1.
    void Line(int incCode, int month, const QString& sum, int src, int card = 0)
    {
        Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (%1, %2, %3, %4,"
                            " %5, 1)")
                 .arg(incCode)
                 .arg(card ? card : card_)
                 .arg(month)
                 .arg(sum)
                 .arg(src));
    }
    // "shifr:month:sum:src:reg" of the card's lines.
    QString Lines(int card = 0)
    {
        // For example, 500.25 imported for May in branch 1 reads "2000:5:500.25:0:1". The cast
        // fixes two decimals, and COALESCE keeps a line with a NULL source or branch from dropping
        // out of string_agg. The order covers kind, month, branch and source, so lines that differ
        // in one of them compare reliably.
        return Scalar(QStringLiteral("SELECT string_agg(t.Shifr || ':' || l.iMonth || ':' || l.LstSum::numeric(19,2)"
                                     " || ':' || COALESCE(l.SrcId, 0) || ':' || COALESCE(l.Reg, 0), ' '"
                                     " ORDER BY t.Shifr, l.iMonth, l.Reg, l.SrcId) FROM IncLst l"
                                     " JOIN IncTypes t ON t.IncKey = l.IncCode WHERE l.CardCode=%1")
                          .arg(card ? card : card_));
    }
    void AnswerPeriod(int month)
    {
        // Besides answering, the callback checks what the import passes in: the year has to be
        // 2026 and fixed, so the user picks just the month.
        PayrollImportDialogs().SelectPeriod = [this, month](int& year, int& chosen, bool fixYear) {
            ++periodAsked_;
            EXPECT_TRUE(fixYear);
            EXPECT_EQ(year, 2026);
            chosen = month;
            return true;
        };
    }
    void AnswerParams(int month, bool allPlaces = false, bool allCou = false)
    {
        // The values are captured by copy, since the callback runs long after this function has
        // returned.
        PayrollImportDialogs().AskImportParams = [month, allPlaces, allCou](TImportParams& params, bool) {
            params.Month = month;
            params.AllPlaces = allPlaces;
            params.AllCou = allCou;
            return true;
        };
    }
    // The last two arguments repeat the MainSpr 1 and MainCode 10 with which SetUp made the card.
    bool ImportCard() { return ImportCardFromPayroll(card_, 2026, 1, 10); }
    QStringList Messages() { return dialogs_.MessageTexts(); }

    int income_ = 0, esn07_ = 0, esn08_ = 0, esn09_ = 0;
    int account7_ = 0, account8_ = 0, card_ = 0;
    int periodAsked_ = 0;
};

TEST_F(PayrollImportTest, the_period_condition_is_an_equality_for_one_month_and_a_range_otherwise)
{
    const QString january = SqlDate(TDateTime::FromDate(2026, 1, 1));
    const QString may = SqlDate(TDateTime::FromDate(2026, 5, 1));
    // The result carries its own operator, "=" or " BETWEEN ", so it can be put directly after a
    // column name in a query.
    EXPECT_EQ(MakePeriodCondition(2026, 1, 2026, 1), u'=' + january);
    EXPECT_EQ(MakePeriodCondition(2026, 1, 2026, 5),
              QStringLiteral(" BETWEEN ") + january + QStringLiteral(" AND ") + may);
}

TEST_F(PayrollImportTest, an_import_to_january_takes_january_only)
{
    Result(account7_, 101, 1, QStringLiteral("100"));
    Result(account7_, 101, 2, QStringLiteral("200"));
    // Replaces the May answer from SetUp. The period then starts and ends in January, and the
    // February result stays out.
    AnswerPeriod(1);
    ASSERT_TRUE(ImportCard());
    EXPECT_EQ(Lines(), QStringLiteral("2000:1:100.00:0:1"));
    EXPECT_EQ(Messages().last(), Imported(1, 1));
}

TEST_F(PayrollImportTest, an_import_to_may_replaces_the_imported_lines_and_keeps_corrections_and_opening_debts)
{
    Result(account7_, 101, 1, QStringLiteral("100"));
    Result(account7_, 101, 5, QStringLiteral("500.25"));
    Result(account7_, 101, 6, QStringLiteral("600")); // after the chosen month: not imported
    // The sum is 7, the place 7 and the year 2025: a result of the year before must not reach a
    // card of 2026.
    Result(account7_, 101, 12, QStringLiteral("7"), 7, 2025);
    Line(income_, 1, QStringLiteral("90"), 0);  // replaced
    Line(income_, 8, QStringLiteral("800"), 0); // a month after the chosen one: the payroll no longer says so
    Line(income_, 2, QStringLiteral("15"), 1);  // a correction: stays
    Line(income_, 0, QStringLiteral("33"), 0);  // the balance carried into the year: stays
    dialogs_.AnswerMessage(mrYes);
    ASSERT_TRUE(ImportCard());
    // January's 90 gives way to 100 and August's 800 goes, since imported lines are removed for
    // the whole year and not just up to May. The correction of 15 and the opening 33 stay, and
    // May's 500.25 is new.
    EXPECT_EQ(Lines(), QStringLiteral("2000:0:33.00:0:1 2000:1:100.00:0:1 2000:2:15.00:1:1 2000:5:500.25:0:1"));
    // Two lines go (January and August), two stay (the correction and the opening balance) and two
    // come in, which is where the three counts of 2 come from.
    EXPECT_EQ(Messages(),
              (QStringList{kCardQuestionStart
                               + QStringLiteral("2):\nза январь: 1\nза август (после выбранного месяца): 1\n"
                                                "Исправления, внесенные вручную, и долги на начало года"
                                                " сохранятся (строк: 2).\nПродолжить?"),
                           Imported(2, 1) + QStringLiteral("\nУдалено строк, импортированных ранее: 2.")}));
    EXPECT_EQ(dialogs_.Calls().first().caption, QStringLiteral("Импорт данных из \"Вагебука\""));
}

TEST_F(PayrollImportTest, sums_that_add_up_to_zero_give_no_line_and_a_code_of_two_incomes_fills_both)
{
    // A second income kind bound to the same payroll code 101, so a single result has to produce a
    // line in each.
    const int second = AddType(0, QStringLiteral("2010"), 101);
    Result(account7_, 101, 3, QStringLiteral("100"));
    Result(account7_, 101, 3, QStringLiteral("-100"));
    Result(account7_, 101, 4, QStringLiteral("250"));
    ASSERT_TRUE(ImportCard());
    // March adds up to 100 - 100 = 0 and leaves no line, while April's 250 appears under both
    // kinds.
    EXPECT_EQ(Lines(), QStringLiteral("2000:4:250.00:0:1 2010:4:250.00:0:1"));
    EXPECT_GT(second, 0);
}

TEST_F(PayrollImportTest, a_deduction_takes_the_row_of_the_latest_date_not_after_the_last_month_for_every_month)
{
    // Both deduction kinds carry payroll code 201, so the date of the row decides which of them
    // receives the sums.
    const int march = AddType(2, QStringLiteral("501"), 201);
    const int july = AddType(2, QStringLiteral("502"), 201);
    Exec(QStringLiteral("UPDATE IncTypes SET RegDate='2026-03-01' WHERE IncKey=%1").arg(march));
    Exec(QStringLiteral("UPDATE IncTypes SET RegDate='2026-07-01' WHERE IncKey=%1").arg(july));
    Result(account7_, 201, 1, QStringLiteral("400"));
    Result(account7_, 201, 7, QStringLiteral("1400"));
    struct Case {
        int month;
        QString lines;
    };
    // Up to June the latest row in force is that of March, so even January's 400 goes to 501. Up
    // to July the row of July wins, and January moves to 502 together with July's 1400. One row
    // serves the whole period; it is not chosen month by month.
    const Case cases[] = {
        {6, QStringLiteral("501:1:400.00:0:1")},
        {7, QStringLiteral("502:1:400.00:0:1 502:7:1400.00:0:1")},
    };
    // The cases share one card and their order matters: the second import must also remove the 501
    // line left by the first, which is why a standing answer of yes is set.
    for (const Case& c : cases) {
        AnswerPeriod(c.month);
        dialogs_.SetDefaultMessageAnswer(mrYes);
        ASSERT_TRUE(ImportCard()) << c.month;
        EXPECT_EQ(Lines(), c.lines) << "import to month " << c.month;
    }
}

TEST_F(PayrollImportTest, the_derived_09_is_08_less_07_per_month_and_branch_and_a_zero_difference_gives_no_line)
{
    LoadCatalogue();
    Result(account7_, 302, 1, QStringLiteral("500"));
    Result(account7_, 301, 1, QStringLiteral("200"));
    Result(account8_, 302, 1, QStringLiteral("50"), 8); // the other branch: its own 09
    Result(account7_, 302, 2, QStringLiteral("300"));
    Result(account7_, 301, 2, QStringLiteral("300")); // equal: no 09
    Result(account7_, 301, 3, QStringLiteral("70"));  // 07 without 08: no 09
    ASSERT_TRUE(ImportCard());
    // January gives 500 - 200 = 300 in branch 1 and 50 - 0 = 50 in branch 2, so the branches are
    // not netted against each other. February's difference is zero, and March has 07 without 08,
    // so neither gets a 09 line.
    EXPECT_EQ(Lines(), QStringLiteral("07:1:200.00:0:1 07:2:300.00:0:1 07:3:70.00:0:1 08:1:500.00:0:1 08:1:50.00:0:2"
                                      " 08:2:300.00:0:1 09:1:300.00:0:1 09:1:50.00:0:2"));
}

TEST_F(PayrollImportTest, a_menu_import_of_one_place_takes_every_account_of_its_people_with_each_places_branch)
{
    const int other = Account(20, 8); // a person of place 8 only: not chosen
    const int otherCard = Card(20);
    Line(income_, 3, QStringLiteral("11"), 0, otherCard);
    Result(account7_, 101, 2, QStringLiteral("100"));
    Result(account8_, 101, 2, QStringLiteral("40"), 8);
    Result(other, 101, 2, QStringLiteral("999"), 8);
    // Place 7 selects the people, not the results: person 10 is chosen through account7_, and his
    // 40 from place 8 comes along with branch 2. Person 20 has no account in place 7, so his card
    // keeps its earlier line.
    ASSERT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:100.00:0:1 2000:2:40.00:0:2"));
    EXPECT_EQ(Lines(otherCard), QStringLiteral("2000:3:11.00:0:1"));
    EXPECT_EQ(Messages(), QStringList{Imported(2, 1)}) << "nothing was there to replace: nothing asked";
}

TEST_F(PayrollImportTest, a_menu_import_says_what_it_replaces_and_no_leaves_the_cards)
{
    Result(account7_, 101, 2, QStringLiteral("100"));
    Line(income_, 2, QStringLiteral("90"), 0);
    Line(income_, 9, QStringLiteral("95"), 0);
    Line(income_, 2, QStringLiteral("5"), 1);
    const QString before = Lines();
    dialogs_.AnswerMessage(mrNo);
    // Answering no still returns true from the menu's import, while the card's import returns
    // false on the same answer.
    EXPECT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(), before);
    ASSERT_EQ(Messages().size(), 1);
    // Two imported lines are to go, one of them for September, after the chosen May. The
    // correction of 5 is not counted among them but in the sentence on what is kept.
    EXPECT_EQ(
        Messages().first(),
        QStringLiteral("Импорт за январь – май 2026 г. заменит данные, импортированные из \"Вагебука\" ранее.\n"
                       "Карточек: 1, удаляемых строк: 2:\nза февраль: 1\nза сентябрь (после выбранного месяца): 1\n"
                       "Исправления, внесенные вручную, и долги на начало года сохранятся (строк: 1).\n"
                       "Продолжить?"));
}

// Both questions name each month whose imported lines go, with the count,
// and speak of months after the chosen one only when such lines exist.
TEST_F(PayrollImportTest, each_question_names_the_months_and_lines_it_removes_and_later_months_only_when_there_are_any)
{
    struct Case {
        bool card;
        int month;             // the month chosen
        QList<int> lineMonths; // months of the card's imported lines
        const char* removed;   // what the question lists
    };
    const Case cases[] = {
        {true, 1, {8}, "за август (после выбранного месяца): 1\n"},
        {true, 5, {2, 4}, "за февраль: 1\nза апрель: 1\n"},
        {true,
         3,
         {3, 11, 12},
         "за март: 1\nза ноябрь (после выбранного месяца): 1\nза декабрь (после выбранного месяца): 1\n"},
        {false, 1, {8}, "за август (после выбранного месяца): 1\n"},
        {false, 5, {1, 5}, "за январь: 1\nза май: 1\n"},
    };
    for (const Case& c : cases) {
        Exec(QStringLiteral("DELETE FROM IncLst"));
        for (int month : c.lineMonths)
            Line(income_, month, QStringLiteral("4000"), 0);
        const QString before = Lines();
        dialogs_.Clear();
        // The answer has to be queued after Clear, because Clear drops queued answers along with
        // the recorded messages.
        dialogs_.AnswerMessage(mrNo);
        if (c.card) {
            AnswerPeriod(c.month);
            EXPECT_FALSE(ImportCard());
        } else {
            AnswerParams(c.month);
            EXPECT_TRUE(ImportPayrollResults(7));
        }
        EXPECT_EQ(Lines(), before) << "refused: nothing removed";
        const QString removed = QString::fromUtf8(c.removed);
        const QString count = QString::number(c.lineMonths.size());
        // The period always starts in January, so a chosen January is named alone and May gives
        // "январь – май". The dash of the question is longer than the hyphen used in the texts of
        // an import that wrote nothing.
        const QString period =
            c.month == 1 ? QStringLiteral("январь") : QStringLiteral("январь – ") + MonthName(c.month).toLower();
        // Both questions share the list of months, but only the menu's names the period and the
        // number of cards. These cards hold no corrections or opening balance, so the sentence on
        // kept lines is missing from both.
        const QString expected =
            c.card ? kCardQuestionStart + count + QStringLiteral("):\n") + removed + QStringLiteral("Продолжить?")
                   : QStringLiteral("Импорт за ") + period
                         + QStringLiteral(" 2026 г. заменит данные, импортированные из \"Вагебука\" ранее.\n"
                                          "Карточек: 1, удаляемых строк: ")
                         + count + QStringLiteral(":\n") + removed + QStringLiteral("Продолжить?");
        EXPECT_EQ(Messages(), QStringList{expected}) << c.card << ' ' << c.month;
    }
}

TEST_F(PayrollImportTest, a_menu_import_clears_the_imported_lines_of_a_chosen_person_without_results_only)
{
    // Person 10 has no results here but belongs to place 7, so he is part of the run. His imported
    // line is out of date and goes; the correction stays.
    Line(income_, 2, QStringLiteral("90"), 0);
    Line(income_, 2, QStringLiteral("5"), 1);
    dialogs_.AnswerMessage(mrYes);
    ASSERT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:5.00:1:1"));
}

TEST_F(PayrollImportTest, the_card_import_asks_only_when_it_replaces_lines)
{
    struct Case {
        const char* what;
        int src; // -1: no line
        bool asked;
    };
    const Case cases[] = {{"an empty card", -1, false}, {"a correction only", 1, false}, {"an imported line", 0, true}};
    Result(account7_, 101, 2, QStringLiteral("100"));
    for (const Case& c : cases) {
        Exec(QStringLiteral("DELETE FROM IncLst"));
        dialogs_.Clear();
        if (c.src >= 0)
            Line(income_, 3, QStringLiteral("10"), c.src);
        // A yes is queued and then dropped again by Clear in the cases that expect no question, so
        // an unused answer does not stay behind for the next case.
        dialogs_.AnswerMessage(mrYes);
        if (!c.asked)
            dialogs_.Clear();
        ASSERT_TRUE(ImportCard()) << c.what;
        // The first message is the question when one was asked, otherwise it is already the
        // protocol.
        EXPECT_EQ(Messages().first().startsWith(kCardQuestionStart), c.asked) << c.what;
        // The protocol says what went as well as what came.
        EXPECT_EQ(Messages().last(),
                  Imported(1, 1)
                      + (c.src == 0 ? QStringLiteral("\nУдалено строк, импортированных ранее: 1.") : QString()))
            << c.what;
    }
}

TEST_F(PayrollImportTest, refusing_the_card_question_or_the_period_changes_nothing)
{
    Result(account7_, 101, 2, QStringLiteral("100"));
    Line(income_, 3, QStringLiteral("10"), 0);
    dialogs_.AnswerMessage(mrNo);
    EXPECT_FALSE(ImportCard());
    EXPECT_EQ(Lines(), QStringLiteral("2000:3:10.00:0:1"));
    // The list holds the question alone: after a refusal no protocol or error follows.
    EXPECT_EQ(Messages(), QStringList{kCardQuestionStart + QStringLiteral("1):\nза март: 1\nПродолжить?")});

    // Cancelling the choice of the month ends the import as well, and the card keeps the line that
    // was refused for replacement above.
    PayrollImportDialogs().SelectPeriod = [](int&, int&, bool) { return false; };
    EXPECT_FALSE(ImportCard());
    EXPECT_EQ(Lines(), QStringLiteral("2000:3:10.00:0:1"));
}

TEST_F(PayrollImportTest, closing_the_list_of_people_without_cards_leaves_every_card_and_says_it_failed)
{
    // Person 30 has an account and a result but no card, which is what makes the import call
    // ResolveCardless.
    const int cardless = Account(30, 7);
    Result(cardless, 101, 2, QStringLiteral("300"));
    Result(account7_, 101, 2, QStringLiteral("100"));
    Line(income_, 2, QStringLiteral("90"), 0);
    QList<TCardlessPerson> offered;
    PayrollImportDialogs().ResolveCardless = [&offered](const QList<TCardlessPerson>& persons, int year) {
        offered = persons;
        EXPECT_EQ(year, 2026);
        // Returning false stops the whole run, also for person 10, whose card and result are in
        // order.
        return false;
    };
    EXPECT_FALSE(ImportPayrollResults(7));
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().MainCode, 30);
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:90.00:0:1"));
    // The line of 90 would call for the question on replacing, yet only the failure is reported:
    // the people without cards are dealt with before that question.
    EXPECT_EQ(Messages(), QStringList{kFailure});
}

TEST_F(PayrollImportTest, a_card_made_from_the_list_of_people_without_cards_takes_their_sums)
{
    const int cardless = Account(30, 7);
    Result(cardless, 101, 2, QStringLiteral("300"));
    int made = 0;
    PayrollImportDialogs().ResolveCardless = [&](const QList<TCardlessPerson>&, int) {
        // The card is made while the import is running, so the import has to look the cards up
        // again after the callback returns true.
        made = Card(30);
        return true;
    };
    ASSERT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(made), QStringLiteral("2000:2:300.00:0:1"));
    EXPECT_EQ(Messages().last(), Imported(1, 1));
}

// A run that writes no line never says it succeeded: it says why nothing
// went into the cards, and where to bind a kind when none is bound.
struct NothingImportedCase {
    // Also serves as the name of the generated test, and googletest accepts just letters, digits
    // and underscores there.
    const char* what;
    const char* setup; // run over the fixture and a result of February of code 101
    bool card;         // the card's import, else the menu's
    const char* said;
};

const char kBindRoad[] =
    "Коды \"Вагебука\" задаются в карточках \"Справочники\" > \"Виды доходов\" и \"Виды вычетов\" (поле"
    " \"Код Н/У\"); налог удержанный - в \"Настройка\" > \"Конфигурация АРМа\", страница \"Настройка на"
    " \"Вагебук\"\", взносы - там же, страница \"Единый соц.налог\".";
// The line break at the end is a marker: the test appends kBindRoad to an expected text that ends
// with one. A text without it is compared as it stands.
const char kNoKindBound[] =
    "Ничего не импортировано: ни один вид дохода не связан с кодом начисления или удержания \"Вагебука\".\n";
const char kNoResults[] =
    "Ничего не импортировано: в \"Вагебуке\" нет результатов расчета выбранных работников за январь - май 2026 г.";

// Each setup changes one condition that the plain fixture meets, so the message can come from that
// cause alone. The causes are told apart: no kind bound to a code, no results in the period, codes
// without a kind, no card, an unknown place and sums of zero.
const NothingImportedCase kNothingImported[] = {
    {"no_kind_bound_menu", "UPDATE IncTypes SET Code=0", false, kNoKindBound},
    {"no_kind_bound_card", "UPDATE IncTypes SET Code=0", true, kNoKindBound},
    {"no_results_in_the_period", "DELETE FROM ZpRez", false, kNoResults},
    {"results_after_the_chosen_month_only", "UPDATE ZpRez SET CalcMY='2026-06-01', RepMY='2026-06-01'", false,
     kNoResults},
    {"results_of_codes_no_kind_carries", "UPDATE ZpRez SET NuCode=999", true,
     "Ничего не импортировано: коды результатов расчета за январь - май 2026 г. не связаны ни с одним видом"
     " дохода.\n"},
    {"no_card_of_the_year", "DELETE FROM IncCards", false,
     "Ничего не импортировано: у работников с результатами нет налоговых карточек за 2026 г."},
    {"results_of_a_place_the_book_lacks_menu", "UPDATE ZpRez SET Place=99", false,
     "Ничего не импортировано: результаты расчета за январь - май 2026 г. относятся к расчетным местам, которых"
     " нет в справочнике расчетных мест: 99."},
    {"results_of_a_place_the_book_lacks_card", "UPDATE ZpRez SET Place=99", true,
     "Ничего не импортировано: результаты расчета за январь - май 2026 г. относятся к расчетным местам, которых"
     " нет в справочнике расчетных мест: 99."},
    {"sums_of_zero", "UPDATE ZpRez SET Rez=0", false,
     "Ничего не импортировано: суммы результатов за январь - май 2026 г. равны нулю."},
};

// The base is an ordinary fixture without parameters, so the parameter comes in through
// WithParamInterface and the helpers of PayrollImportTest stay usable.
class NothingImported : public PayrollImportTest, public ::testing::WithParamInterface<NothingImportedCase> {};

TEST_P(NothingImported, says_why_nothing_went_into_the_cards_and_never_success)
{
    const NothingImportedCase& c = GetParam();
    // Without the setup that follows, this result would give one line. It has to be stored first,
    // since several setups update or delete rows of ZpRez.
    Result(account7_, 101, 2, QStringLiteral("100"));
    Exec(QString::fromUtf8(c.setup));
    // Lets the run go on without making a card. The case whose cards were deleted needs this, as
    // returning false would end in the failure message instead.
    PayrollImportDialogs().ResolveCardless = [](const QList<TCardlessPerson>&, int) { return true; };
    // Both imports return true although nothing was written: having nothing to import is not a
    // failure, and the message has to explain it.
    ASSERT_TRUE(c.card ? ImportCard() : ImportPayrollResults(7));
    QString said = QString::fromUtf8(c.said);
    if (said.endsWith(u'\n'))
        said += QString::fromUtf8(kBindRoad);
    EXPECT_EQ(Messages(), QStringList{said});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM IncLst")), QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Cases, NothingImported, ::testing::ValuesIn(kNothingImported),
                         [](const ::testing::TestParamInfo<NothingImportedCase>& info) {
                             return std::string(info.param.what);
                         });

TEST_F(PayrollImportTest, a_run_that_only_removes_earlier_lines_says_how_many_went)
{
    Line(income_, 2, QStringLiteral("90"), 0);
    Line(income_, 9, QStringLiteral("95"), 0);
    Line(income_, 2, QStringLiteral("5"), 1);
    dialogs_.AnswerMessage(mrYes);
    ASSERT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:5.00:1:1"));
    // The lines of February and September went, and the correction stayed. The card still counts
    // as left without imported lines, because a correction is not one. It has no name filled in,
    // so the number stands alone in the protocol.
    EXPECT_EQ(Messages().last(),
              QStringLiteral("Ничего не импортировано: в \"Вагебуке\" нет результатов расчета выбранных работников за"
                             " январь - май 2026 г.\nУдалено строк, импортированных ранее: 2.\nКарточки, оставшиеся без"
                             " импортированных строк (1): (№ 10)."));
}

// Re-imported after the payroll took a person's results back and calculated
// another's in a place since deleted from the places book: the protocol
// says what came, what went, whose card was left without lines and what was
// left out for its place.
TEST_F(PayrollImportTest, the_protocol_says_what_went_whose_card_was_emptied_and_what_was_left_for_its_place)
{
    const int second = Account(20, 7);
    Card(20);
    // The protocol names an emptied card by the name stored in the card itself, so the three parts
    // are filled in here.
    Exec(QStringLiteral("UPDATE IncCards SET iFamily='Второй', iName='Петр', iPatronymic='Ильич' WHERE MainCode=20"));
    Result(account7_, 101, 1, QStringLiteral("100"));
    Result(account7_, 101, 2, QStringLiteral("100"));
    Result(second, 101, 1, QStringLiteral("70"));
    Result(second, 101, 2, QStringLiteral("70"));
    ASSERT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Messages(), QStringList{Imported(4, 2)});

    // Person 20 loses his results, and person 10 gets one for March in place 99, which ZpPlace
    // does not hold.
    Exec(QStringLiteral("DELETE FROM ZpRez WHERE EmpCode=%1").arg(second));
    Result(account7_, 101, 3, QStringLiteral("100"), 99);
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrYes);
    ASSERT_TRUE(ImportPayrollResults(7));
    // The first run wrote four lines into two cards, and all four are removed. Person 10 gets
    // January and February back, which makes two lines in one card; card 20 is left empty, and the
    // March result is counted as left out.
    EXPECT_EQ(Messages().last(), Imported(2, 1)
                                     + QStringLiteral("\nУдалено строк, импортированных ранее: 4."
                                                      "\nКарточки, оставшиеся без импортированных строк (1):"
                                                      " Второй Петр Ильич (№ 20).\nНе импортированы"
                                                      " результаты расчета (1) расчетных мест, которых нет"
                                                      " в справочнике расчетных мест: 99."));
    EXPECT_EQ(Lines(), QStringLiteral("2000:1:100.00:0:1 2000:2:100.00:0:1"));
}

TEST_F(PayrollImportTest, the_protocol_counts_the_lines_and_the_cards_of_the_whole_run)
{
    const int second = Account(20, 7);
    const int secondCard = Card(20);
    Result(account7_, 101, 1, QStringLiteral("100"));
    Result(account7_, 101, 2, QStringLiteral("100"));
    Result(account8_, 101, 2, QStringLiteral("40"), 8); // the other branch: a line of its own
    Result(second, 101, 3, QStringLiteral("70"));
    ASSERT_TRUE(ImportPayrollResults(7));
    // Four lines: two months and a second branch of the first card, one of
    // the second card.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || '/' || COUNT(DISTINCT CardCode) FROM IncLst")),
              QStringLiteral("4/2"));
    EXPECT_EQ(Lines(secondCard), QStringLiteral("2000:3:70.00:0:1"));
    EXPECT_EQ(Messages(), QStringList{Imported(4, 2)});
}

// An organisation of 20 000 persons imports its year on a server of the
// default settings (64 locks of shared memory a transaction): the import
// locks every card of the run, and those locks take no shared memory a
// card (a lock a card ran out of it at about 12 000 cards).
TEST_F(PayrollImportTest, twenty_thousand_cards_import_on_a_server_of_default_settings)
{
    // With a larger limit the test would pass without proving anything, so the setting itself is
    // checked first.
    ASSERT_EQ(Scalar(QStringLiteral("SHOW max_locks_per_transaction")), QStringLiteral("64"));
    // The codes run from 100001 to 120000, well away from the fixture's person 10, so the
    // condition on MainCode further down picks these people alone.
    Exec(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Place, Fio)"
                        " SELECT 1, 100000 + g, 7, 'Работник' FROM generate_series(1, 20000) g"));
    Exec(QStringLiteral("INSERT INTO IncCards (iYear, Place, MainSpr, MainCode, CardNum)"
                        " SELECT 2026, 7, 1, 100000 + g, 100000 + g FROM generate_series(1, 20000) g"));
    // Each person's February income is his code less 100 000, in roubles.
    Exec(QStringLiteral("INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, Rez, Place)"
                        " SELECT KeyEmp, 101, '2026-02-01', '2026-02-01', MainCode - 100000, 7 FROM ZpEmp"
                        " WHERE MainCode > 100000"));
    ASSERT_TRUE(ImportPayrollResults(7)) << Messages().join(u'|').toStdString();
    EXPECT_EQ(Messages().last(), Imported(20000, 20000));
    // The sums run from 1 to 20000 and differ for each person, so a sum written into another
    // person's card would lower this count.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM IncLst l JOIN IncCards c ON c.CardKey = l.CardCode"
                                    " WHERE l.iMonth = 2 AND l.LstSum = c.MainCode - 100000 AND l.IncCode = %1")
                         .arg(income_)),
              QStringLiteral("20000"));
}

TEST_F(PayrollImportTest, a_failure_at_the_last_statement_leaves_the_lines_as_they_were)
{
    Result(account7_, 101, 2, QStringLiteral("100"));
    Line(income_, 2, QStringLiteral("90"), 0);
    Line(income_, 7, QStringLiteral("70"), 0);
    // The trigger refuses the first new line. If the earlier lines were deleted outside the
    // transaction of the insert, they would be lost here; the comparison with the text taken
    // before shows that both are undone together.
    Exec(QStringLiteral(
        "CREATE FUNCTION RefuseLine() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'отказ записи'; END $$;"
        " CREATE TRIGGER RefuseLine BEFORE INSERT ON IncLst FOR EACH ROW EXECUTE FUNCTION RefuseLine()"));
    const QString before = Lines();
    dialogs_.SetDefaultMessageAnswer(mrYes);
    EXPECT_FALSE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(), before);
    EXPECT_FALSE(Messages().contains(kSuccess));
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("отказ записи"))) << Messages().join(u'|').toStdString();
    // The working sets went with the transaction: the next run starts clean.
    Exec(QStringLiteral("DROP TRIGGER RefuseLine ON IncLst"));
    dialogs_.Clear();
    dialogs_.SetDefaultMessageAnswer(mrYes);
    ASSERT_TRUE(ImportPayrollResults(7));
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:100.00:0:1"));
}

TEST_F(PayrollImportTest, an_import_waits_for_another_users_write_to_the_card_and_replaces_it_without_doubling)
{
    Result(account7_, 101, 2, QStringLiteral("100"));
    PgConnection other;
    other.Open(db_.Params());
    PgConnection watcher;
    watcher.Open(db_.Params());
    // The other user imports into the card and has not committed yet.
    other.Exec(QStringLiteral("BEGIN"));
    // Takes the work lock of this card in the open transaction, as another user's write would. The
    // import has to wait for the same lock before it reads which lines to replace.
    other.Exec(QStringLiteral("SELECT LwWorkLock('IncLst', %1)").arg(card_));
    // Two lines not yet committed: an imported 80 for February and a correction of 5 for April.
    other.Exec(
        QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum, SrcId, Reg) VALUES (%1, %2, 2, 80,"
                       " 0, 1), (%1, %2, 4, 5, 1, 1)")
            .arg(income_)
            .arg(card_));
    const int pid = database_.Connection().Exec(QStringLiteral("SELECT pg_backend_pid()")).TextAt(0, 0).toInt();
    // The import blocks the main thread, so the other user's commit comes from here, after the
    // watcher has seen the import's backend waiting. Committing earlier would let the import run
    // without ever meeting the lock.
    std::thread commit([&] {
        WaitUntilBlocked(watcher, pid);
        other.Exec(QStringLiteral("COMMIT"));
    });
    // The question about the 80 can be asked once that line is visible, so a standing yes is set
    // before the import starts.
    dialogs_.SetDefaultMessageAnswer(mrYes);
    const bool ok = ImportCard();
    // The thread is joined before the result is asserted, since leaving the test with it still
    // joinable would end the program.
    commit.join();
    ASSERT_TRUE(ok);
    // The other user's 80 is replaced by 100 instead of standing beside it, and his correction for
    // April stays.
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:100.00:0:1 2000:4:5.00:1:1"));
    other.Close();
    watcher.Close();
}

TEST_F(PayrollImportTest, a_card_read_before_an_import_is_not_saved_over_it)
{
    LoadCatalogue();
    Result(account7_, 101, 2, QStringLiteral("100"));
    TIncLst editor;
    editor.SourceMode = kSourceBoth;
    // The editor reads the card while it is still empty; the import then changes it behind the
    // editor's back.
    ASSERT_TRUE(editor.SetCard(card_));
    ASSERT_TRUE(ImportCard());
    editor.SetSum(income_, 3, Currency::FromInt(7));
    // Drops the protocol of the import, so that the first message checked below is the one from
    // Save.
    dialogs_.Clear();
    EXPECT_FALSE(editor.Save());
    // Neither the 7 for March is written nor the imported line lost: a refused save leaves the
    // card as the import made it.
    EXPECT_EQ(Lines(), QStringLiteral("2000:2:100.00:0:1"));
    EXPECT_TRUE(
        Messages().first().startsWith(QStringLiteral("Суммы карточки тем временем изменил другой пользователь")));
}

} // namespace
