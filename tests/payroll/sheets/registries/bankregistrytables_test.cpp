/*
 * Checks the rules the database itself keeps on bank registries, by plain SQL alone: rows are
 * written to the registry tables and the effect is read back as one string. A line that names a
 * sheet also leaves a row in the link table, and that table then decides which sheet numbers the
 * line shows and what goes when its registry is deleted. The last two tests call the database's
 * log function and read back the row it wrote.
 */
#include "tests/payroll/sheets/sheetdata.h"

namespace {

// Registry 4 with sheets 1 ("5") and 2 ("6а") of place 1.
class BankRegistryTablesTest : public SheetDataTest {
protected:
    void SetUp() override
    {
        SheetDataTest::SetUp();
        Sheet(1, QStringLiteral("5"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("100")}});
        Sheet(2, QStringLiteral("6а"), QStringLiteral("2024-03-01"), {{1, QStringLiteral("50")}});
        Exec(QStringLiteral(
            "INSERT INTO ZpBankExportHdr (Id, RegNum, RegDate, IsClosed) VALUES (4, '1', '2024-04-02', 0)"));
    }
    // The sum enters the SQL unquoted, so it must be a numeric literal such as "100.25". Sheet 0
    // makes a line of no sheet.
    int Line(int sheet, const QString& sum)
    {
        return Scalar(QStringLiteral(
                          "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum, VedCode) VALUES (4, 1, %1, %2)"
                          " RETURNING Id")
                          .arg(sum)
                          .arg(sheet))
            .toInt();
    }
    // Reads the whole link table as "line:sheet:sum", so a link too many from any line would show.
    // The cast gives 100 as 100.00, and COALESCE turns an empty table into an empty string.
    QString Links()
    {
        return Scalar(
            QStringLiteral("SELECT COALESCE(string_agg(LstCode || ':' || VedCode || ':' || BankSum::numeric(19,2),"
                           " ' ' ORDER BY LstCode, VedCode), '') FROM SvBExpLstVed"));
    }
};

TEST_F(BankRegistryTablesTest, a_line_from_a_sheet_gets_its_link_and_a_line_of_no_sheet_none)
{
    const int fromSheet = Line(1, QStringLiteral("100.25"));
    Line(0, QStringLiteral("7"));
    // Here VedCode is left out altogether, the second way to have no sheet besides the 0 above.
    Exec(QStringLiteral("INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum) VALUES (4, 2, 8)"));
    EXPECT_EQ(Links(), QStringLiteral("%1:1:100.25").arg(fromSheet));
}

TEST_F(BankRegistryTablesTest, the_sheet_numbers_of_a_merged_line_are_both_listed)
{
    const int first = Line(1, QStringLiteral("100"));
    const int second = Line(2, QStringLiteral("50"));
    // Merges by hand: the second line's link moves to the first line before the second line is
    // deleted, so it does not hang on the row that goes.
    Exec(QStringLiteral("UPDATE SvBExpLstVed SET LstCode=%1 WHERE LstCode=%2; DELETE FROM ZpBankExportLst WHERE Id=%2")
             .arg(first)
             .arg(second));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GetVedNumStr(%1)").arg(first)), QStringLiteral("5, 6а"));
    EXPECT_EQ(Links(), QStringLiteral("%1:1:100.00 %1:2:50.00").arg(first));
    // The brackets tell an empty string from NULL, because joining NULL to them would give NULL
    // and not "[]".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT '[' || GetVedNumStr(%1) || ']'").arg(Line(0, QStringLiteral("1")))),
              QStringLiteral("[]"));
}

TEST_F(BankRegistryTablesTest, without_the_link_table_lines_are_inserted_and_name_their_own_sheet)
{
    Exec(QStringLiteral("DROP TABLE SvBExpLstVed"));
    const int line = Line(2, QStringLiteral("50"));
    // With no links to read, the name comes from the line's own VedCode: 2 gives "6а".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GetVedNumStr(%1)").arg(line)), QStringLiteral("6а"));
    Exec(QStringLiteral("DELETE FROM ZpBankExportHdr WHERE Id=4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM ZpBankExportLst")), QStringLiteral("0"));
}

TEST_F(BankRegistryTablesTest, deleting_a_registry_takes_every_line_and_link_with_it)
{
    Line(1, QStringLiteral("100"));
    Line(0, QStringLiteral("7"));
    // Registry 5 is the control: its one line and one link must outlive the deletion of registry
    // 4.
    Exec(QStringLiteral("INSERT INTO ZpBankExportHdr (Id, RegNum) VALUES (5, '2');"
                        "INSERT INTO ZpBankExportLst (HdrCode, EmpCode, BankSum, VedCode) VALUES (5, 2, 3, 2)"));
    Exec(QStringLiteral("DELETE FROM ZpBankExportHdr WHERE Id=4"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(HdrCode || ':' || VedCode, ' ') FROM ZpBankExportLst")),
              QStringLiteral("5:2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(VedCode::text, ' ') FROM SvBExpLstVed")), QStringLiteral("2"));
}

TEST_F(BankRegistryTablesTest, the_save_log_records_the_texts_the_time_and_the_calling_user)
{
    Exec(QStringLiteral("INSERT INTO UsrList (UsrCode, UsrName, ShrName) VALUES (77, user_name(), 'Бух')"));
    const QString before = Scalar(QStringLiteral("SELECT localtimestamp"));
    // The quote, backslash, semicolon and dashes would break or alter the statement if the text
    // were not quoted as a literal.
    const QString text = QStringLiteral("Реестр № 1 от 02.04.2024 в файл 'a\\b;--.txt'");
    Exec(QStringLiteral("SELECT LwWriteLog('Сохранение реестра', 'ZpBankExportHdr', %1)").arg(PgQuoteLiteral(text)));
    // A boolean joined to text reads "true", while one selected by itself, as in the next check,
    // reads "t".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LogID || '|' || TblName || '|' || Comm || '|' || Usr || '|' ||"
                                    " (UsrName = user_name()) FROM LwEventLog")),
              QStringLiteral("Сохранение реестра|ZpBankExportHdr|") + text + QStringLiteral("|77|true"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT EventDate >= %1::timestamp AND EventDate <= localtimestamp FROM LwEventLog")
                         .arg(PgQuoteLiteral(before))),
              QStringLiteral("t"));
}

TEST_F(BankRegistryTablesTest, a_long_description_is_cut_to_the_log_column_not_refused)
{
    Exec(QStringLiteral("SELECT LwWriteLog('Сохранение реестра', 'ZpBankExportHdr', %1)")
             .arg(PgQuoteLiteral(QString(300, QChar(u'ж')))));
    // The length counts characters, not bytes. This test adds no UsrList row for the login, so the
    // entry is written with a NULL user.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT length(Comm) || ' ' || (Usr IS NULL) FROM LwEventLog")),
              QStringLiteral("255 true"));
}

} // namespace
