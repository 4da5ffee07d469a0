/*
 * Checks the small building blocks of payroll reports: captions by code, the sort order of the
 * bank export, pieces of join and column SQL, and the statements that place employees in the
 * subdivision tree. The first tests compare plain return values. Those on PayrollSqlOnServer seed
 * data as admin, call the helpers, several of them through the query qa, and compare the rows that
 * the server gives back.
 */
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/db/sortorder.h"
#include "payroll/refs/payrollsql.h"
#include "platform/datetime.h"
#include "platform/inifile.h"
#include "tests/libmain/db/twoconnections.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PayrollCaptions, codes_give_their_texts_and_the_plural_heading_takes_the_ending)
{
    struct Case {
        int kind;
        bool singular;
        const char16_t* text;
    };
    // Kind 7 has no caption, so singular and plural both come out empty, with no stray plural
    // ending.
    for (const Case c : {Case{1, true, u"Приказ о приеме на работу"}, Case{4, true, u"Приказ об увольнении"},
                         Case{4, false, u"Приказы об увольнении"}, Case{5, false, u"Приказы о переводе работников"},
                         Case{20, true, u"Документ ввода по шаблону"}, Case{21, false, u"Документы на ввод заданий"},
                         Case{7, true, u""}, Case{7, false, u""}})
        EXPECT_EQ(GetDocKindCaption(c.kind, c.singular), QString::fromUtf16(c.text)) << c.kind;
    EXPECT_EQ(GetPayWayCaption(3), QStringLiteral("Перечисл.физ.лицу"));
    EXPECT_EQ(GetPayWayCaption(0), QString());
    EXPECT_EQ(GetTotalsCaption(4), QStringLiteral("К выдаче"));
    EXPECT_EQ(GetTotalsCaption(2), QString());
    EXPECT_EQ(GetAmountKindCaption(2), QStringLiteral("Часы"));
    EXPECT_EQ(GetTaxBaseCaption(5), QStringLiteral("Вычеты на дополнительные доходы"));
}

TEST(PayrollCaptions, a_count_byte_counts_from_one_and_ignores_its_flag_bit)
{
    // The low seven bits plus one give the count and bit 128 is ignored: 255 becomes 127, then
    // 128, while 128 becomes 0, then 1.
    EXPECT_EQ(DecodeCountByte(0), 1);
    EXPECT_EQ(DecodeCountByte(128), 1);
    EXPECT_EQ(DecodeCountByte(127), 128);
    EXPECT_EQ(DecodeCountByte(255), 128);
    EXPECT_TRUE(CheckCodeFlag(0, false));
    EXPECT_FALSE(CheckCodeFlag(-1, false));
    EXPECT_FALSE(CheckCodeFlag(5, true));
}

TEST(BankExportOrder, the_sheet_number_is_left_out_and_the_table_number_stands_for_nothing)
{
    struct Case {
        const char* saved;
        const char* order;
    };
    // The saved order is a list split by semicolons. Ved.VedNum is removed wherever it stands, and
    // DESC stays with its column. When nothing is left, the order falls back to emp.TabNum.
    for (const Case c :
         {Case{"Ved.VedNum;emp.Name", "ORDER BY emp.Name"}, Case{"emp.Name;Ved.VedNum", "ORDER BY emp.Name"},
          Case{"emp.Name;Ved.VedNum;emp.Sum DESC", "ORDER BY emp.Name,emp.Sum DESC"},
          Case{"Ved.VedNum", "ORDER BY emp.TabNum"}, Case{"", "ORDER BY emp.TabNum"}})
        EXPECT_EQ(BankExportOrderFrom(QString::fromUtf8(c.saved)), QString::fromUtf8(c.order)) << c.saved;
}

TEST(BankExportOrder, is_read_from_the_users_saved_sort_order)
{
    QTemporaryDir dir;
    IniFile user(dir.filePath(QStringLiteral("user.usr")));
    user.WriteString(QStringLiteral("Sort tables"), QStringLiteral("GridBankExportLst.Order"),
                     QStringLiteral("Ved.VedNum;emp.Name"));
    // The accessor is static and the lambda refers to the local ini file, so the earlier one must
    // be put back before that file goes out of scope.
    const auto saved = TSetOrder::UserSettingsAccessor;
    TSetOrder::UserSettingsAccessor = [&user] { return &user; };
    EXPECT_EQ(GetBankExportOrder(), QStringLiteral("ORDER BY emp.Name"));
    TSetOrder::UserSettingsAccessor = saved;
}

TEST(PayrollSqlPieces, joins_and_server_calls_read_as_the_queries_expect)
{
    // The second argument is the alias already in the query, the third the one being joined. The
    // text ends in a space, so the next clause can be appended directly.
    EXPECT_EQ(MakeClcEmpJoinByAlias(QStringLiteral("LEFT JOIN"), QStringLiteral("Z"), QStringLiteral("C"), QString()),
              QStringLiteral("LEFT JOIN ZpClcEmp C ON C.EmpCode=Z.EmpCode AND C.CalcMY=Z.CalcMY AND C.ClcID=Z.ClcID "));
    EXPECT_EQ(MakeStaffColumnsList(QStringLiteral("T")),
              QStringLiteral("T.Ord,T.StaffPathPodr,T.StaffPodr,T.StaffPost"));
    // An empty alias drops the dot as well as the prefix.
    EXPECT_EQ(MakeStaffColumnsList(QString()), QStringLiteral("Ord,StaffPathPodr,StaffPodr,StaffPost"));
}

namespace {

// Subdivisions \A (1) with \A\B (2), and \C (3); employees 10 in B,
// 11 in C, 12 without a subdivision; a post for 10.
class PayrollSqlOnServer : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        // path holds the place of the parent, not of the row itself: B has \A\, and its own code
        // is added to make \A\B\. Only B has a stored FullName. The grant opens the table that
        // admin creates to the lw_users role.
        admin.Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name, path, FullName) VALUES"
            " (1, 'A', 'Администрация', '\\', NULL), (2, 'B', 'Бухгалтерия', '\\A\\', 'Администрация / Бухгалтерия'),"
            " (3, 'C', 'Цех', '\\', NULL);"
            "INSERT INTO RefWithC (Code, Shifr, Name, Type) VALUES (50, '1', 'Бухгалтер', 'IncPost');"
            "INSERT INTO ZpEmp (KeyEmp, Podr, PostCode) VALUES (10, 2, 50), (11, 3, NULL), (12, NULL, NULL);"
            "CREATE TABLE staff_report (EmpKey int, Ord INT NULL, StaffPathPodr VARCHAR(255) NULL,"
            " StaffPodr VARCHAR(10) NULL, StaffSbdName VARCHAR(255) NULL, StaffPost VARCHAR(10) NULL,"
            " StaffPostName VARCHAR(255) NULL);"
            "GRANT ALL ON staff_report TO lw_users;"
            "INSERT INTO staff_report (EmpKey) VALUES (10), (11), (12)"));
    }
    // NULL is shown as a dash, so it can be told from an empty text: in 1||… the path is empty,
    // not NULL.
    QString Row(int emp)
    {
        const PgResult r = admin.Exec(
            QStringLiteral("SELECT COALESCE(Ord::text,'-'), COALESCE(StaffPathPodr,'-'), COALESCE(StaffSbdName,'-'),"
                           " COALESCE(StaffPostName,'-') FROM staff_report WHERE EmpKey=%1")
                .arg(emp));
        return QStringList{r.ValueAt(0, 0).toString(), r.ValueAt(0, 1).toString(), r.ValueAt(0, 2).toString(),
                           r.ValueAt(0, 3).toString()}
            .join(u'|');
    }
};

} // namespace

TEST_F(PayrollSqlOnServer, staff_outside_the_chosen_subtree_are_gathered_under_the_outside_department)
{
    // With subdivision 1 as the top, employee 10 in B lies inside and keeps the real path, with
    // Ord left NULL. Employee 11 in C lies outside and gets Ord 1, an empty path and the
    // collective department name. The false argument asks for the short name.
    FillStaffColumns(*qa, QStringLiteral("staff_report"), QStringLiteral("EmpKey"), false, 1);
    EXPECT_EQ(Row(10), QStringLiteral("-|\\A\\B\\|Бухгалтерия|Бухгалтер"));
    EXPECT_EQ(Row(11), QStringLiteral("1||Отдел внештатных сотрудников|-"));
}

TEST_F(PayrollSqlOnServer,
       without_a_top_subdivision_the_whole_tree_keeps_its_places_and_full_names_are_asked_of_the_server)
{
    // A top of 0 means no limit, so C keeps its own place. With full names on, B shows its stored
    // FullName, and C, which has none, shows its plain name.
    FillStaffColumns(*qa, QStringLiteral("staff_report"), QStringLiteral("EmpKey"), true, 0);
    EXPECT_EQ(Row(10), QStringLiteral("-|\\A\\B\\|Администрация / Бухгалтерия|Бухгалтер"));
    EXPECT_EQ(Row(11), QStringLiteral("-|\\C\\|Цех|-"));
    // A row with no subdivision keeps what the first statement gave it.
    EXPECT_EQ(Row(12), QStringLiteral("-|-|-|-"));
}

TEST_F(PayrollSqlOnServer, the_server_knows_a_subdivisions_top_and_full_name)
{
    // B leads up to A, while C is its own top. An unknown key gives NULL. A has no stored
    // FullName, so its name is returned.
    const PgResult r = admin.Exec(QStringLiteral("SELECT SbdTopCode(2), SbdTopCode(3), SbdTopCode(99), SbdFullName(2),"
                                                 " SbdFullName(1)"));
    EXPECT_EQ(r.ValueAt(0, 0).toInt(), 1);
    EXPECT_EQ(r.ValueAt(0, 1).toInt(), 3);
    EXPECT_TRUE(r.ValueAt(0, 2).isNull());
    EXPECT_EQ(r.ValueAt(0, 3).toString(), QStringLiteral("Администрация / Бухгалтерия"));
    EXPECT_EQ(r.ValueAt(0, 4).toString(), QStringLiteral("Администрация"));
}

TEST_F(PayrollSqlOnServer, a_subdivision_is_named_by_its_key_and_joined_by_the_books_own_clause)
{
    // Despite the function's name, the short name comes back here, though B has a FullName. Keys 0
    // and 99 match no row and give an empty text.
    EXPECT_EQ(GetSbdFullName(2), QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(GetSbdFullName(0), QString());
    EXPECT_EQ(GetSbdFullName(99), QString());
    EXPECT_EQ(MakeNoSbdSql(QStringLiteral("Emp.Podr")), QString());
    // The join and the name column read together as a report's query does.
    const PgResult r =
        admin.Exec(QStringLiteral("SELECT Emp.KeyEmp, ") + MakeSbdNameSql(QStringLiteral("Sbd"))
                   + QStringLiteral(" FROM ZpEmp Emp ") + MakeSbdJoin(QStringLiteral("Sbd"), QStringLiteral("Emp.Podr"))
                   + QStringLiteral(" ORDER BY Emp.KeyEmp"));
    // The employee without a subdivision must stay in the result with a NULL name, so the join has
    // to be an outer one.
    ASSERT_EQ(r.RowCount(), 3);
    EXPECT_EQ(r.ColumnName(1).toLower(), QStringLiteral("sbdname"));
    EXPECT_EQ(r.ValueAt(0, 1).toString(), QStringLiteral("Бухгалтерия"));
    EXPECT_EQ(r.ValueAt(1, 1).toString(), QStringLiteral("Цех"));
    EXPECT_TRUE(r.ValueAt(2, 1).isNull());
}

TEST_F(PayrollSqlOnServer, the_change_line_names_the_date_the_user_and_his_employee)
{
    // User 901 is tied to an employee through EmpCode and 902 is not, so only the first gets a
    // name in brackets. The missing patronymic must leave no trailing space.
    admin.Exec(
        QStringLiteral("INSERT INTO Employee (keyemp, family, Name, Patronymic) VALUES (700, 'Петрова', 'Анна', NULL);"
                       "INSERT INTO UsrList (UsrCode, UsrName, ShrName, EmpCode) VALUES"
                       " (901, 'petrova', 'petrova', 700), (902, 'ivanov', 'ivanov', NULL)"));
    const TDateTime date = TDateTime::FromDate(2024, 3, 5);
    // The second argument selects the form of the line: 2 gives date and user, 4 the user alone,
    // even with an empty date, and 1 and 8 give nothing.
    EXPECT_EQ(GetUserEmpName(*qa, 2, 901, date), QStringLiteral("05.03.2024; petrova (Петрова Анна)"));
    EXPECT_EQ(GetUserEmpName(*qa, 2, 902, date), QStringLiteral("05.03.2024; ivanov"));
    EXPECT_EQ(GetUserEmpName(*qa, 4, 902, TDateTime()), QStringLiteral("ivanov"));
    EXPECT_EQ(GetUserEmpName(*qa, 1, 901, date), QString());
    EXPECT_EQ(GetUserEmpName(*qa, 8, 901, date), QString());
    // The helper borrows the caller's query and has to leave it closed.
    EXPECT_FALSE(qa->Active());
}
