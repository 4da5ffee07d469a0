/*
 * Checks the classification-code book against a PostgreSQL table: how its variants are registered,
 * which lengths of code are accepted, which rows the conditions select, and how DBF files are
 * imported. CbcBooks puts three known rows in CBCRef; CbcLoader builds on it but empties the
 * table, so that whatever its tests find came from their own files. The tests call the book's
 * functions, then read the table back through the admin connection as one ordered, comma-joined
 * string, so that a single comparison covers count, order and values. Messages gather in dialogs,
 * which has to be cleared between loads whose messages are compared as a whole.
 */
#include "libmain/books/cbcref.h"

#include "libmain/books/budgetref.h"
#include "libmain/books/cbcloader.h"
#include "libmain/refs/refreglist.h"
#include "libmain/settings/lwsqlinifile.h"
#include "libmain/util/waitmessage.h"
#include "platform/exception.h"
#include "tests/libmain/books/bookstest.h"
#include "tests/support/dbffile.h"
#include "tests/support/fixedtoday.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// Books 38, 45 and 46 are expected to be registered under this same caption.
const QString kCaption = QStringLiteral("Коды бюджетной классификации");

// One digit is repeated, so a value shows both its length and its row: Code(20, '1') is twenty
// ones and belongs to row 1.
QString Code(int length, char digit)
{
    return QString(length, QChar::fromLatin1(digit));
}

// Codes of 20, 23 and 17 characters; the 23-character one has expired, the
// 17-character one ends in the future.
class CbcBooks : public BooksWithSettings {
protected:
    void SetUp() override
    {
        BooksWithSettings::SetUp();
        // The end of row 3 is counted from the server's clock, so it lies ahead whatever day the
        // tests run. Row 2 is the only one with Del set.
        admin.ExecParams(QStringLiteral("INSERT INTO CBCRef (Id, Shifr, Name, Del, EndDate) VALUES"
                                        " (1, $1, 'Двадцать', 0, NULL), (2, $2, 'Двадцать три', 1, '2001-01-01'),"
                                        " (3, $3, 'Семнадцать', 0, now() + interval '1 year')"),
                         {Code(20, '1'), Code(23, '2'), Code(17, '3')});
    }
    // The raw pointer from CreateRef is taken over at once, so a book is destroyed with the
    // variable or expression that holds it. Every class gets the same name and caption here, which
    // leaves the class itself as the reason for a difference in conditions.
    template <class Book>
    std::unique_ptr<TCustomRef> Make()
    {
        return std::unique_ptr<TCustomRef>(CreateRef<Book>(a->RefList, QStringLiteral("CBC"), kCaption));
    }
    // The keys of the rows a condition selects, in order.
    QString Keys(const QString& where)
    {
        // The condition is appended as it stands and must be a complete boolean expression. The
        // alias Ref lets it name columns bare or as "Ref.".
        return admin.Exec(QStringLiteral("SELECT string_agg(Id::text, ',' ORDER BY Id) FROM CBCRef Ref WHERE ") + where)
            .TextAt(0, 0);
    }
    // The argument may be any SQL expression over a row, such as Id || Shifr || Name. NULL is
    // written as a dash, because string_agg would skip it and the list would lose a place: two
    // codes without an end date give "-,-". An empty table has nothing to aggregate, and the tests
    // compare that result with an empty string.
    QString Column(const QString& column)
    {
        return admin
            .Exec(QStringLiteral("SELECT string_agg(COALESCE(%1::text,'-'), ',' ORDER BY Id) FROM CBCRef").arg(column))
            .TextAt(0, 0);
    }
};

// A published code file of the test's own making.
class CbcLoader : public CbcBooks {
protected:
    void SetUp() override
    {
        CbcBooks::SetUp();
        admin.Exec(QStringLiteral("DELETE FROM CBCRef"));
    }
    // The default name has its extension in capitals while novid.dbf has it in small letters, and
    // both get past the check of the extension, so its case does not matter.
    QString File(const QByteArray& bytes, const QString& name = QStringLiteral("kbk.DBF"))
    {
        const QString path = dir.filePath(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // The number is the length of the field. Order matters: Rows gives its values by position, and
    // tests reach into the list by index, 2 for STATIA and 3 for VID.
    static QList<DbfColumn> Columns()
    {
        return {{QStringLiteral("GLAVA"), 3},
                {QStringLiteral("PODRAZDEL"), 4},
                {QStringLiteral("STATIA"), 7},
                {QStringLiteral("VID"), 3},
                {QStringLiteral("NAME"), 60}};
    }
    // The loader joins the first four fields into the shifr: 001, 0102, 0010000 and 500 make
    // 00101020010000500, which is 17 characters. The second record has an empty VID and is passed
    // over, so a full load turns three records into two codes.
    static QList<QStringList> Rows()
    {
        return {{QStringLiteral("001"), QStringLiteral("0102"), QStringLiteral("0010000"), QStringLiteral("500"),
                 QStringLiteral("Высшее должностное лицо")},
                {QStringLiteral("001"), QStringLiteral("0103"), QStringLiteral("0020400"), QStringLiteral(""),
                 QStringLiteral("Раздел без вида")},
                {QStringLiteral("002"), QStringLiteral("0709"), QStringLiteral("4520000"), QStringLiteral("327"),
                 QStringLiteral("Учреждения, обеспечивающие предоставление услуг")}};
    }
};

} // namespace

TEST(TCBCRef, books_31_38_45_and_46_are_registered_once_each_under_their_names)
{
    TRefRegList& registry = RefRegList();
    // The registry is shared, so the numbers must be free at the start; a book left there would
    // make the first registration fail just as the second one below does.
    for (int n : {31, 38, 45, 46})
        ASSERT_EQ(registry.FindByNumber(n), nullptr) << n;
    RegisterBudgetRef();
    RegisterCbcRefs();
    EXPECT_EQ(registry.ItemByNumber(31)->Name, QStringLiteral("Budzh"));
    EXPECT_EQ(registry.ItemByNumber(31)->Caption, QStringLiteral("Бюджеты"));
    for (int n : {38, 45, 46}) {
        EXPECT_EQ(registry.ItemByNumber(n)->Name, QStringLiteral("CBC"));
        EXPECT_EQ(registry.ItemByNumber(n)->Caption, kCaption);
        EXPECT_TRUE(registry.ItemByNumber(n)->RefClass);
    }
    // A second registration stops the start.
    EXPECT_THROW(RegisterCbcRefs(), Exception);
    // Without this the four books would stay registered and a later registration in the same
    // process would throw.
    for (int n : {31, 38, 45, 46})
        registry.Unregister(n);
}

TEST(TCBCRef, a_shifr_shorter_than_twenty_characters_is_refused)
{
    // An empty result means the shifr is accepted. Nineteen is the last length refused and twenty
    // the first allowed; a null string counts as length zero and gets the same message.
    EXPECT_EQ(CbcShifrError(Code(19, '1')), QStringLiteral("Длина шифра должна быть не менее 20 символов!"));
    EXPECT_EQ(CbcShifrError(QString()), QStringLiteral("Длина шифра должна быть не менее 20 символов!"));
    EXPECT_EQ(CbcShifrError(Code(20, '1')), QString());
    EXPECT_EQ(CbcShifrError(Code(23, '1')), QString());
}

TEST_F(CbcBooks, books_45_and_46_offer_only_codes_of_twenty_and_of_twenty_three_characters)
{
    struct Case {
        std::unique_ptr<TCustomRef> book;
        const char* keys;
    };
    // TCBCRef is the yardstick: it selects all three rows, even the marked and expired row 2.
    // TCbc17Ref selects row 1, whose shifr has 20 characters, and TCbc20Ref selects row 2, whose
    // shifr has 23, so the number in a class name is not the length it selects.
    Case cases[] = {{Make<TCBCRef>(), "1,2,3"}, {Make<TCbc17Ref>(), "1"}, {Make<TCbc20Ref>(), "2"}};
    for (Case& c : cases) {
        QString where;
        // A book without a restriction leaves the string empty. WHERE cannot stand without an
        // expression, so "true" takes its place further down.
        c.book->ActiveCond(where);
        // The book's alias, if any, stands in the query under "Ref".
        if (!c.book->Alias.isEmpty())
            where.replace(c.book->AliasPrefix(), QStringLiteral("Ref."));
        EXPECT_EQ(Keys(where.isEmpty() ? QStringLiteral("true") : where), QString::fromLatin1(c.keys))
            << where.toStdString();
    }
    // The same through the book's own look-up by shifr.
    EXPECT_EQ(Make<TCbc20Ref>()->FindByShifr(Code(20, '1'), true), 0);
    // The look-up returns the key of the row. Row 1 lies outside the condition of TCbc20Ref, which
    // is why the same shifr gave 0 there although it is in the table.
    EXPECT_EQ(Make<TCbc17Ref>()->FindByShifr(Code(20, '1'), true), 1);
}

TEST_F(CbcBooks, validity_filter_shows_codes_in_force_or_with_actual_off_only_expired_ones)
{
    // Row 1 has no end date and row 3 ends in a year; both count as in force. The prefix passed in
    // has to match the alias used by Keys.
    EXPECT_EQ(Keys(CbcActualCond(QStringLiteral("Ref."), true)), QStringLiteral("1,3"));
    EXPECT_EQ(Keys(CbcActualCond(QStringLiteral("Ref."), false)), QStringLiteral("2"));
}

TEST_F(CbcBooks, toggling_the_deletion_mark_turns_each_chosen_row_over)
{
    // NULL counts as not marked, so the stored 0, 1, NULL turn into 1, 0, 1.
    admin.Exec(QStringLiteral("UPDATE CBCRef SET Del=NULL WHERE Id=3"));
    ToggleDelMarks(*qa, QStringLiteral("CBCRef"), QStringLiteral("Id"), {1, 2, 3});
    EXPECT_EQ(Column(QStringLiteral("Del")), QStringLiteral("1,0,1"));
    // Rows that are not listed keep their marks: only the middle value changes.
    ToggleDelMarks(*qa, QStringLiteral("CBCRef"), QStringLiteral("Id"), {2});
    EXPECT_EQ(Column(QStringLiteral("Del")), QStringLiteral("1,1,1"));
}

TEST_F(CbcBooks, closing_chosen_codes_sets_their_end_date_and_a_refusal_is_shown_not_raised)
{
    // Row 1 had no end date and row 3 one in the future; both take the new date, while row 2 was
    // not listed and keeps its own.
    EXPECT_TRUE(SetCbcEndDate(*qa, {1, 3}, TDateTime::FromDate(2024, 12, 31)));
    EXPECT_EQ(Column(QStringLiteral("EndDate::date")), QStringLiteral("2024-12-31,2001-01-01,2024-12-31"));
    // The trigger raises an exception for each row updated, so the next call fails on the server.
    // It must then return false, add one entry to errorWindow and leave the dates as they were.
    admin.Exec(QStringLiteral("CREATE FUNCTION no_end() RETURNS trigger LANGUAGE plpgsql AS"
                              " $$BEGIN RAISE EXCEPTION 'закрыто'; END$$;"
                              "CREATE TRIGGER no_end BEFORE UPDATE ON CBCRef FOR EACH ROW EXECUTE FUNCTION no_end()"));
    EXPECT_FALSE(SetCbcEndDate(*qa, {1}, TDateTime::FromDate(2025, 1, 1)));
    EXPECT_EQ(errorWindow.size(), 1);
    EXPECT_EQ(Column(QStringLiteral("EndDate::date")), QStringLiteral("2024-12-31,2001-01-01,2024-12-31"));
}

TEST_F(CbcBooks, the_users_subset_keeps_to_its_keys_and_an_empty_one_selects_everything)
{
    // With no subset chosen the condition is empty rather than "IN ()", which PostgreSQL would
    // reject.
    EXPECT_EQ(CbcUserSubsetCond(), QString());
    SetCbcUserSubset(QStringLiteral("3,1"));
    EXPECT_EQ(CbcUserSubset(), QStringLiteral("3,1"));
    // Keys sorts by Id, so the subset "3,1" comes back as "1,3".
    EXPECT_EQ(Keys(CbcUserSubsetCond()), QStringLiteral("1,3"));
    // Whatever else the settings hold never reaches the statement.
    SetCbcUserSubset(QStringLiteral("2,1);DROP TABLE CBCRef;--"));
    // The setting is judged piece by piece between commas. "2" is a number and stays; the piece
    // that begins with "1)" is not one as a whole, so even its leading 1 is dropped.
    EXPECT_EQ(CbcUserSubsetCond(), QStringLiteral(" ID IN (2)"));
}

TEST_F(CbcLoader, every_record_with_a_kind_is_imported_the_first_included_in_either_code_page)
{
    // Fixes the current date while this object lives; otherwise the expected start date would hold
    // only in 2024.
    const FixedToday today(TDateTime::FromDate(2024, 6, 10));
    for (bool oem : {true, false}) {
        SCOPED_TRACE(oem ? "866" : "1251");
        admin.Exec(QStringLiteral("DELETE FROM CBCRef"));
        dialogs.Clear();
        // One flag drives both sides: a file written in code page 866 is loaded with the Windows
        // switch off, and one written in 1251 with it on.
        EXPECT_TRUE(LoadCbcFile(File(DbfBytes(Columns(), Rows(), oem)), !oem));
        EXPECT_EQ(Column(QStringLiteral("Shifr")), QStringLiteral("00101020010000500,00207094520000327"));
        EXPECT_EQ(Column(QStringLiteral("Name")),
                  QStringLiteral("Высшее должностное лицо,Учреждения, обеспечивающие предоставление услуг"));
        // The short name is STATIA split as three, two and two digits, followed by VID: 4520000
        // and 327 give "452 00 00 327".
        EXPECT_EQ(Column(QStringLiteral("UsrName")), QStringLiteral("001 00 00 500,452 00 00 327"));
        // In force from the first of January of the year of the load.
        EXPECT_EQ(Column(QStringLiteral("BegDate::date")), QStringLiteral("2024-01-01,2024-01-01"));
        EXPECT_EQ(Column(QStringLiteral("Del")), QStringLiteral("0,0"));
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Загрузка закончена")});
    }
}

TEST_F(CbcLoader, a_second_run_changes_nothing_but_reopens_closed_codes)
{
    ASSERT_TRUE(LoadCbcFile(File(DbfBytes(Columns(), Rows(), true)), false));
    admin.Exec(QStringLiteral("UPDATE CBCRef SET Name='Своё', EndDate='2020-01-01' WHERE left(Shifr,3)='001'"));
    // Taken after the rename, so it already holds the user's own name. If it is equal after the
    // second load, that load has added no row, changed no key and not put the name from the file
    // back.
    const QString before = Column(QStringLiteral("Id || Shifr || Name"));
    ASSERT_TRUE(LoadCbcFile(File(DbfBytes(Columns(), Rows(), true)), false));
    EXPECT_EQ(Column(QStringLiteral("Id || Shifr || Name")), before);
    EXPECT_EQ(Column(QStringLiteral("EndDate")), QStringLiteral("-,-"));
}

TEST_F(CbcLoader, a_refused_file_says_why_and_only_that)
{
    struct Case {
        QString name;
        QList<DbfColumn> columns;
        const char* says;
    };
    QList<DbfColumn> noVid = Columns();
    // Index 3 is VID, and its absence is enough for the structure to be refused.
    noVid.removeAt(3);
    // The second case has ".dbf" inside the name but not at its end, which does not count.
    const Case cases[] = {{QStringLiteral("kbk.txt"), Columns(), "Выбирайте, пожалуйста только файлы dbf!"},
                          {QStringLiteral("kbk.dbf.bak"), Columns(), "Выбирайте, пожалуйста только файлы dbf!"},
                          {QStringLiteral("novid.dbf"), noVid, "Не та структура файла!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs.Clear();
        EXPECT_FALSE(LoadCbcFile(File(DbfBytes(c.columns, Rows(), true), c.name), false));
        // Comparing the whole list also proves that no second message follows the refusal.
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QString::fromUtf8(c.says)});
        EXPECT_EQ(Column(QStringLiteral("Id")), QString());
    }
}

TEST_F(CbcLoader, a_truncated_file_imports_nothing_and_says_where_it_broke)
{
    const QByteArray whole = DbfBytes(Columns(), Rows(), true);
    // The fields of a record take 3+4+7+3+60 = 77 bytes, so cutting 20 from the end damages only
    // the third record. The first two could still be read, yet none of them may be kept.
    EXPECT_FALSE(LoadCbcFile(File(whole.left(whole.size() - 20)), false));
    EXPECT_EQ(Column(QStringLiteral("Id")), QString());
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().front().contains(QStringLiteral("запись 3 из 3")))
        << dialogs.MessageTexts().front().toStdString();
    EXPECT_FALSE(dialogs.MessageTexts().front().contains(QStringLiteral("Загрузка закончена")));
}

TEST_F(CbcLoader, a_failure_of_the_server_midway_leaves_no_code_behind)
{
    // The server refuses the last code after the first went in.
    QList<QStringList> rows = Rows();
    // The first record goes in, the second has no kind, and the third breaks the constraint below.
    // An empty table afterwards shows that the codes are stored all together or not at all.
    rows[2][0] = QStringLiteral("999");
    admin.Exec(QStringLiteral("ALTER TABLE CBCRef ADD CONSTRAINT no_999 CHECK (left(Shifr,3)<>'999')"));
    EXPECT_FALSE(LoadCbcFile(File(DbfBytes(Columns(), rows, true)), false));
    EXPECT_EQ(Column(QStringLiteral("Id")), QString());
    ASSERT_FALSE(dialogs.MessageTexts().isEmpty());
    EXPECT_FALSE(dialogs.MessageTexts().contains(QStringLiteral("Загрузка закончена")));
}

TEST_F(CbcLoader, a_code_too_long_for_the_book_is_refused_naming_the_file_and_the_record)
{
    QList<DbfColumn> columns = Columns();
    // The field is widened to hold the 25 characters set below. With 3, 4 and 3 from the other
    // fields the code comes to 35.
    columns[2].length = 25;
    QList<QStringList> rows = Rows();
    rows[2][2] = QStringLiteral("452") + QString(22, u'0');
    const QString path = File(DbfBytes(columns, rows, true));
    EXPECT_FALSE(LoadCbcFile(path, false));
    EXPECT_EQ(Column(QStringLiteral("Id")), QString());
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    const QString message = dialogs.MessageTexts().front();
    // Only the beginning is compared: the wording after the colon gives the reason and is left
    // open.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Загрузка не выполнена, справочник не изменен.\nФайл %1, запись 3 "
                                                  "(код \"00207094520000000000000000000000327\"): ")
                                       .arg(QDir::toNativeSeparators(path))))
        << message.toStdString();
}

TEST_F(CbcLoader, the_wait_window_counts_the_records_read_and_goes_whether_the_load_ends_or_fails)
{
    // The -1 values mean "not reported", so a callback that never ran cannot pass for one that
    // reported zero.
    struct Seen {
        QString text;
        qint64 maximum = -1;
        QList<qint64> positions;
        int hidden = 0;
        qsizetype messagesAtHide = -1;
    };
    Seen seen;
    TWaitWindow recording;
    recording.Show = [&seen](const QString& text, qint64 maximum) {
        seen.text = text;
        seen.maximum = maximum;
    };
    recording.SetPosition = [&seen](qint64 position) { seen.positions << position; };
    // Notes how many messages had been shown when the window went, which is how the order of the
    // two events is checked.
    recording.Hide = [this, &seen] {
        ++seen.hidden;
        seen.messagesAtHide = dialogs.MessageTexts().size();
    };
    // The callbacks refer to local variables of this test, so the previous window must be put back
    // before it ends; a later load would otherwise call into variables that are gone.
    const TWaitWindow previous = SetWaitWindow(recording);

    QList<QStringList> failing = Rows();
    failing[2][0] = QStringLiteral("999");
    struct Case {
        const char* what;
        QList<QStringList> rows;
        bool loads;
    };
    const Case cases[] = {{"loaded", Rows(), true}, {"refused by the server", failing, false}};
    // The constraint is in force for both cases, but no code in Rows begins with 999, so only the
    // failing list runs into it.
    admin.Exec(QStringLiteral("ALTER TABLE CBCRef ADD CONSTRAINT no_999 CHECK (left(Shifr,3)<>'999')"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigned in place, because the callbacks hold a reference to this very object.
        seen = Seen();
        dialogs.Clear();
        EXPECT_EQ(LoadCbcFile(File(DbfBytes(Columns(), c.rows, true)), false), c.loads);
        EXPECT_EQ(seen.text, QStringLiteral("Загрузка справочника КВК"));
        // The maximum is the number of records in the file, not of codes imported. The failing
        // load reaches position 3 as well, because its refusal concerns the last record.
        EXPECT_EQ(seen.maximum, 3);
        // The record without a kind is counted too.
        EXPECT_EQ(seen.positions, (QList<qint64>{1, 2, 3}));
        EXPECT_EQ(seen.hidden, 1);
        EXPECT_EQ(seen.messagesAtHide, 0) << "the window goes before the message";
        EXPECT_EQ(dialogs.MessageTexts().size(), 1);
    }
    SetWaitWindow(previous);
}
