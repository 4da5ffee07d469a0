/*
 * Checks what the accounting records add to plain inserts, updates and deletes: keys, chart and
 * workplace filled in, the writer stamped, dependent rows removed, and partial work undone when a
 * statement fails. A test usually sets fields by name, calls the record's method and then looks at
 * the stored row through a separate SELECT, so a value that exists only in memory does not pass.
 * The other clerk is played by plain SQL that the record does not know of, and a refusing server
 * by triggers that raise an error. The last test sends each record type through a full write and
 * read.
 */
#include "payroll/accounting/buhtables.h"

#include "libmain/db/lwdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/rowversion.h"
#include "libmain/util/strutils.h"
#include "payroll/refs/coubranches.h"
#include "tests/payroll/accounting/buhfixture.h"

namespace {

class BuhTablesTest : public BuhDatabaseTest {
protected:
    // The base fixture is set up first, and then the workplace '7' that the expected rows below
    // contain.
    void SetUp() override
    {
        BuhDatabaseTest::SetUp();
        SetCurPlace(QStringLiteral("7"));
    }
    // The workplace and the RUZ are set through free functions and outlive the fixture object, so
    // they are reset here. This also covers a test that an ASSERT ends early. The base is taken
    // down last, the reverse of the setup.
    void TearDown() override
    {
        SetCurPlace(QString());
        SetCurCou(0);
        BuhDatabaseTest::TearDown();
    }

    static void Set(TTableRec& rec, const char* field, const QVariant& value)
    {
        // The field converts the value to its own type, which is why amounts can be given as text
        // such as 1500.50.
        rec.FieldByName(QString::fromLatin1(field))->SetAsVariant(value);
    }
    static QString Get(const TTableRec& rec, const char* field)
    {
        return rec.FieldByName(QString::fromLatin1(field))->GetAsString();
    }
    void NewPosting(TProvRec& rec, const QString& comm)
    {
        // Clearing first lets a test reuse one record without carrying over the key and document
        // fields of its previous insert. Doc_Id, HTable_Id and HDoc_Id stay unset, and that is
        // what makes the posting one without a document.
        rec.Clear();
        Set(rec, "DateReg", QVariant::fromValue(TDateTime::FromDate(2024, 2, 10)));
        Set(rec, "Deb", QStringLiteral("101.1"));
        Set(rec, "Cre", QStringLiteral("302.1"));
        Set(rec, "SumPrv", QStringLiteral("1500.50"));
        Set(rec, "BudCode", 1);
        Set(rec, "Comm", comm);
        Set(rec, "Table_Id", QStringLiteral("Руч"));
    }
};

} // namespace

TEST_F(BuhTablesTest, a_posting_without_a_document_is_its_own_document)
{
    TProvRec rec;
    // Quotes, a backslash, a semicolon and comment marks must all arrive in the column as plain
    // text.
    const QString text = QStringLiteral("Зарплата 'за' \\ февраль; -- \"аванс\"");
    NewPosting(rec, text);
    ASSERT_TRUE(rec.Insert());
    const QString key = Get(rec, "KeyProv");
    // Insert has to put the new key into the record as well as into the table, since callers go on
    // working with the record.
    EXPECT_EQ(Get(rec, "Doc_Id"), key);
    // HTable_Id is taken from Table_Id, and the chart and workplace from the current settings. A
    // NULL in one of the columns would make the whole concatenation NULL, so a column left
    // unfilled also fails here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Doc_Id || '/' || HDoc_Id || '/' || HTable_Id || '/' || Plan_Id || '/' ||"
                                    " Place || '/' || Comm || '/' || SumPrv FROM BUHPROV WHERE KeyProv=")
                     + key),
              key + u'/' + key + QStringLiteral("/Руч/ПЛАН/7/") + text + QStringLiteral("/1500.5000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (UserID IS NOT NULL AND ChgDate IS NOT NULL AND Shuser<>'')::text"
                                    " FROM BUHPROV WHERE KeyProv=")
                     + key),
              QStringLiteral("true"));

    // A posting of a document keeps the document's keys.
    NewPosting(rec, QStringLiteral("По ведомости"));
    Set(rec, "Table_Id", QStringLiteral("LSLPVed"));
    Set(rec, "Doc_Id", 55);
    Set(rec, "HTable_Id", QStringLiteral("LSHPVed"));
    Set(rec, "HDoc_Id", 5);
    // Because Doc_Id is already 55, the new key must not replace it, and the header pair must
    // differ from the line's own table and id.
    ASSERT_TRUE(rec.Insert());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Doc_Id || '/' || HTable_Id || '/' || HDoc_Id FROM BUHPROV WHERE KeyProv=")
                     + Get(rec, "KeyProv")),
              QStringLiteral("55/LSHPVed/5"));
}

TEST_F(BuhTablesTest, a_posting_written_again_unchanged_keeps_its_stamps_and_a_change_stamps_it_anew)
{
    TProvRec rec;
    NewPosting(rec, QStringLiteral("Начислено"));
    ASSERT_TRUE(rec.Insert());
    const QString key = Get(rec, "KeyProv");
    // The stamps are set to values that a save made now would not produce, so a later rewrite of
    // them is visible.
    Exec(QStringLiteral("UPDATE BUHPROV SET ChgDate='2020-01-01', UserID=999 WHERE KeyProv=") + key);
    // The record is read again after the direct update. Otherwise it would still hold the stamps
    // of its own insert and not those in the table.
    ASSERT_TRUE(rec.ReadByKey(key.toInt()));
    ASSERT_TRUE(rec.Update());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UserID || ' ' || ChgDate FROM BUHPROV WHERE KeyProv=") + key),
              QStringLiteral("999 2020-01-01 00:00:00"));

    // One changed field is enough to make the next update renew both the user and the date.
    Set(rec, "SumPrv", QStringLiteral("10"));
    ASSERT_TRUE(rec.Update());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT (UserID<>999 AND ChgDate>'2020-01-01')::text || ' ' || SumPrv"
                                    " FROM BUHPROV WHERE KeyProv=")
                     + key),
              QStringLiteral("true 10.0000"));
}

TEST_F(BuhTablesTest, a_failing_last_statement_of_a_posting_leaves_nothing_behind)
{
    // The server refuses the second statement of the insert: the update
    // that makes the posting its own document.
    Exec(QStringLiteral(
        "CREATE FUNCTION NoProvUpdate() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'запрещено'; END$$;"
        "CREATE TRIGGER NoProvUpdate BEFORE UPDATE ON BUHPROV FOR EACH ROW EXECUTE FUNCTION NoProvUpdate()"));
    TProvRec rec;
    NewPosting(rec, QStringLiteral("Не пройдет"));
    // The row was already inserted when the second statement failed, so a count of zero below
    // shows that both run as one unit.
    EXPECT_FALSE(rec.Insert());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
    // The failure must reach the user as a message and not only as a false result.
    EXPECT_FALSE(dialogs_.Calls().isEmpty());

    // The record's connection is usable afterwards.
    Exec(QStringLiteral("DROP TRIGGER NoProvUpdate ON BUHPROV"));
    NewPosting(rec, QStringLiteral("Пройдет"));
    EXPECT_TRUE(rec.Insert());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("1"));
}

TEST_F(BuhTablesTest, two_clerks_change_one_posting_the_second_is_refused_when_it_is_gone)
{
    TProvRec mine;
    NewPosting(mine, QStringLiteral("Общая"));
    ASSERT_TRUE(mine.Insert());
    const QString key = Get(mine, "KeyProv");
    // The other clerk deletes it meanwhile.
    Exec(QStringLiteral("DELETE FROM BUHPROV WHERE KeyProv=") + key);
    Set(mine, "SumPrv", QStringLiteral("1"));
    // The update finds no row with this key. It has to report that, and must not insert the
    // posting again.
    EXPECT_FALSE(mine.Update());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM BUHPROV")), QStringLiteral("0"));
}

TEST_F(BuhTablesTest, two_clerks_change_one_posting_the_second_sees_the_first_ones_change_instead_of_overwriting_it)
{
    TProvRec mine;
    NewPosting(mine, QStringLiteral("Общая"));
    ASSERT_TRUE(mine.Insert());
    const QString key = Get(mine, "KeyProv");
    // The version must be taken before the other clerk's change, because it stands for the state
    // this clerk has seen.
    QString version = ReadRowVersion(mine);
    ASSERT_FALSE(version.isEmpty());
    // The other clerk changes the amount meanwhile.
    Exec(QStringLiteral("UPDATE BUHPROV SET SumPrv=777 WHERE KeyProv=") + key);
    Set(mine, "SumPrv", QStringLiteral("1"));
    // The row's version no longer equals the one passed in, so nothing is written and the 777 of
    // the other clerk stays. The result is Changed, and the dialog tells the user that the row was
    // altered after it was read.
    EXPECT_EQ(UpdateRowIfUnchanged(mine, {QStringLiteral("SumPrv")}, version), TRowWriteResult::Changed);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT SumPrv FROM BUHPROV WHERE KeyProv=") + key), QStringLiteral("777.0000"));
    EXPECT_TRUE(dialogs_.MessageTexts().join(u' ').contains(QStringLiteral("после того, как была прочитана")));
}

TEST_F(BuhTablesTest, deleting_a_template_deletes_its_lines_and_an_account_its_own_balances)
{
    THboRec templ;
    Set(templ, "Name", QStringLiteral("Начисление"));
    ASSERT_TRUE(templ.Insert());
    const QString code = Get(templ, "Code");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Place || Plan_Id FROM buhhoper WHERE Code=") + code),
              QStringLiteral("7ПЛАН"));
    // The third line belongs to the next template code and must survive. The count and its debit,
    // 1/1, show that exactly this line is left.
    Exec(
        QStringLiteral("INSERT INTO buhdoper (HCode, Deb, Cre) VALUES (%1,'ДБ','КР'), (%1,'101','302'), (%1+1,'1','2')")
            .arg(code));
    ASSERT_TRUE(templ.Delete());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(MIN(Deb),'') FROM buhdoper")),
              QStringLiteral("1/1"));

    // Three balances differ in one respect each: the account itself, its sub-account, and the same
    // path in another chart. Only the first may go with the account, so the delete must match both
    // chart and path exactly and not the subtree.
    Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr, TypeSub) VALUES ('ПЛАН','101','101',1),"
        " ('ПЛАН','101.1','1',0);"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg) VALUES"
        " ('ПЛАН','101','2024-01-01',1,1), ('ПЛАН','101.1','2024-01-01',1,2), ('ДРУГОЙ','101','2024-01-01',1,3)"));
    TPlanRec account;
    ASSERT_TRUE(account.ReadByKey(Scalar(QStringLiteral("SELECT Code FROM buhplan WHERE Path='101'")).toInt()));
    ASSERT_TRUE(account.Delete());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Plan_Id || ':' || Path, ',' ORDER BY Plan_Id, Path) FROM buhost")),
        QStringLiteral("ДРУГОЙ:101,ПЛАН:101.1"));
}

TEST_F(BuhTablesTest, a_failing_delete_of_an_account_keeps_its_balances)
{
    Exec(QStringLiteral(
        "INSERT INTO buhplan (Plan_Id, Path, Shifr) VALUES ('ПЛАН','101','101');"
        "INSERT INTO buhost (Plan_Id, Path, DateClose, BudCode, DebBeg) VALUES ('ПЛАН','101','2024-01-01',1,1);"
        "CREATE FUNCTION NoPlanDelete() RETURNS trigger LANGUAGE plpgsql AS"
        " $$BEGIN RAISE EXCEPTION 'счет занят'; END$$;"
        "CREATE TRIGGER NoPlanDelete BEFORE DELETE ON buhplan FOR EACH ROW EXECUTE FUNCTION NoPlanDelete()"));
    TPlanRec account;
    ASSERT_TRUE(account.ReadByKey(Scalar(QStringLiteral("SELECT Code FROM buhplan")).toInt()));
    // The trigger refuses the delete of the account. The balance still being there shows that the
    // two deletions stand or fall together.
    EXPECT_FALSE(account.Delete());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM buhost")), QStringLiteral("1"));
}

TEST_F(BuhTablesTest, an_operation_document_gives_its_postings_the_users_ruz)
{
    // This RUZ has to be current before the insert, which copies it into the postings.
    SetCurCou(3);
    TBODTableRec doc;
    Set(doc, "Table_Id", QStringLiteral("Опер"));
    Set(doc, "HTable_Id", QStringLiteral("Опер"));
    Set(doc, "SumDoc", QStringLiteral("10"));
    // Postings written before the document knows its key are found by it
    // once the document has it.
    const int next = Scalar(QStringLiteral("SELECT COALESCE(MAX(Code),0)+1 FROM BuhOperDoc")).toInt();
    // Both postings carry the same document code and differ only in Table_Id, so the update must
    // match on the table as well.
    Exec(QStringLiteral(
             "INSERT INTO BUHPROV (OperDocCode, Table_Id, Doc_Id, HTable_Id, HDoc_Id, Reg, DebReg, CreReg) VALUES"
             " (%1,'Опер',%1,'Опер',%1,0,0,0), (%1,'Другой',%1,'Опер',%1,0,0,0)")
             .arg(next));
    ASSERT_TRUE(doc.Insert());
    const QString code = Get(doc, "Code");
    EXPECT_EQ(code.toInt(), next);
    EXPECT_EQ(Get(doc, "Doc_Id"), code);
    EXPECT_EQ(Get(doc, "HDoc_Id"), code);
    // The three digits are Reg, DebReg and CreReg: 333 where the document's postings got RUZ 3,
    // 000 where the row was left alone.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT string_agg(Table_Id || ':' || Reg || DebReg || CreReg, ',' ORDER BY Table_Id)"
                              " FROM BUHPROV")),
        QStringLiteral("Другой:000,Опер:333"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Plan_Id || '/' || Place FROM BuhOperDoc WHERE Code=") + code),
              QStringLiteral("ПЛАН/7"));
}

TEST_F(BuhTablesTest, a_forbidden_pair_records_who_entered_it_and_when)
{
    TPrvInvalidRec rec;
    Set(rec, "Deb", QStringLiteral("101"));
    Set(rec, "Cre", QStringLiteral("302"));
    ASSERT_TRUE(rec.Insert());
    // The stored user name is compared inside the query, which gives true or false and keeps the
    // name itself out of the expected text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Plan_Id || '/' || (UserName=%1)::text || '/' || (ChgDate IS NOT NULL)::text"
                                    " FROM BuhPrvInvalid")
                         .arg(QStringLiteral("'") + database_.GetUserComm() + u'\'')),
              QStringLiteral("ПЛАН/true/true"));
}

// Another clerk entered the pair; this one opens it and saves it: unchanged,
// the other's stamps stay; changed, his own replace them.
TEST_F(BuhTablesTest, a_forbidden_pair_saved_unchanged_keeps_its_writer)
{
    Exec(QStringLiteral("INSERT INTO BuhPrvInvalid (Id, Plan_Id, Deb, Cre, Name, UserName, ChgDate) VALUES"
                        " (1, 'ПЛАН', '101', '302', 'Старое', 'Петрова', '2023-05-06 07:08:09')"));
    // Runs the query anew at each call, so it shows the table and not the record.
    const auto stamp = [this] {
        return Scalar(QStringLiteral("SELECT Name || '/' || UserName || '/' || to_char(ChgDate, 'YYYY') FROM"
                                     " BuhPrvInvalid WHERE Id=1"));
    };
    TPrvInvalidRec rec;
    Set(rec, "Id", QStringLiteral("1"));
    ASSERT_TRUE(rec.Read());
    // Nothing was set since the read, so the name and year of the other clerk must remain.
    ASSERT_TRUE(rec.Update());
    EXPECT_EQ(stamp(), QStringLiteral("Старое/Петрова/2023"));
    Set(rec, "Name", QStringLiteral("О'Нил \\ ; -- Ёж"));
    ASSERT_TRUE(rec.Update());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Name || '/' || (UserName=%1)::text || '/' || (ChgDate > '2024-01-01')"
                                    " FROM BuhPrvInvalid WHERE Id=1")
                         .arg(QStringLiteral("'") + database_.GetUserComm() + u'\'')),
              QStringLiteral("О'Нил \\ ; -- Ёж/true/true"));
}

TEST_F(BuhTablesTest, a_stored_balance_and_an_account_carry_the_current_chart_when_new)
{
    // The records take the chart when they are constructed, so it has to be changed before they
    // are made.
    SetBuhCurrentPlan(QStringLiteral("П2011"));
    TBuhOstRec ost;
    TPlanRec plan;
    EXPECT_EQ(Get(ost, "Plan_Id"), QStringLiteral("П2011"));
    EXPECT_EQ(Get(plan, "Plan_Id"), QStringLiteral("П2011"));
    EXPECT_EQ(ost.PrimaryFields().toLower(), QStringLiteral("id"));
}

namespace {

// A value of every writable field but the key, of the field's kind; text
// with a quote, a backslash, a semicolon, a comment and Cyrillic, cut to
// the column.
void FillEveryField(TTableRec& rec)
{
    int n = 0;
    for (TFldRec* f : rec.Fields()) {
        // Counted before the skip, so a field's value depends on its place in the record and
        // neighbours mostly get different values. A mix-up of two columns then shows.
        ++n;
        if (f == rec.IdentityField() || f->ServerMaintained || f->Calculated())
            continue;
        switch (f->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
            // Fields at even places get 1, the others their own number: the fourth gets 1, the
            // fifth 5.
            f->SetAsInteger(n % 2 == 0 ? 1 : n);
            break;
        case ftFloat:
            // A half is exact in binary, so the number comes back with the same text.
            f->SetAsFloat(n + 0.5);
            break;
        case ftCurrency:
        case ftBCD:
            // All four decimals are used, so a column or conversion that rounds to fewer is
            // noticed: the seventh field gets 7.2345.
            f->SetAsString(QStringLiteral("%1.2345").arg(n));
            break;
        case ftDate:
        case ftDateTime:
            // Days run from 1 to 28, so the date exists in February whatever the number of fields;
            // place 28 wraps round to day 1.
            f->SetAsDateTime(TDateTime::FromDate(2024, 2, n % 28 + 1));
            break;
        default:
            f->SetAsString(QStringLiteral("Ж'\\;-- текст %1").arg(n));
            break;
        }
    }
}

} // namespace

TEST_F(BuhTablesTest, every_record_stores_and_reads_back_every_field)
{
    // Functions and not objects, because each type is needed twice: one record to write and an
    // untouched one to read into.
    const std::function<std::unique_ptr<TTableRec>()> makers[] = {
        [] { return std::unique_ptr<TTableRec>(new TPlanRec()); },
        [] { return std::unique_ptr<TTableRec>(new TBuhOstRec()); },
        [] { return std::unique_ptr<TTableRec>(new TZhoRec()); },
        [] { return std::unique_ptr<TTableRec>(new TOrvRec()); },
        [] { return std::unique_ptr<TTableRec>(new THboRec()); },
        [] { return std::unique_ptr<TTableRec>(new TDboRec()); },
        [] { return std::unique_ptr<TTableRec>(new TProvRec()); },
        [] { return std::unique_ptr<TTableRec>(new TBODTableRec()); },
        [] { return std::unique_ptr<TTableRec>(new TBuhCOSGURec()); },
        [] { return std::unique_ptr<TTableRec>(new TBuhCOSGUByPlanRec()); },
        [] { return std::unique_ptr<TTableRec>(new TPrvRuleRec()); },
        [] { return std::unique_ptr<TTableRec>(new TPrvInvalidRec()); },
    };
    for (const auto& make : makers) {
        std::unique_ptr<TTableRec> written = make();
        FillEveryField(*written);
        // An ASSERT, since without a stored row the comparison of fields would mean nothing. The
        // table name tells which type failed.
        ASSERT_TRUE(written->Insert()) << written->TableName().toStdString();
        std::unique_ptr<TTableRec> read = make();
        ASSERT_TRUE(read->ReadByKey(written->IdentityField()->GetAsInteger())) << written->TableName().toStdString();
        // This goes over all fields, including those the filling skipped. The key and the values
        // that Insert sets itself must therefore be in the written record just as they are in the
        // table.
        for (TFldRec* f : written->Fields())
            EXPECT_EQ(read->FieldByName(f->FieldName())->GetAsString(), f->GetAsString())
                << written->TableName().toStdString() << '.' << f->FieldName().toStdString();
    }
}
