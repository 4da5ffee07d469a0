/*
 * Runs the accounting books, the registry of document kinds, the template arithmetic and the
 * filter fields, mostly against a real database. BuhBooksTest makes a workstation current and
 * registers the books; its tests insert rows by SQL, fetch a book through its accessor and then
 * list it with Found or write to it with Save. Results depend on shared settings, namely the
 * current workplace, branch and chart, which tests switch midway to see the same book answer
 * differently. The plain TEST cases need no database.
 */
#include "payroll/accounting/buhfilters.h"
#include "payroll/accounting/buhrefs.h"
#include "payroll/accounting/buhtableids.h"

#include "libmain/arm/armsection.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltdate.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/reflist.h"
#include "libmain/util/strutils.h"
#include "payroll/refs/coubranches.h"
#include "platform/exception.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

// The accounting books over a fresh database: the workstation's current
// database serves them.
class BuhBooksTest : public BuhDatabaseTest {
protected:
    // The workstation must be current before the books are registered. Place A set here is what
    // the test of statements and journal orders starts from.
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        arm_ = std::make_unique<TVirtualArm>(QStringList{QStringLiteral("/opt/wagebook")});
        arm_->SetCurrent();
        RegisterBuhRefs();
        SetCurPlace(QStringLiteral("A"));
    }
    // Place and branch are set through free functions and not held by the fixture, so they are put
    // back to empty and 0 for the next test. The books are cleared while the workstation and the
    // database still exist; both go afterwards, the database last.
    void TearDown() override
    {
        SetCurPlace(QString());
        SetCurCou(0);
        if (database_.RefList)
            database_.RefList->Clear();
        arm_.reset();
        BuhDatabaseTest::TearDown();
    }
    // Lists the codes the book finds for a search text. The condition and the FROM clause come
    // from the book itself, so its own limits, such as chart, branch, workplace or group, are
    // tested along with the text. Sorting by the code makes the result independent of the order of
    // insertion.
    QStringList Found(TCustomRef* book, const QString& text)
    {
        QStringList out;
        TLwQuery query;
        query.SetDatabaseName(book->GetDatabaseName());
        QString where;
        book->SearchCond(true, text, false, false, where);
        QString from;
        book->GetFromClause(from);
        // The WHERE keyword is added only with a condition, since an empty one after it would not
        // be valid SQL.
        query.SetSqlText(QStringLiteral("SELECT ") + book->AliasPrefix() + book->ColumnName(QStringLiteral("shifr"))
                         + QStringLiteral(" FROM ") + from
                         + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)
                         + QStringLiteral(" ORDER BY 1"));
        query.Open();
        for (int row = 0; row < query.RowCount(); ++row)
            out << query.RowText(row, 0);
        return out;
    }
    // Saves a new row of the book as its card does: refused when the value
    // exists.
    bool Save(TCustomRef* book, const QMap<QString, QVariant>& values)
    {
        // The caller owns the record that CreateRec returns.
        std::unique_ptr<TTableRec> rec(book->CreateRec());
        rec->Clear();
        for (auto it = values.begin(); it != values.end(); ++it)
            rec->FieldByName(it.key())->SetAsVariant(it.value());
        // The check looks at the record, so the fields must be filled first. False from Save
        // therefore means either a value already taken or a failed insert.
        if (book->ValueExists(rec.get()))
            return false;
        return rec->Insert();
    }
    std::unique_ptr<TVirtualArm> arm_;
};

} // namespace

// --- source-document kinds ---

TEST(TableIdsTest, the_registry_refuses_a_kind_twice_and_finds_kinds_ignoring_case)
{
    // A list of its own is filled here, so that the attempt to add a kind twice does not touch the
    // shared one behind BuhTableIds().
    TTableIdList list;
    RegisterTableIds(list);
    EXPECT_EQ(list.Count(), 29);
    // Positions matter as well as names: the filter test below ticks this kind by the same index,
    // 8.
    EXPECT_EQ(list.Item(8)->Caption, QStringLiteral("Без документа"));
    EXPECT_EQ(list.Find(QStringLiteral("KORDER"))->TableName, QStringLiteral("KASSORDER"));
    EXPECT_EQ(list.Find(QStringLiteral("нет")), nullptr);
    try {
        list.Add(QStringLiteral("Bill"), QStringLiteral("X"), QString(), QStringLiteral("Y"));
        FAIL() << "a second Bill was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TableId \"Bill\" - уже есть"));
    }
    // The refused kind must leave the list as it was.
    EXPECT_EQ(list.Count(), 29);
}

TEST(TableIdsTest, the_kind_column_shows_captions_and_with_show_head_the_header_kind)
{
    struct Case {
        const char* stored;
        bool head;
        const char16_t* shown;
    };
    // An empty kind has a caption of its own but no header kind. ListBlc changes from its own
    // caption to that of its header, and a kind the registry does not know is shown as stored.
    const Case cases[] = {
        {"", false, u"Без документа"},       {"", true, u""},
        {"ListBlc", false, u"СФ(блоки)"},    {"ListBlc", true, u"СФ"},
        {"korder", true, u"Кассовый ордер"}, {"ZpBuhLst", true, u"Вагебук(Документы)"},
        {"нечто", false, u"нечто"},
    };
    for (const Case& c : cases) {
        TTableIdGetText text;
        text.ShowHead = c.head;
        EXPECT_EQ(text.TextOf(QString::fromUtf8(c.stored)), QString::fromUtf16(c.shown)) << c.stored << c.head;
    }
    EXPECT_EQ(TBalanceGetText::TextOf(2), QStringLiteral("А/П"));
    // A value without a caption gives an empty text.
    EXPECT_EQ(TBalanceGetText::TextOf(7), QString());
}

TEST_F(BuhBooksTest, a_document_is_read_from_its_table_and_kinds_not_looked_up_exist)
{
    // Of the document tables the test creates just this one. Order 7 has no basis and order 8 has
    // one with quotes in it, for the two comment checks below.
    Exec(QStringLiteral("CREATE TABLE KASSORDER (Code int PRIMARY KEY, DateDoc date, NumDoc varchar(10),"
                        " SumDoc numeric(19,4), Osnov varchar(100), KorrName varchar(100));"
                        "INSERT INTO KASSORDER VALUES (7, '2024-03-05', 'КО-1', 1234.5, NULL, 'Иванов И.И.'),"
                        " (8, '2024-03-06', 'КО-2', 10, 'За ''услуги''; --', 'Петров')"));
    TLwQuery query;
    // For korder the answer depends on the row: 7 is there, 9 is not. An empty kind has no
    // document whatever the number, while ZpBuhLst is not looked up and counts as existing.
    EXPECT_TRUE(DocExists(&query, QStringLiteral("korder"), 7));
    EXPECT_FALSE(DocExists(&query, QStringLiteral("korder"), 9));
    EXPECT_FALSE(DocExists(&query, QString(), 7));
    EXPECT_TRUE(DocExists(&query, QStringLiteral("ZpBuhLst"), 1));
    // A module this database lacks keeps its documents elsewhere.
    EXPECT_TRUE(DocExists(&query, QStringLiteral("border"), 1));

    // An order without a basis shows an empty comment, not a placeholder.
    QStringList lines{QStringLiteral("keep")};
    // BuildDocSql must replace what the list holds: with "keep" left in front the statement would
    // not run. The second call below gets the list still holding the first statement and depends
    // on the same rule.
    BuhTableIds().Find(QStringLiteral("korder"))->BuildDocSql(lines, 7);
    query.SetSql(lines);
    query.Open();
    ASSERT_EQ(query.RowCount(), 1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("NumDoc")).AsString(), QStringLiteral("КО-1"));
    EXPECT_EQ(query.FieldByName(QStringLiteral("Comm")).AsString(), QString());
    query.Close();
    BuhTableIds().Find(QStringLiteral("korder"))->BuildDocSql(lines, 8);
    query.SetSql(lines);
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("Comm")).AsString(), QStringLiteral("За 'услуги'; --"));
    query.Close();

    // A kind without a document query leaves the list untouched, so a caller cannot take a
    // non-empty list as a sign that a statement was built.
    lines = QStringList{QStringLiteral("keep")};
    BuhTableIds().Find(QStringLiteral("BuhRbsHdr"))->BuildDocSql(lines, 1);
    EXPECT_EQ(lines, QStringList{QStringLiteral("keep")});
}

TEST_F(BuhBooksTest, the_counterparty_of_cash_orders_fills_only_rows_of_that_kind)
{
    // The three work rows are a match, the same key under another kind, and the right kind with no
    // such order. Only the first may get a name; the others must stay NULL.
    Exec(QStringLiteral("CREATE TABLE KASSORDER (Code int PRIMARY KEY, KorrName varchar(100));"
                        "INSERT INTO KASSORDER VALUES (7, 'О''Нил; --\\ Ёж');"
                        "CREATE TABLE WorkRows (Kind varchar(30), DocKey int, Name varchar(100));"
                        "INSERT INTO WorkRows VALUES ('korder', 7, NULL), ('border', 7, NULL), ('korder', 8, NULL)"));
    TLwQuery query;
    FillDocCounterparty(&query, QStringLiteral("korder"), QStringLiteral("WorkRows"), QStringLiteral("Kind"),
                        QStringLiteral("DocKey"), QStringLiteral("Name"));
    // No table for border exists here: the call must do nothing and raise no error, though a row
    // of that kind is waiting.
    FillDocCounterparty(&query, QStringLiteral("border"), QStringLiteral("WorkRows"), QStringLiteral("Kind"),
                        QStringLiteral("DocKey"), QStringLiteral("Name"));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Kind||':'||DocKey||':'||COALESCE(Name,'-'), '|' ORDER BY Kind, DocKey)"
                              " FROM WorkRows")),
        QStringLiteral("border:7:-|korder:7:О'Нил; --\\ Ёж|korder:8:-"));
}

// --- templates ---

TEST(TemplateLineSumTest, signs_give_their_amounts_rounded_half_to_even)
{
    struct Case {
        const char* sign;
        double factor;
        const char* base;
        const char* expected;
    };
    // Amounts keep four decimals and exact halves go to the even digit: 50% of 0.0001 is 0.00005
    // and gives 0, 50% of 0.0003 is 0.00015 and gives 0.0002, and 0.0005 * 0.5 is 0.00025 and
    // gives 0.0002. DivideRounded of the average earnings rounds halves away from zero instead, so
    // the two are not interchangeable. Division by 0 gives 0, an empty or blank sign returns the
    // base whatever the factor, and "*x" counts as "*".
    const Case cases[] = {
        {"%", 18, "1000", "180"},    {"/", 0, "1000", "0"},         {"", 5, "1000", "1000"},
        {" ", 5, "12.5", "12.5"},    {"*", 3, "0.3333", "0.9999"},  {"/", 3, "1", "0.3333"},
        {"%", 50, "0.0001", "0"},    {"%", 50, "0.0003", "0.0002"}, {"*", 0.5, "0.0005", "0.0002"},
        {"*x", 2, "-7.25", "-14.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateLineSum(QString::fromLatin1(c.sign), c.factor, Currency::Parse(QString::fromLatin1(c.base))),
                  Currency::Parse(QString::fromLatin1(c.expected)))
            << c.sign << ' ' << c.factor << ' ' << c.base;
}

// --- the books ---

TEST_F(BuhBooksTest, the_chart_keeps_to_the_current_chart_and_hides_branch_accounts_from_branches)
{
    // Account 20.2 has CouDel set, which hides it from branches. The other chart repeats the path
    // 20.1, so a search that forgot the chart would list it twice.
    Exec(QStringLiteral("INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub, CouDel) VALUES"
                        " ('ПЛАН','20','20','Основное',1,0), ('ПЛАН','20.1','1','Цех',0,0),"
                        " ('ПЛАН','20.2','2','Скрыт',0,1), ('ДРУГОЙ','20.1','1','Чужой',0,0)"));
    ResetBuhSchema();
    TPlanRefClass* plan = PlanRef();
    ASSERT_NE(plan, nullptr);
    SetCurCou(5);
    EXPECT_EQ(Found(plan, QStringLiteral("20*")), (QStringList{QStringLiteral("20"), QStringLiteral("20.1")}));
    // The same book object is searched again after the switch to the head office: the branch is
    // read at each search, not when the book is made.
    SetCurCou(GetHeadCouCode());
    EXPECT_EQ(Found(plan, QStringLiteral("20*")),
              (QStringList{QStringLiteral("20"), QStringLiteral("20.1"), QStringLiteral("20.2")}));

    // The join has to limit itself to the current chart. Both charts have 20.1, and without that
    // limit the row of P would match twice and the names would come out joined.
    QString join;
    plan->GetJoinSql(QStringLiteral("D"), QStringLiteral("P.Deb"), join);
    Exec(QStringLiteral("CREATE TABLE P (Deb varchar(30)); INSERT INTO P VALUES ('20.1')"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(D.Name, ',') FROM P ") + join), QStringLiteral("Цех"));
}

TEST_F(BuhBooksTest, the_choice_opens_inside_an_account_with_sub_accounts_and_filters_on_a_star)
{
    // The tree is three levels deep: 20 holds 20.1 and 20.2, and 20.1 holds 20.1.5. TypeSub 1
    // marks the accounts that have sub-accounts.
    Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, Name, TypeSub) VALUES"
        " ('ПЛАН','20','20','Основное',1), ('ПЛАН','20.1','1','Цех',1), ('ПЛАН','20.1.5','5','Участок',0),"
        " ('ПЛАН','20.2','2','Склад',0)"));
    TPlanRefClass* plan = PlanRef();
    ASSERT_NE(plan, nullptr);
    struct Case {
        const char* text;
        const char* zoom;
        const char* locate;
        const char* filter;
    };
    // With a star the choice opens at the parent level of the named account and filters on its
    // path: "20.1*" opens in 20 and filters on 20.1, "20*" opens at the top. A star alone sets no
    // filter. A comma is not accepted as a separator here, so "20,1" opens at the top with nothing
    // located.
    const Case cases[] = {
        {"20.1", "20.1", "20.1", ""}, // has sub-accounts: opens inside it
        {"20.2", "20", "20.2", ""},   // a leaf: inside its parent, standing on it
        {"20.9", "20", "20.9", ""},   // unknown: the parent level, no message
        {"20*", "", "", "20"},        {"20.1*", "20", "", "20.1"}, {"*", "", "", ""}, {"20,1", "", "", ""},
    };
    for (const Case& c : cases) {
        const TPlanSelectStart s = plan->SelectStart(QString::fromUtf8(c.text));
        EXPECT_EQ(s.ZoomPath, QString::fromUtf8(c.zoom)) << c.text;
        EXPECT_EQ(s.Locate, QString::fromUtf8(c.locate)) << c.text;
        // An expected path that is not empty means the filter flag must be on.
        EXPECT_EQ(s.Filter, *c.filter != 0) << c.text;
        EXPECT_EQ(s.FilterPath, QString::fromUtf8(c.filter)) << c.text;
    }
}

TEST_F(BuhBooksTest, journal_numbers_are_unique_per_chart)
{
    TCustomRef* zho = ZhoRef();
    ASSERT_NE(zho, nullptr);
    EXPECT_TRUE(
        Save(zho, {{QStringLiteral("Shifr"), QStringLiteral("1")}, {QStringLiteral("Name"), QStringLiteral("Касса")}}));
    // The name differs and the number does not: the number alone decides the refusal.
    EXPECT_FALSE(
        Save(zho, {{QStringLiteral("Shifr"), QStringLiteral("1")}, {QStringLiteral("Name"), QStringLiteral("Ещё")}}));
    // Save is given no chart. The rows still carry one, the chart current at the time of saving,
    // which is why number 1 is free again after the switch.
    SetBuhCurrentPlan(QStringLiteral("ДРУГОЙ"));
    EXPECT_TRUE(Save(
        zho, {{QStringLiteral("Shifr"), QStringLiteral("1")}, {QStringLiteral("Name"), QStringLiteral("Касса'; --")}}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Plan_Id||':'||Name, '|' ORDER BY Id) FROM BUHZHO")),
              QStringLiteral("ПЛАН:Касса|ДРУГОЙ:Касса'; --"));
}

TEST_F(BuhBooksTest, statements_and_journal_orders_are_listed_on_their_own_workplace_and_kind)
{
    Exec(QStringLiteral("INSERT INTO buhorved (Shifr, Name, Type, Place) VALUES ('В1','Ведомость А',0,'A'),"
                        " ('В2','Ведомость Б',0,'B'), ('Ж1','Журнал-ордер А',1,'A')"));
    // Both books read the table buhorved and differ in the Type they keep to, 0 for statements and
    // 1 for journal orders.
    TOrvRefClass* ved = OrvVedRef();
    TOrvRefClass* zho = OrvZhoRef();
    ASSERT_TRUE(ved && zho);
    EXPECT_EQ(ved->GetKind(), 0);
    EXPECT_EQ(zho->GetKind(), 1);
    EXPECT_EQ(Found(ved, QString()), QStringList{QStringLiteral("В1")});
    EXPECT_EQ(Found(zho, QString()), QStringList{QStringLiteral("Ж1")});
    // The book fetched earlier follows the new workplace without being fetched again.
    SetCurPlace(QStringLiteral("B"));
    EXPECT_EQ(Found(ved, QString()), QStringList{QStringLiteral("В2")});
}

TEST_F(BuhBooksTest, a_workplace_code_is_unique_within_the_accounting_group_only)
{
    // This place belongs to another group and is inserted directly, past the book. It has the code
    // the book is about to save.
    Exec(QStringLiteral("INSERT INTO wrkplace (place, name, GrpPlace) VALUES ('01','Кадры','КАДРЫ')"));
    TCustomRef* wrp = WrpRef();
    ASSERT_NE(wrp, nullptr);
    const QString group = kAccountingPlaceGroup;
    EXPECT_TRUE(Save(wrp, {{QStringLiteral("place"), QStringLiteral("01")},
                           {QStringLiteral("name"), QStringLiteral("Бухгалтерия")},
                           {QStringLiteral("GrpPlace"), group}}));
    EXPECT_FALSE(Save(wrp, {{QStringLiteral("place"), QStringLiteral("01")},
                            {QStringLiteral("name"), QStringLiteral("Вторая")},
                            {QStringLiteral("GrpPlace"), group}}));
    // The other group's place is never listed.
    EXPECT_EQ(Found(wrp, QString()), QStringList{QStringLiteral("01")});
    // Two rows remain: the other group's place and the first one saved. The refused save wrote
    // nothing.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM wrkplace")), QStringLiteral("2"));
}

TEST_F(BuhBooksTest, of_two_clerks_saving_one_code_at_once_the_second_is_refused)
{
    // ValueExists and Insert are separate steps, and another row can arrive between them. The
    // insert itself must therefore refuse a duplicate. Each case has the row to save, the rival's
    // statement with the same key and a query counting the rows of that code.
    struct Case {
        TCustomRef* book;
        QMap<QString, QVariant> values;
        const char* insertOther;
        const char* count;
    };
    // The rival rows spell out their chart and group as literals. They must match the current
    // chart and kAccountingPlaceGroup, or the two rows would not collide.
    const Case cases[] = {
        {ZhoRef(),
         {{QStringLiteral("Shifr"), QStringLiteral("7")}, {QStringLiteral("Name"), QStringLiteral("Банк")}},
         "INSERT INTO BUHZHO (Plan_Id, Shifr, Name) VALUES ('ПЛАН','7','Касса')",
         "SELECT count(*) FROM BUHZHO WHERE Shifr='7'"},
        {WrpRef(),
         {{QStringLiteral("place"), QStringLiteral("Б7")}, {QStringLiteral("GrpPlace"), kAccountingPlaceGroup}},
         "INSERT INTO wrkplace (place, name, GrpPlace) VALUES ('Б7','Другой','СЧЕТА')",
         "SELECT count(*) FROM wrkplace WHERE place='Б7'"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.book, nullptr);
        std::unique_ptr<TTableRec> rec(c.book->CreateRec());
        rec->Clear();
        for (auto it = c.values.begin(); it != c.values.end(); ++it)
            rec->FieldByName(it.key())->SetAsVariant(it.value());
        // The first clerk's check passes; the other clerk saves meanwhile.
        ASSERT_FALSE(c.book->ValueExists(rec.get()));
        Exec(QString::fromUtf8(c.insertOther));
        bool saved = false;
        // A refusal may come as false or as an exception; the test accepts either.
        try {
            saved = rec->Insert();
        } catch (const std::exception&) {
            saved = false;
        }
        EXPECT_FALSE(saved) << c.count;
        // With the insert refused, the one row left is the other clerk's.
        EXPECT_EQ(Scalar(QString::fromUtf8(c.count)), QStringLiteral("1"));
    }
}

// --- filter fields ---

TEST_F(BuhBooksTest, ticked_kinds_make_one_condition_listed_from_the_last_kind)
{
    TDBFlt filter;
    TFltPrvTableId* kinds = AddFltPrvTableId(filter, QStringLiteral("Table_Id"));
    EXPECT_EQ(kinds->Title(), QStringLiteral("Источник"));
    // Nothing ticked means no condition, so rows of all kinds pass.
    EXPECT_EQ(kinds->GetCondition(), QString());
    kinds->SetItemChecked(8, true); // "Без документа"
    EXPECT_EQ(kinds->GetCondition(), QStringLiteral("Table_Id=''"));
    // One kind gives an equality, several give an IN list. Index 10 comes before index 8 there,
    // whichever was ticked first; the kind without a document is the empty string.
    kinds->SetItemChecked(10, true); // "Кассовый ордер"
    EXPECT_EQ(kinds->GetCondition(), QStringLiteral("Table_Id IN ('korder','')"));
}

TEST_F(BuhBooksTest, without_the_right_to_others_postings_the_user_field_is_fixed_to_the_login)
{
    // Before a section has started the field is free: it already holds the login but is switched
    // off, and the user may change it.
    TDBFlt filter;
    TFltPrvShuser* free = AddFltPrvShuser(filter, QStringLiteral("Prv.Shuser"));
    EXPECT_FALSE(free->IsOn());
    EXPECT_FALSE(free->UsrReadOnly);
    EXPECT_TRUE(free->ButtonAlways);
    EXPECT_EQ(free->Value(), CurLoginName());
    EXPECT_EQ(free->Prefix(), QStringLiteral("Prv"));

    // The rights object lives with the section; a section that starts makes it.
    RegisterBuhSection();
    // The section needs its database before Init. The rights object is there once Init has
    // succeeded, and the right is withdrawn before the second field is created.
    TCustomArmSection* section = arm_->AddSection(FindRegSection(TBuhSection::kName)->SectionClass, TBuhSection::kName);
    section->SetDatabase(&database_);
    ASSERT_TRUE(section->Init());
    ASSERT_NE(BuhRights(), nullptr);
    BuhRights()->OtherUsers = false;
    // A fresh filter shows what a newly added field gets: the same login, but switched on and
    // read-only.
    TDBFlt own;
    TFltPrvShuser* fixed = AddFltPrvShuser(own, QStringLiteral("Prv.Shuser"));
    EXPECT_TRUE(fixed->IsOn());
    EXPECT_TRUE(fixed->UsrReadOnly);
    EXPECT_EQ(fixed->Value(), CurLoginName());
    section->Close();
}

TEST_F(BuhBooksTest, the_user_list_holds_writers_of_the_chart_in_the_period)
{
    // Each writer left out fails one condition: petrov wrote in May, outside the period, and
    // sidorov in another chart.
    Exec(QStringLiteral("INSERT INTO BUHPROV (Plan_Id, DateReg, Shuser) VALUES"
                        " ('ПЛАН','2024-03-05','ivanov'), ('ПЛАН','2024-05-05','petrov'),"
                        " ('ДРУГОЙ','2024-03-06','sidorov'), ('ПЛАН','2024-03-07','o''hara; --')"));
    TDBFlt filter;
    TFltDate* date = AddFltPrvDateReg(filter, QStringLiteral("P.DateReg"));
    // Index 0 is the start of the period and index 1 its end.
    date->SetDateValue(0, TDateTime::FromDate(2024, 3, 1));
    date->SetDateValue(1, TDateTime::FromDate(2024, 3, 31));
    TFltPrvShuser* users = AddFltPrvShuser(filter, QStringLiteral("Prv.Shuser"));
    // The list is filled by BeforeDropDown, so the date field that limits it has to be linked
    // first.
    users->DateField = date;
    users->BeforeDropDown(0);
    EXPECT_EQ(users->ChoiceList(), (QStringList{QStringLiteral("ivanov"), QStringLiteral("o'hara; --")}));
    EXPECT_EQ(date->Prefix(), QStringLiteral("P"));
}

TEST_F(BuhBooksTest, without_a_chart_of_the_2011_kind_no_group_field_or_book_exists)
{
    // The add functions return null and leave the filter empty when the chart has no groups, so
    // callers must check the result before using it.
    TDBFlt filter;
    EXPECT_EQ(AccGroupRef(), nullptr);
    EXPECT_EQ(AddFltAccGrp(filter, 0, QStringLiteral("Grp.Grp")), nullptr);
    EXPECT_EQ(AddFltAccGrpSelect(filter, nullptr, 0, true, QStringLiteral("Grp.Grp"), QString(),
                                 QStringLiteral("Группа"), QStringLiteral("G")),
              nullptr);
    EXPECT_EQ(filter.Count(), 0);

    // The order counts: the kind of the chart is stored, the schema reset and the chart made
    // current before the book and the field are asked for again.
    Exec(QStringLiteral("INSERT INTO BuhPlanCfg (Plan_Id, Kind) VALUES ('Н2011', 2011)"));
    ResetBuhSchema();
    SetBuhCurrentPlan(QStringLiteral("Н2011"));
    EXPECT_NE(AccGroupRef(), nullptr);
    EXPECT_NE(AddFltAccGrp(filter, 0, QStringLiteral("Grp.Grp")), nullptr);
}

TEST(AccountFieldTest, a_typed_comma_becomes_a_point)
{
    // KeyPress changes the key in place. Account paths are divided by points, and SelectStart
    // finds nothing for "20,1", so the comma has to be turned while typing.
    TFltAccSelect field;
    QChar key = u',';
    field.KeyPress(key);
    EXPECT_EQ(key, QChar(u'.'));
}
