/*
 * Checks the accounting templates and the postings of a document, mostly against a seeded database
 * and partly on plain values. A database test calls one function, through query_ or with the
 * arguments from Args, and then reads the changed table back as a single string, so one comparison
 * covers the number of rows, their order and their contents. Rows of other documents or templates
 * are seeded beside the target to show that they stay as they were. Where several rows are written
 * together, a trigger makes the last one fail, and the test expects no row and no open transaction
 * to remain.
 */
#include "payroll/accounting/optemplates.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "payroll/accounting/buhpostings.h"
#include "payroll/accounting/buhsql.h"
#include "payroll/accounting/buhtables.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/buhfixture.h"

#include <QDate>

namespace {

// A chart with leaves, an account with sub-accounts (401.20) and a budget
// account (302.11); balances closed on 1 January 2024; a template "1" of
// three lines (placeholders at half the sum, a fixed pair at the whole sum,
// a fixed pair at a tenth), one of another chart's lines, and a template
// without lines. The user works in RUZ 5.
class OpTemplates : public BuhDatabaseTest {
protected:
    // The base set-up goes first because the inserts below need its database. The seeded state is
    // shared by all tests of the fixture, so a new row here can change the counts and strings they
    // expect.
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        // The templates are inserted without a Code, while the lines name theirs as HCode 1 and
        // the tests pass 1, 2 and 3, so the order of the templates matters. The lines carry the
        // chart СТАРЫЙ although the templates belong to ПЛАН, which lets the copy test see the
        // chart replaced.
        Exec(QStringLiteral(
            "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, SrcFin) VALUES"
            " ('ПЛАН','401','401','Результат',1,0), ('ПЛАН','401.20','20','Расходы',1,0),"
            " ('ПЛАН','401.20.5','5','Оплата труда',0,1), ('ПЛАН','302.11','11','Расчеты по зарплате',0,1),"
            " ('ПЛАН','101.1','1','Здания',0,2), ('ПЛАН','302.12','12','Прочие расчеты',0,1);"
            "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg, CreBeg) VALUES"
            " ('ПЛАН','101.1','2024-01-01',1,100,0);"
            "INSERT INTO buhhoper (Plan_Id, Shifr, Name) VALUES ('ПЛАН','1','Начисление'), ('ПЛАН','2','Пустой'),"
            " ('ПЛАН','3','Третий');"
            "INSERT INTO buhdoper (HCode, Plan_Id, Deb, Cre, Sign, Value, Comm, ZhoCode, DebCBC, DebCOSGU) VALUES"
            " (1,'СТАРЫЙ','дб','кр','%',50,'Половина ''аванс''; --',3,'КБК1','211'),"
            " (1,'СТАРЫЙ','101.1','302.11','*',1,'Вся сумма',4,'КБК2',NULL),"
            " (1,'СТАРЫЙ','401.20.5','302.12','/',10,'Десятая',4,NULL,'213')"));
        ReloadCouNames();
        SetCurCou(5);
        query_ = NewBuhQuery();
    }
    // Goes backwards through SetUp: the query is released before the base class takes the database
    // down, and the current RUZ returns to 0 so that it does not carry over into the next test.
    void TearDown() override
    {
        query_.reset();
        SetCurCou(0);
        ResetCouNames();
        BuhDatabaseTest::TearDown();
    }
    // The document date and the registration date differ by a day, so a test that reads DateReg
    // can tell which of the two was written. Callers change single fields of the result for their
    // own case.
    TTemplatePosting Args(int docId)
    {
        TTemplatePosting a;
        a.NumDoc = QStringLiteral("17");
        a.DateDoc = TDateTime::FromDate(2024, 3, 1);
        a.DateReg = TDateTime::FromDate(2024, 3, 2);
        a.TableId = QStringLiteral("LSHPVed");
        a.DocId = docId;
        // The raw value counts ten-thousandths: 10 000 000 / 10 000 = 1 000.
        a.Sum = Currency::FromRaw(10000000); // 1 000
        a.DebAcc = QStringLiteral("401.20.5");
        a.CreAcc = QStringLiteral("302.11");
        a.TemplateCode = 1;
        a.BudCode = 1;
        return a;
    }
    // Lists the postings in the order of their keys, separated by a bar. concat_ws skips a NULL
    // together with its separator, so a missing value shortens the text instead of leaving a gap.
    QString Postings()
    {
        return Scalar(QStringLiteral(
            "SELECT string_agg(concat_ws(' ', Deb, Cre, SumPrv, Doc_Id, trim(Table_Id), DateReg::date, Comm), '|'"
            " ORDER BY KeyProv) FROM BUHPROV"));
    }
    // A posting of the document (table, id) with its dates.
    void Posting(const char* table, int doc, const char* dateDoc, const char* dateReg, const char* deb, const char* cre,
                 const char* sum)
    {
        // The first two calls of arg fill %1 and %2 wherever they occur, so the table and id serve
        // both the Doc and the HDoc columns. The last call fills %3 to %7 in one pass. The sum
        // stands unquoted as a number, and the document number is always 5, which the date tests
        // read back.
        Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, Table_Id, Doc_Id, HTable_Id, HDoc_Id, NumDoc, DateDoc,"
                            " DateReg, Deb, Cre, SumPrv) VALUES ('ПЛАН','%1',%2,'%1',%2,'5','%3','%4','%5','%6',%7)")
                 .arg(QString::fromUtf8(table))
                 .arg(doc)
                 .arg(QString::fromUtf8(dateDoc), QString::fromUtf8(dateReg), QString::fromUtf8(deb),
                      QString::fromUtf8(cre), QString::fromUtf8(sum)));
    }
    std::unique_ptr<TLwQuery> query_;
};

} // namespace

// Copies the lines of template 1 to template 3. The chart changes from СТАРЫЙ to ПЛАН, while
// placeholders, accounts, signs, values and the quoted comment must arrive unchanged.
TEST_F(OpTemplates, a_copy_takes_every_line_under_the_new_template_in_the_current_chart)
{
    EXPECT_EQ(CopyTemplateLines(*query_, 1, 3), 3);
    // The third line has no DebCBC, so its text ends in "Десятая 213" with the COSGU alone.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT string_agg(concat_ws(' ', HCode, trim(Plan_Id), Deb, Cre, Sign, Value, ZhoCode, Comm,"
                  " DebCBC, DebCOSGU), '|' ORDER BY Code) FROM buhdoper WHERE HCode=3")),
              QStringLiteral("3 ПЛАН дб кр % 50 3 Половина 'аванс'; -- КБК1 211|3 ПЛАН 101.1 302.11 * 1 4 Вся сумма "
                             "КБК2|3 ПЛАН 401.20.5 302.12 / 10 4 Десятая 213"));
    // The source keeps its three lines, so this is a copy and not a move.
    EXPECT_EQ(TemplateLineCount(*query_, 1), 3);
    EXPECT_EQ(TemplateLineCount(*query_, 2), 0);
}

// An empty result means that the line is accepted. The sign counts as a division with spaces
// around it too, and a zero value is refused for no other sign.
TEST(OpTemplateLine, only_a_division_by_zero_is_refused)
{
    const struct {
        const char* sign;
        double value;
        bool refused;
    } cases[] = {{"/", 0, true},  {" / ", 0, true}, {"/", 2, false}, {"%", 0, false},
                 {"*", 0, false}, {" ", 0, false},  {"", 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TemplateLineError(QString::fromUtf8(c.sign), c.value),
                  c.refused ? QStringLiteral("Недопустимое значение!") : QString())
            << c.sign << ' ' << c.value;
}

TEST(OpTemplateSrcFin, the_kinds_are_named_in_bit_order)
{
    // Each bit adds one name: 5 is 1 + 4, so the first and third names are joined by a comma
    // without a space, and 0 gives an empty text.
    const struct {
        int bits;
        const char* text;
    } cases[] = {{0, ""}, {1, "Бюджет"}, {2, "ПД"}, {4, "ЦС и БП"}, {5, "Бюджет,ЦС и БП"}, {7, "Бюджет,ПД,ЦС и БП"}};
    for (const auto& c : cases)
        EXPECT_EQ(SrcFinText(c.bits), QString::fromUtf8(c.text)) << c.bits;
    // The added OR lets through a template whose source is NULL or 0, whatever the filter asks
    // for.
    EXPECT_EQ(SrcFinTemplateCond(QStringLiteral("(SrcFin&1)<>0"), QStringLiteral("Hbo.SrcFin"), false),
              QStringLiteral("(((SrcFin&1)<>0) OR (COALESCE(Hbo.SrcFin,0)=0))"));
    // With true as the last argument only the filter itself is negated; the part for templates
    // without a source stays outside the NOT.
    EXPECT_EQ(SrcFinTemplateCond(QStringLiteral("X"), QStringLiteral("F"), true),
              QStringLiteral("((NOT (X)) OR (COALESCE(F,0)=0))"));
    // No filter gives no condition at all, even when negated, so the caller gets no NOT around
    // nothing.
    EXPECT_EQ(SrcFinTemplateCond(QString(), QStringLiteral("F"), true), QString());
}

TEST_F(OpTemplates, a_template_without_a_source_of_financing_passes_any_kind_filter)
{
    // Template 1 gets 2, template 2 gets 0 and template 3 gets NULL. Under a filter on bit 1, 2 &
    // 1 is 0 and template 1 drops out, while the other two pass through the COALESCE.
    Exec(QStringLiteral("UPDATE buhhoper SET SrcFin=CASE Shifr WHEN '1' THEN 2 WHEN '2' THEN 0 ELSE NULL END"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(trim(Shifr), ',' ORDER BY Shifr) FROM buhhoper WHERE ")
                     + SrcFinTemplateCond(QStringLiteral("(SrcFin & 1)<>0"), QStringLiteral("SrcFin"), false)),
              QStringLiteral("2,3"));
}

TEST_F(OpTemplates, a_change_of_marked_templates_writes_the_ticked_fields_of_all_of_them_or_of_none)
{
    TTemplateChange change;
    change.SetName = true;
    change.Name = QStringLiteral("Аванс 'за' \\ март; --");
    change.SetSrcFin = true;
    change.SrcFin = 5;
    // Only fields whose Set flag is on appear in the statement. The quotes inside the name are
    // doubled, while the backslash and the dashes stay as they are.
    EXPECT_EQ(TemplateChangeSql(change, 7),
              QStringLiteral("UPDATE buhhoper SET SrcFin=5,Name='Аванс ''за'' \\ март; --' WHERE Code=7"));
    // The last statement fails: none of the three changes.
    Exec(QStringLiteral("CREATE FUNCTION NoThird() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN IF NEW.Code=3 THEN RAISE EXCEPTION 'запрещено'; END IF; RETURN NEW; END$$;"
                        "CREATE TRIGGER NoThird BEFORE UPDATE ON buhhoper FOR EACH ROW EXECUTE FUNCTION NoThird()"));
    // The trigger refuses only Code 3, so templates 1 and 2 have already been updated when the
    // error comes. It must reach the caller, and both earlier updates must be undone.
    EXPECT_ANY_THROW(ChangeTemplates(*query_, change, {1, 2, 3}));
    EXPECT_FALSE(database_.Connection().InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name, ',' ORDER BY Code) FROM buhhoper")),
              QStringLiteral("Начисление,Пустой,Третий"));
    // With the trigger gone the same call succeeds, which shows that the failed attempt left the
    // query usable.
    Exec(QStringLiteral("DROP TRIGGER NoThird ON buhhoper"));
    ChangeTemplates(*query_, change, {1, 2, 3});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || ' ' || SrcFin, '|' ORDER BY Code) FROM buhhoper")),
              QStringLiteral("Аванс 'за' \\ март; -- 5|Аванс 'за' \\ март; -- 5|Аванс 'за' \\ март; -- 5"));
}

// Document 7 has three postings: 1234.50 + 1000 + 0.25 = 2234.75. Account 302 takes in its
// sub-accounts, so its credit is 1234.50 + 1000 = 2234.50 and its debit 0.25. With both sides
// ticked a posting must have 302 on each side, and none has, hence 0. The two postings of 999
// share only the id or only the table with the document and must not count.
TEST_F(OpTemplates, the_totals_line_counts_the_documents_postings_and_the_listed_accounts)
{
    Posting("LSHPVed", 7, "2024-03-01", "2024-03-01", "401.20.5", "302.11", "1234.5");
    Posting("LSHPVed", 7, "2024-03-01", "2024-03-01", "101.1", "302.12", "1000");
    Posting("LSHPVed", 7, "2024-03-01", "2024-03-01", "302.11", "101.1", "0.25");
    Posting("LSHPVed", 8, "2024-03-01", "2024-03-01", "101.1", "302.11", "999");
    Posting("BuhOperDoc", 7, "2024-03-01", "2024-03-01", "101.1", "302.11", "999");
    const TPostingDoc doc{QString(), 0, QStringLiteral("LSHPVed"), 7};
    const struct {
        bool deb;
        bool cre;
        const char* line;
    } cases[] = {
        {false, true, " Кол-во проводок : 3 на сумму : 2 234,75 ; Сумма по кредиту счета 302 : 2 234,5"},
        {true, false, " Кол-во проводок : 3 на сумму : 2 234,75 ; Сумма по дебету счета 302 : 0,25"},
        {true, true, " Кол-во проводок : 3 на сумму : 2 234,75 ; Сумма по дебету и кредиту счета 302 : 0"},
        {false, false, " Кол-во проводок : 3 на сумму : 2 234,75"},
    };
    for (const auto& c : cases) {
        const TDocPostingTotals totals = DocPostingTotals(*query_, doc, QStringLiteral("302"), c.deb, c.cre);
        // The thousands are separated by a no-break space, which is replaced by a plain one so
        // that the expected texts can be written normally.
        EXPECT_EQ(DocTotalsLine(totals, QStringLiteral("302"), c.deb, c.cre).replace(QChar(0xA0), u' '),
                  QString::fromUtf8(c.line));
    }
    // Without an account the second half of the line is dropped, even though both sides are
    // ticked.
    EXPECT_EQ(DocTotalsLine(DocPostingTotals(*query_, doc, QString(), true, true), QString(), true, true)
                  .replace(QChar(0xA0), u' '),
              QStringLiteral(" Кол-во проводок : 3 на сумму : 2 234,75"));
}

// The sums serve as labels. Posting 3 has another id and posting 4 the same id under another table
// name, so both must survive, and the returned count is that of the deleted rows.
TEST_F(OpTemplates, deleting_a_documents_postings_leaves_other_documents_alone)
{
    Posting("LSHPVed", 7, "2024-03-01", "2024-03-01", "401.20.5", "302.11", "1");
    Posting("LSHPVed", 7, "2024-03-01", "2024-03-01", "401.20.5", "302.11", "2");
    Posting("LSHPVed", 8, "2024-03-01", "2024-03-01", "401.20.5", "302.11", "3");
    Posting("", 7, "2024-03-01", "2024-03-01", "401.20.5", "302.11", "4");
    EXPECT_EQ(DeleteDocPostings(*query_, {QString(), 0, QStringLiteral("LSHPVed"), 7}), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(SumPrv::int::text, ',' ORDER BY KeyProv) FROM BUHPROV")),
              QStringLiteral("3,4"));
}

namespace {

// One change of a document's date, with the dates its postings should have afterwards. The name
// becomes part of the test name, so it must be unique and consist of letters, digits and
// underscores.
struct DateMove {
    const char* name;
    const char* dateReg;  // of the posting, its document date being 2024-03-01
    const char* newDate;  // the document's new date
    const char* expected; // DateDoc DateReg afterwards
};

class UpdateDocDates : public OpTemplates, public ::testing::WithParamInterface<DateMove> {};

// The balances are closed on 2024-01-01. In the last case both dates were equal, which would
// normally move them together, but 2023-12-20 lies before the closing, so only the document date
// changes.
const DateMove kDateMoves[] = {
    {"equal_dates_move_together", "2024-03-01", "2024-04-05", "2024-04-05 2024-04-05"},
    {"a_registration_date_of_its_own_stays", "2024-03-03", "2024-04-05", "2024-04-05 2024-03-03"},
    {"a_new_date_in_the_closed_period_moves_no_registration_date", "2024-03-01", "2023-12-20", "2023-12-20 2024-03-01"},
};

} // namespace

TEST_P(UpdateDocDates, the_number_and_date_reach_every_posting_and_registration_dates_follow_only_when_equal)
{
    const DateMove& c = GetParam();
    Posting("", 7, "2024-03-01", c.dateReg, "401.20.5", "302.11", "1");
    Posting("", 7, "2024-03-01", c.dateReg, "101.1", "302.11", "2");
    Posting("", 8, "2024-03-01", "2024-03-01", "101.1", "302.11", "3");
    const QDate d = QDate::fromString(QString::fromUtf8(c.newDate), Qt::ISODate);
    EXPECT_EQ(UpdateDocPostings(*query_, {QString(), 7, QString(), 7}, QStringLiteral("Н-'1'"),
                                TDateTime::FromDate(d.year(), d.month(), d.day())),
              2);
    // DISTINCT folds the two postings of document 7 into one text only if both came out alike; a
    // posting that was missed would add a second part.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT concat_ws(' ', DateDoc::date, DateReg::date, "
                                    "trim(NumDoc)), '|') FROM BUHPROV WHERE Doc_Id=7")),
              QString::fromUtf8(c.expected) + QStringLiteral(" Н-'1'"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateDoc::date || ' ' || trim(NumDoc) FROM BUHPROV WHERE Doc_Id=8")),
              QStringLiteral("2024-03-01 5"));
}

// The two dates are equal here, so equality alone would move both to February. The registration
// date stays because it lies before the closing of 2024-01-01, yet the posting still counts as
// updated and takes the new document date.
TEST_F(OpTemplates, a_registration_date_in_the_closed_period_never_moves_out_of_it)
{
    Posting("", 7, "2023-12-01", "2023-12-01", "401.20.5", "302.11", "1");
    EXPECT_EQ(
        UpdateDocPostings(*query_, {QString(), 7, QString(), 7}, QStringLiteral("5"), TDateTime::FromDate(2024, 2, 1)),
        1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DateDoc::date || ' ' || DateReg::date FROM BUHPROV")),
              QStringLiteral("2024-02-01 2023-12-01"));
}

INSTANTIATE_TEST_SUITE_P(Dates, UpdateDocDates, ::testing::ValuesIn(kDateMoves),
                         [](const auto& info) { return std::string(info.param.name); });

// Code 3 stands for an unknown account, 2 for one with sub-accounts, 1 for another source of
// financing and 0 for nothing found. Codes 3 and 2 end the walk at their row, while code 1 is only
// remembered and can be replaced by a later row. With document source 1, the rows otherDeb, good,
// otherCre, good therefore give code 1 at row 2, on the credit side.
TEST(OpTemplateCheckRows, the_first_unknown_or_parent_account_stops_the_walk_else_the_last_other_source)
{
    const TPostingRowFacts good{true, false, 1, true, false, 1};
    TPostingRowFacts unknownCre = good;
    unknownCre.CreKnown = false;
    TPostingRowFacts parentDeb = good;
    parentDeb.DebHasSub = true;
    TPostingRowFacts otherCre = good;
    otherCre.CreSrcFin = 2;
    TPostingRowFacts otherDeb = good;
    otherDeb.DebSrcFin = 4;
    const struct {
        const char* name;
        QList<TPostingRowFacts> rows;
        int docSrcFin;
        int code;
        bool debit;
        int row;
    } cases[] = {
        {"no rows", {}, 1, 0, true, -1},
        {"all good", {good, good}, 1, 0, true, -1},
        {"unknown credit", {good, unknownCre, parentDeb}, 1, 3, false, 1},
        {"parent debit", {good, parentDeb, unknownCre}, 1, 2, true, 1},
        {"other sources: the last", {otherDeb, good, otherCre, good}, 1, 1, false, 2},
        {"a later parent wins over another source", {otherDeb, parentDeb}, 1, 2, true, 1},
        {"no source of the document", {otherDeb, otherCre}, 0, 0, true, -1},
    };
    for (const auto& c : cases) {
        bool debit = true;
        // Starts at a value that no case expects, so the function has to write -1 itself when it
        // finds nothing.
        int row = -5;
        EXPECT_EQ(CheckPostingRows(c.rows, c.docSrcFin, debit, row), c.code) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
        if (c.code != 0) {
            EXPECT_EQ(debit, c.debit) << c.name;
        }
    }
}

// From the sum of 1 000 the three signs give 1 000 * 50 % = 500, 1 000 * 1 = 1 000 and 1 000 / 10
// = 100. The placeholders of the first line are replaced by the accounts from Args, and the result
// is the key of the first posting.
TEST_F(OpTemplates, a_template_applied_to_a_document_writes_all_its_postings_together)
{
    const int first = ApplyTemplateToDoc(Args(7), nullptr);
    ASSERT_NE(first, 0);
    EXPECT_EQ(Postings(), QStringLiteral("401.20.5 302.11 500.0000 7 LSHPVed 2024-03-02 Половина 'аванс'; --|"
                                         "101.1 302.11 1000.0000 7 LSHPVed 2024-03-02 Вся сумма|"
                                         "401.20.5 302.12 100.0000 7 LSHPVed 2024-03-02 Десятая"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(KeyProv) FROM BUHPROV")).toInt(), first);
}

TEST_F(OpTemplates, a_template_without_a_document_makes_the_first_posting_the_document)
{
    TTemplatePosting a = Args(0);
    a.TableId.clear();
    const int first = ApplyTemplateToDoc(a, nullptr);
    ASSERT_NE(first, 0);
    // Subtracting the returned key from both ids makes the expected text independent of the key's
    // value. DISTINCT leaves a single 0/0 only if all the postings point to the first one.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(DISTINCT (Doc_Id - %1)::text || '/' || (HDoc_Id - %1)::text,"
                                    " ',') FROM BUHPROV")
                         .arg(first)),
              QStringLiteral("0/0"));
}

TEST_F(OpTemplates, a_line_the_clerk_must_complete_goes_to_the_card_and_a_cancel_writes_nothing)
{
    TTemplatePosting a = Args(7);
    a.DebAcc = QStringLiteral("401.20"); // has sub-accounts: the first line needs the clerk
    QStringList asked;
    // Returning false from the callback cancels the whole template: the result is 0, and the lines
    // with fixed accounts, which need no clerk, are not written either.
    EXPECT_EQ(ApplyTemplateToDoc(a,
                                 [&](TProvRec& rec) {
                                     asked << rec.FieldByName(QStringLiteral("Deb"))->GetAsString();
                                     return false;
                                 }),
              0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("401.20")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
    // The clerk completes it: all three are written, the first as he left it.
    EXPECT_NE(ApplyTemplateToDoc(a,
                                 [](TProvRec& rec) {
                                     rec.FieldByName(QStringLiteral("Deb"))->SetAsString(QStringLiteral("401.20.5"));
                                     return true;
                                 }),
              0);
    // The callback would set 401.20.5 on any line it was given. The second posting still has
    // 101.1, so that line did not pass through the card.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Deb, ',' ORDER BY KeyProv) FROM BUHPROV")),
              QStringLiteral("401.20.5,101.1,401.20.5"));
}

// The trigger refuses the third line by its comment, after two postings have been inserted. Here
// the failure comes back as 0 and not as an exception, and the two postings are rolled back.
TEST_F(OpTemplates, a_failure_on_the_last_posting_leaves_none_and_no_open_transaction)
{
    Exec(QStringLiteral("CREATE FUNCTION NoTenth() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$BEGIN IF NEW.Comm='Десятая' THEN RAISE EXCEPTION 'запрещено'; END IF; RETURN NEW; END$$;"
                        "CREATE TRIGGER NoTenth BEFORE INSERT ON BUHPROV FOR EACH ROW EXECUTE FUNCTION NoTenth()"));
    EXPECT_EQ(ApplyTemplateToDoc(Args(7), nullptr), 0);
    EXPECT_FALSE(database_.Connection().InTransaction());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
    auto query = NewBuhQuery();
    EXPECT_FALSE(query->Database()->Connection().InTransaction());
}

// 2023-12-31 is the last day before the closing of 2024-01-01. The refusal is a result of 0
// together with a message to the user.
TEST_F(OpTemplates, a_closed_registration_date_writes_nothing)
{
    TTemplatePosting a = Args(7);
    a.DateReg = TDateTime::FromDate(2023, 12, 31);
    EXPECT_EQ(ApplyTemplateToDoc(a, nullptr), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
    EXPECT_FALSE(dialogs_.MessageTexts().isEmpty());
}
