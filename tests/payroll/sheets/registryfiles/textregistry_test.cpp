/*
 * Saves the fixture's registry as text and compares the bytes, the messages, the save count and
 * the event log with what is expected. Layout options come from rows the tests put into ZpIniFile.
 * A successful save writes the file, reads it back to check its sum, counts itself in the registry
 * header and adds a log entry; the failure tests break one condition at a time and check what is
 * left behind. Two tests at the end need no database and call the layout, sum check and naming
 * functions directly.
 */
#include "payroll/sheets/registryfiles/textregistry.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "tests/payroll/lockwait.h"
#include "tests/payroll/sheets/registryfiles/registryfixture.h"

#include <QFileInfo>

#include <thread>

namespace {

const QString kSaved = QStringLiteral("Сохранение завершено.");
const QString kCannotRead = QStringLiteral(
    "Ошибка чтения при проверке файла.\r\nДля выяснения причины обратитесь к своему системному администратору.");

using TextRegistryFile = RegistryFixture;

TEST_F(TextRegistryFile, default_options_write_the_account_lines_and_count_the_save)
{
    // A name with quotes, a backslash, a semicolon, a comment mark and
    // Cyrillic reaches the log unchanged.
    const QString path = FilePath(QStringLiteral("реестр'\\;--7.txt"));
    ASSERT_TRUE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    EXPECT_EQ(ReadBytes(path), Golden(QStringLiteral("r7_050312.txt")));
    EXPECT_EQ(SavesCount(), 1);
    // The sum in the log is that of the whole registry, 1500 + 300 + 250.5 = 2050.5 over 3
    // records, so it includes Петров although he has no account.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TblName || '|' || Comm FROM LwEventLog WHERE LogID='Сохранение реестра'")),
              QStringLiteral("ZpBankExportHdr|Реестр № 7 от 05.03.2012; Записей: 3; Сумма: 2050.5; Код реестра: 7;"
                             " Имя файла: ")
                  + path);
    const QStringList messages = dialogs_.MessageTexts();
    // An ASSERT, because the two messages are indexed below and a shorter list would be read out
    // of bounds.
    ASSERT_EQ(messages.size(), 2);
    // The employee without an account is named, not lost silently.
    EXPECT_TRUE(messages[0].contains(QStringLiteral("3 Петров Петр Петрович 300"))) << messages[0].toStdString();
    EXPECT_EQ(messages[1], kSaved);
}

TEST_F(TextRegistryFile, the_moscow_layout_writes_its_fixed_columns_in_cp866)
{
    // Column options are stored as one text with semicolons; the part after the first one is the
    // width, so the name column is 33 wide here.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('BEColumns', 'FIO', 'true;33'),"
                        " ('BEColumns', 'RecNo', 'true;6;1;0'), ('BETitStr', 'Заголовок', NULL)"));
    // Any registry, open ones too.
    Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed=0"));
    const QString path = FilePath(QStringLiteral("moscow.txt"));
    ASSERT_TRUE(SaveMoscowTextRegistry(database_.Connection(), kRegistry, path));
    EXPECT_EQ(ReadBytes(path), Golden(QStringLiteral("moscow.txt")));
    EXPECT_EQ(dialogs_.MessageTexts().last(), kSaved);
}

TEST_F(TextRegistryFile, an_overflowing_account_fails_the_read_back_and_counts_nothing)
{
    // Twenty digits do not fit the account column, which is 16 wide by default, so the line grows
    // and the sum in it moves to the right.
    Exec(QStringLiteral("UPDATE ZpEmp SET Account='40817810000000000001' WHERE KeyEmp=1"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    EXPECT_FALSE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    // The file stays as written, for the clerk to see what went wrong.
    EXPECT_EQ(ReadBytes(path), Golden(QStringLiteral("overflow.txt")));
    // The whole list is compared: when the read back fails, the message about the employee without
    // an account is not shown either.
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{kCannotRead});
    EXPECT_EQ(SavesCount(), 0);
    EXPECT_EQ(LogRows(), 0);
}

TEST_F(TextRegistryFile, an_open_registry_is_refused_and_no_file_is_written)
{
    Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed=0"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    EXPECT_FALSE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SavesCount(), 0);
}

TEST_F(TextRegistryFile, a_stored_width_out_of_range_is_refused_and_no_file_is_written)
{
    // The number is the largest 32-bit int. It still reads as a valid int, so only a check of the
    // range can refuse it before a cell of that width is built.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('BEColumns', 'FIO', 'true;2147483647')"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    // Written out instead of EXPECT_ANY_THROW because the text is checked too: it must name the
    // column and the offending width. ADD_FAILURE reports a save that did not throw.
    try {
        SaveTextRegistry(database_.Connection(), kRegistry, path);
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ширина колонки \"ФИО\" (2147483647)")))
            << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SavesCount(), 0);
}

TEST_F(TextRegistryFile, title_total_and_words_lines_frame_the_file_and_the_check_stops_before_them)
{
    // A title line is its Name followed by its Value, in the order of IntVal. The value '7=лишнее'
    // is cut at the equals sign, so the first line becomes "Реестр №7".
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                        " ('BEOptions', 'TotalStr', 'ИТОГО', NULL), ('BEOptions', 'TotalProp', '1', NULL),"
                        " ('BEOptions', 'DecimalSeparator', ',', NULL),"
                        " ('BETitStr', 'Реестр №', '7=лишнее', 0), ('BETitStr', 'Банк:', ' 1', 1)"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    // Success here also shows that the read back leaves the total line out: adding 1750.50 a
    // second time would give 3501 and fail the check.
    ASSERT_TRUE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    const QStringList lines = DecodeLines(ReadBytes(path), true);
    // Two titles, two account lines, the total and the sum in words make 6.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Реестр №7"));
    EXPECT_EQ(lines[1], QStringLiteral("Банк: 1"));
    // The sum cell starts at position 65 and is 14 wide: seven blanks, then 1500,00 with the
    // stored comma as separator.
    EXPECT_EQ(lines[2].mid(65), QStringLiteral("       1500,00"));
    // 1500 + 250.50: the 300 of Петров is not in the file, so it is not in the total.
    EXPECT_EQ(lines[4], QStringLiteral("ИТОГО 1750,50"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("(Одна тысяча семьсот пятьдесят рублей 50 копеек")))
        << lines[5].toStdString();
    EXPECT_TRUE(lines[5].endsWith(u')'));
}

TEST_F(TextRegistryFile, a_title_keeps_the_blanks_it_was_typed_with)
{
    // The name ends in two blanks and the value starts with one, so three stand between them in
    // the line; the blank after the date stays as well.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value, IntVal) VALUES"
                        " ('BETitStr', 'Реестр № ', '7', 0), ('BETitStr', '  Дата:  ', ' 05.03.2012 ', 1)"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    ASSERT_TRUE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    const QStringList lines = DecodeLines(ReadBytes(path), true);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Реестр № 7"));
    EXPECT_EQ(lines[1], QStringLiteral("  Дата:   05.03.2012 "));
}

TEST_F(TextRegistryFile, a_registry_without_accounts_writes_the_total_alone_and_checks_zero)
{
    Exec(QStringLiteral("UPDATE ZpEmp SET Account=NULL;"
                        "INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('BEOptions', 'TotalStr', 'ИТОГО')"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    ASSERT_TRUE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    // With no lines the total is zero and still has two decimals. The point is the default
    // separator, as no other is stored here.
    EXPECT_EQ(ReadBytes(path), ToOem866(QStringLiteral("ИТОГО 0.00\r\n")));
    EXPECT_EQ(SavesCount(), 1);
}

TEST_F(TextRegistryFile, a_failing_log_entry_leaves_no_count_and_no_file)
{
    // Replaces the log function in the test database with one that raises. The count and the log
    // entry have to stand or fall together, and the file must not outlive a save that was not
    // recorded.
    Exec(QStringLiteral("CREATE OR REPLACE FUNCTION LwWriteLog(p_LogID varchar, p_TblName varchar, p_Comm varchar)"
                        " RETURNS void LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'журнал недоступен'; END $$"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    EXPECT_FALSE(SaveTextRegistry(database_.Connection(), kRegistry, path));
    EXPECT_EQ(SavesCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(dialogs_.MessageTexts().last().startsWith(QStringLiteral("Невозможно сохранить файл.")));
}

TEST_F(TextRegistryFile, two_clerks_saving_in_turn_are_both_counted)
{
    // The saves go through two separate connections to one database, so the second has to add to
    // the count the first one committed.
    ASSERT_TRUE(SaveTextRegistry(database_.Connection(), kRegistry, FilePath(QStringLiteral("a.txt"))));
    ASSERT_TRUE(SaveTextRegistry(db_.Connection(), kRegistry, FilePath(QStringLiteral("b.txt"))));
    EXPECT_EQ(SavesCount(), 2);
    EXPECT_EQ(LogRows(), 2);
}

TEST_F(TextRegistryFile, a_save_waiting_on_a_clerk_who_reopens_the_registry_is_refused)
{
    PgConnection& other = db_.Connection();
    PgTransaction holder(other);
    // Locks the registry row in the transaction held above, so a save that needs the row has to
    // wait for it.
    other.Exec(QStringLiteral("SELECT Id FROM ZpBankExportHdr WHERE Id=7 FOR UPDATE"));
    const QString path = FilePath(QStringLiteral("r7.txt"));
    bool saved = true;
    // The save runs in a thread because it blocks until the commit below. It writes saved by
    // reference, so saved may be read only after join.
    std::thread clerk([&] { saved = SaveTextRegistry(database_.Connection(), kRegistry, path); });
    // Without this wait the commit could come before the save reaches the lock, and the test would
    // no longer check the waiting.
    WaitUntilBlocked(other, database_.Connection().BackendPid());
    // Changed while the save is already waiting: once it gets the lock it must go by the new
    // state, not by anything it read earlier.
    other.Exec(QStringLiteral("UPDATE ZpBankExportHdr SET IsClosed=0 WHERE Id=7"));
    holder.Commit();
    clerk.join();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SavesCount(), 0);
    EXPECT_TRUE(dialogs_.MessageTexts().last().startsWith(QStringLiteral("Реестр открыт.")));
}

TEST(TextRegistryLayout, sums_without_a_fixed_start_are_found_where_the_cells_put_them)
{
    // A Start of 0 means no fixed position, so here each cell begins where the one before it ends.
    TBEOptions options;
    for (TBEColumn& c : options.Columns)
        c.Start = 0;
    options.Column(QStringLiteral("RecNo")).Visible = true;
    options.Column(QStringLiteral("FIO")).Visible = true;
    options.ThousandSeparator = QStringLiteral(" ");
    const QList<TRegistryLine> lines{{QStringLiteral("1"), QStringLiteral("Иванов И.И."), QStringLiteral("123"),
                                      Currency::Parse(QStringLiteral("1234567.89"))},
                                     {QStringLiteral("2"), QStringLiteral("Петров П.П."), QStringLiteral("456"),
                                      Currency::Parse(QStringLiteral("0.11"))}};
    const TBuiltRegistry built = BuildTextLines(options, lines);
    ASSERT_EQ(built.Lines.size(), 2);
    // Each cell without a start is its width and one blank, on the side
    // away from its alignment.
    EXPECT_EQ(built.Lines[0], QStringLiteral("1").leftJustified(7) + QStringLiteral("Иванов И.И.").leftJustified(34)
                                  + QStringLiteral("123").leftJustified(17) + u' '
                                  + QStringLiteral("1 234 567.89").rightJustified(14));
    // 1234567.89 + 0.11 is exactly 1234568. The check has to find the sums without a fixed start
    // and to read "1 234 567.89" across its thousand blanks.
    EXPECT_TRUE(CheckTextFileSum(options, built.Lines, Currency::Parse(QStringLiteral("1234568"))));
}

TEST(TextRegistryName, takes_the_number_and_the_date_and_ends_in_txt_exactly)
{
    TRegistryFileHeader h;
    h.RegNum = QStringLiteral("7");
    h.RegDate = TDateTime::FromDate(2012, 3, 5);
    EXPECT_EQ(TextRegistryFileName(h), QStringLiteral("r7_050312.txt"));
    // Just the last extension is replaced, a missing one is added, and the folder in front is left
    // alone.
    const QList<std::pair<QString, QString>> cases{
        {"реестр.TXT", "реестр.txt"}, {"r7", "r7.txt"}, {"a.b.csv", "a.b.txt"}, {"/srv/x.txt", "/srv/x.txt"}};
    for (const auto& [typed, saved] : cases)
        EXPECT_EQ(WithExtension(typed, QStringLiteral("txt")), saved) << typed.toStdString();
}

} // namespace
