/*
 * Checks how postings are made from a template and which accounts, pairs of accounts and RUZ codes
 * a posting may have. SetUp loads a chart, a closed period and two templates; Args gives a
 * complete request that a test then changes in one or two places, and Postings shows the resulting
 * rows as one string. The cases that need a person at the posting card install a function in its
 * place. The last tests call the single checks directly, going through small tables of inputs and
 * expected answers.
 */
#include "payroll/accounting/buhpostings.h"

#include "libmain/comp/listoperations.h"
#include "libmain/db/lwquery.h"
#include "libmain/records/fldrec.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

// A chart with an account that has sub-accounts (401.20), a leaf under it,
// a budget account (302.11, source of financing 1) and a plain one; balances
// closed on 1 January 2024; a template of two lines (the first through the
// placeholders, half the sum; the second on fixed accounts, the whole sum)
// and a template without lines. The user works in RUZ 5.
class BuhPostingsTest : public BuhDatabaseTest {
protected:
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        // The template lines name their header as HCode 1, so the first row of buhhoper has to
        // receive Code 1, as it does when the table starts out empty. "ДБ" and "кр" in a line are
        // replaced by the accounts of the request.
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, SrcFin) VALUES"
            " ('ПЛАН','401','401','Результат',1,0), ('ПЛАН','401.20','20','Расходы',1,0),"
            " ('ПЛАН','401.20.5','5','Оплата труда',0,0), ('ПЛАН','302.11','11','Расчеты по зарплате',0,1),"
            " ('ПЛАН','101.1','1','Здания',0,0), ('ПЛАН','401.25','25','Прочие',0,0);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','101.1','2024-01-01',1,100,0);"
            "INSERT INTO buhhoper (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Начисление'), ('ПЛАН','2','Пустой');"
            "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre, Sign, Value, Comm, ZhoCode, DebCBC) VALUES"
            " (1,'ПЛАН','ДБ','кр','%',50,'Половина ''аванс''; --',3,'КБК1'),"
            " (1,'ПЛАН','101.1','302.11','*',1,'Вся сумма',4,'КБК2')"));
        ReloadCouNames();
        SetCurCou(5);
        template_ = Scalar(QStringLiteral("SELECT Code FROM buhhoper WHERE Shifr='1'")).toInt();
        empty_ = Scalar(QStringLiteral("SELECT Code FROM buhhoper WHERE Shifr='2'")).toInt();
    }
    void TearDown() override
    {
        // The editor installed by a test refers to that test's local variables, and the current
        // RUZ is not part of the test object either. Both are reset here, before the base class
        // takes down its own set-up.
        SetPostingCardEditor(nullptr);
        SetCurCou(0);
        ResetCouNames();
        BuhDatabaseTest::TearDown();
    }
    TTemplatePosting Args(const QString& tableId, int reg)
    {
        TTemplatePosting a;
        a.NumDoc = QStringLiteral("17");
        a.DateDoc = TDateTime::FromDate(2024, 3, 1);
        a.DateReg = TDateTime::FromDate(2024, 3, 2);
        a.TableId = tableId;
        // Currency counts in ten-thousandths, so the raw value is the sum times 10 000.
        a.Sum = Currency::FromRaw(10000000); // 1 000
        a.DebAcc = QStringLiteral("401.20.5");
        a.CreAcc = QStringLiteral("302.11");
        a.TemplateCode = template_;
        a.BudCode = 1;
        a.Reg = reg;
        return a;
    }
    // "Deb Cre Sum Doc_Id Reg DebReg CreReg ZhoCode DebCBC" per posting, by key.
    QString Postings()
    {
        return Scalar(QStringLiteral(
            "SELECT string_agg(concat_ws(' ', Deb, Cre, SumPrv, Doc_Id, Reg, DebReg, CreReg, ZhoCode, DebCBC), '|'"
            " ORDER BY KeyProv) FROM BUHPROV"));
    }
    int template_ = 0;
    int empty_ = 0;
};

} // namespace

TEST_F(BuhPostingsTest, a_template_posts_its_lines_under_the_first_postings_key_as_their_document)
{
    const int first = MakePostingsFromTemplate(Args(QStringLiteral("korder"), 0));
    ASSERT_NE(first, 0);
    const QString key = QString::number(first);
    // The first line takes 50 percent of 1000, the second the sum times 1. The request has no
    // document, so both rows carry the key of the first posting as Doc_Id, and with RUZ 0 given
    // the user's RUZ 5 is entered in all three places.
    EXPECT_EQ(
        Postings(),
        QStringLiteral("401.20.5 302.11 500.0000 %1 5 5 5 3 КБК1|101.1 302.11 1000.0000 %1 5 5 5 4 КБК2").arg(key));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(KeyProv) FROM BUHPROV")), key);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Comm, '|' ORDER BY KeyProv) FROM BUHPROV")),
              QStringLiteral("Половина 'аванс'; --|Вся сумма"));

    // A document given keeps its key; the arguments' КБК and journal win.
    Exec(QStringLiteral("DELETE FROM BUHPROV"));
    // The same request with its own document, journal and КБК: 88, 9 and the КБК replace the first
    // posting's key, the journals 3 and 4 and the КБК1 and КБК2 of the lines. The quote in the КБК
    // must arrive unchanged.
    TTemplatePosting a = Args(QStringLiteral("korder"), 0);
    a.DocId = 88;
    a.ZhoCode = 9;
    a.DebCbc = QStringLiteral("Мой'КБК");
    ASSERT_NE(MakePostingsFromTemplate(a), 0);
    EXPECT_EQ(Postings(),
              QStringLiteral("401.20.5 302.11 500.0000 88 5 5 5 9 Мой'КБК|101.1 302.11 1000.0000 88 5 5 5 9 "
                             "Мой'КБК"));
}

TEST_F(BuhPostingsTest, only_a_universal_document_keeps_the_given_ruz_as_the_postings_own)
{
    struct Case {
        const char* kind;
        int reg;
        const char* regs; // Reg DebReg CreReg
    };
    const Case cases[] = {
        {"unidoc", 7, "7 7 7"},
        {"UniDoc", 0, "5 5 5"},
        {"korder", 7, "5 7 7"},
        {"", 7, "5 7 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Exec(QStringLiteral("DELETE FROM BUHPROV"));
        ASSERT_NE(MakePostingsFromTemplate(Args(QString::fromUtf8(c.kind), c.reg)), 0);
        // DISTINCT folds the two postings of a run into one text, so a line with other codes than
        // its neighbour would add a second part after "|" and fail the comparison. The rows of the
        // previous case are deleted first for the same reason.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT concat_ws(' ', Reg, DebReg, CreReg), '|')"
                                        " FROM BUHPROV")),
                  QString::fromLatin1(c.regs));
    }
}

TEST_F(BuhPostingsTest, nothing_is_posted_without_lines_without_a_template_or_in_the_closed_period)
{
    TTemplatePosting a = Args(QStringLiteral("korder"), 0);
    a.TemplateCode = empty_;
    EXPECT_EQ(MakePostingsFromTemplate(a), 0);
    a.TemplateCode = 0;
    EXPECT_EQ(MakePostingsFromTemplate(a), 0);
    // An empty template and a missing one end quietly with 0; only the closed period below is
    // reported to the user.
    EXPECT_TRUE(dialogs_.Calls().isEmpty());

    a = Args(QStringLiteral("korder"), 0);
    // The day before the closing date of 2024-01-01 stored by SetUp.
    a.DateReg = TDateTime::FromDate(2023, 12, 31);
    EXPECT_EQ(MakePostingsFromTemplate(a), 0);
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Дата регистрации меньше даты\nпоследнего закрытого периода проводок")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
}

TEST_F(BuhPostingsTest, a_line_on_an_account_with_sub_accounts_goes_through_the_card_and_a_cancel_ends_the_run)
{
    QStringList offered;
    bool answer = false;
    // Stands in for the posting card. It notes what it was offered; false means that the user
    // cancelled. Otherwise it picks the sub-account and inserts the record itself, so the caller
    // gets a posting that is already stored.
    SetPostingCardEditor([&](int mode, TProvRec& rec, bool repeatAdd, bool) {
        offered << QStringLiteral("%1 %2 %3 %4")
                       .arg(mode)
                       .arg(rec.FieldByName(QStringLiteral("Deb"))->GetAsString(),
                            rec.FieldByName(QStringLiteral("SumPrv"))->GetAsString())
                       .arg(repeatAdd);
        if (!answer)
            return false;
        rec.FieldByName(QStringLiteral("Deb"))->SetAsString(QStringLiteral("401.20.5"));
        return rec.Insert();
    });
    TTemplatePosting a = Args(QStringLiteral("korder"), 0);
    a.DebAcc = QStringLiteral("401.20");
    a.CheckAccounts = true;
    EXPECT_EQ(MakePostingsFromTemplate(a), 0);
    // A single offer: after the cancel the second line is not posted either, although its accounts
    // are fit for postings.
    EXPECT_EQ(offered, QStringList{QStringLiteral("1 401.20 500.0000 0")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));

    // Saved on the card: the run goes on under that posting's key.
    answer = true;
    const int first = MakePostingsFromTemplate(a);
    ASSERT_NE(first, 0);
    // The second line was posted without the card, and both rows carry the key of the posting that
    // the card had inserted.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Deb || ' ' || Doc_Id, '|' ORDER BY KeyProv) FROM BUHPROV")),
              QStringLiteral("401.20.5 %1|101.1 %1").arg(first));

    // Unchecked, the account goes in as it is.
    Exec(QStringLiteral("DELETE FROM BUHPROV"));
    offered.clear();
    a.CheckAccounts = false;
    EXPECT_NE(MakePostingsFromTemplate(a), 0);
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(BuhPostingsTest, an_account_takes_postings_only_when_it_is_a_leaf_of_the_current_chart)
{
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, TypeSub) VALUES ('ДРУГОЙ','777','777',0)"));
    // 777 is a leaf, but of another chart. Spaces around a good account do not matter. "401.2_"
    // has to be refused: taken as a LIKE pattern it would match the leaf 401.25.
    const struct {
        const char* acc;
        bool bad;
    } cases[] = {
        {"", true},       {"   ", true},       {"401.*", true},       {"999", true},       {"777", true},
        {"401.20", true}, {"401.20.5", false}, {" 401.20.5 ", false}, {"Счет'; --", true}, {"401.2_", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acc);
        EXPECT_EQ(IsBadPostingAcc(QString::fromUtf8(c.acc)), c.bad);
    }
}

TEST_F(BuhPostingsTest, a_forbidden_pair_forbids_its_accounts_and_those_below_them_in_its_chart_only)
{
    Exec(QStringLiteral("INSERT INTO BuhPrvInvalid (Plan_Id, Deb, Cre) VALUES ('ПЛАН','401.20','302.11'),"
                        " ('ПЛАН','401.2_','101.1'), ('ДРУГОЙ','101.1','302.11')"));
    const struct {
        const char* deb;
        const char* cre;
        bool allowed;
    } cases[] = {
        {"401.20", "302.11", false}, {"401.20.5", "302.11", false}, {"401.20.5.1", "302.11", false},
        {"401.201", "302.11", true}, {"401.2", "302.11", true},     {"401", "302.11", true},
        {"302.11", "401.20", true},  {"101.1", "302.11", true},     {"401.25", "101.1", true},
        {"401.2_", "101.1", false},  {"Счет'; --", "302.11", true},
    };
    auto query = NewBuhQuery();
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.deb), QString::fromUtf8(c.cre)).toStdString());
        EXPECT_EQ(PostingAllowed(*query, QString::fromUtf8(c.deb), QString::fromUtf8(c.cre)), c.allowed);
    }
}

TEST_F(BuhPostingsTest, a_sides_account_is_refused_in_the_cards_words)
{
    // An empty account is a fault without a message, so a caller has to look at the returned value
    // and not at the text. 302.11 has a source of financing and needs a КБК, for which a single
    // space does not count; 401.20.5 has none and passes without one.
    const struct {
        const char* acc;
        const char* cbc;
        TPostingAccFault fault;
        const char* message;
    } cases[] = {
        {"", "", TPostingAccFault::Empty, ""},
        {"дб", "", TPostingAccFault::Placeholder, "Введите счет"},
        {"КР", "", TPostingAccFault::Placeholder, "Введите счет"},
        {"401.*", "", TPostingAccFault::Placeholder, "Введите счет"},
        {"999.1", "", TPostingAccFault::Missing, "Нет счета 999.1"},
        {"401.20", "", TPostingAccFault::HasSub, "Введите субсчет для счета 401.20"},
        {"302.11", " ", TPostingAccFault::NoCbc, "Введите КБК"},
        {"302.11", "КБК", TPostingAccFault::None, ""},
        {"401.20.5", "", TPostingAccFault::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acc);
        QString message;
        EXPECT_EQ(CheckPostingAcc(QString::fromUtf8(c.acc), QString::fromUtf8(c.cbc), message), c.fault);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST_F(BuhPostingsTest, a_user_outside_the_head_ruz_needs_his_own_ruz_on_one_side)
{
    // One side in the user's RUZ 5 is enough, whichever it is. With 7 and 8 the error names the
    // RUZ that is wanted, and its name comes from the list loaded in SetUp.
    EXPECT_EQ(PostingRuzError(5, 7), QString());
    EXPECT_EQ(PostingRuzError(7, 5), QString());
    EXPECT_EQ(PostingRuzError(7, 8), QStringLiteral("Хоть один RUZ должен быть 5 - Дзержинский"));
    // In the head RUZ the same pair of foreign codes passes. TearDown sets the current RUZ back to
    // 0.
    SetCurCou(GetHeadCouCode());
    EXPECT_EQ(PostingRuzError(7, 8), QString());
}
