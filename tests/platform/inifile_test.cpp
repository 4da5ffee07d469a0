/*
 * Checks IniFile against real files in a temporary directory that each test gets for itself. A
 * test usually stores exact bytes, works through an IniFile on the same path, then compares either
 * the answers or the whole file byte for byte, so that an unwanted change to any other line shows
 * up too. The helpers of the fixture build both the input and the expected image. Later tests fork
 * child processes to compete for the file and its lock, and a parameterised fixture repeats a
 * round trip in three encodings. Many tests open a second IniFile on the path to prove that a
 * value reached the disk.
 */
#include "platform/inifile.h"

#include "platform/codepage.h"
#include "tests/support/casenames.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Without a usable directory the path below would point elsewhere, so the test stops here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Path() const { return dir_.filePath(QStringLiteral("test.ini")); }

    // Lines given as text, stored in code page 1251 with the given line end.
    void WriteLines(const QStringList& lines, const char* eol = "\r\n")
    {
        // The line end follows each line, the last one included. A test that needs a file without
        // a final line end has to use WriteBytes.
        QByteArray bytes;
        for (const QString& line : lines)
            bytes += ToCp1251(line) + eol;
        WriteBytes(bytes);
    }

    // Replaces the whole file, since WriteOnly truncates it. The QFile closes on return, so the
    // bytes are on disk before the next statement of the test reads them.
    void WriteBytes(const QByteArray& bytes)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that can't be opened gives an empty array, the same as an empty file. Tests that care
    // about the difference ask QFile::exists.
    QByteArray ReadBytes() const
    {
        QFile file(Path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The expected image of a file after a write: code page 1251 with CRLF, whatever line ends the
    // input had.
    static QByteArray Crlf(const QStringList& lines)
    {
        QByteArray bytes;
        for (const QString& line : lines)
            bytes += ToCp1251(line) + "\r\n";
        return bytes;
    }

    QTemporaryDir dir_;
};

} // namespace

TEST_F(IniFileTest, reads_cyrillic_sections_and_keys_of_a_1251_file)
{
    // Raw bytes are used here so that the reading side is checked without help from ToCp1251. The
    // blank before the CRLF of the second line must not become part of the value, and the last
    // line ends in LF alone.
    WriteBytes("[\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8]\r\n"                   // [Настройки]
               "\xcf\xf3\xf2\xfc = C:\\\xc7\xe0\xf0\xef\xeb\xe0\xf2\xe0 \r\n" // Путь = C:\Зарплата
               "\xb9\xd1\xf7\xe5\xf2\xe0=\xb8\xeb\xea\xe0\n");                // №Счета=ёлка (LF only)
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Настройки")});
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Настройки")),
              (QStringList{QStringLiteral("Путь"), QStringLiteral("№Счета")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Настройки"), QStringLiteral("Путь"), {}), QStringLiteral("C:\\Зарплата"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Настройки"), QStringLiteral("№Счета"), {}), QStringLiteral("ёлка"));
}

TEST_F(IniFileTest, finds_sections_and_keys_in_any_letter_case_cyrillic_included)
{
    WriteLines({QStringLiteral("[Общая Ёмкость]"), QStringLiteral("ПутьКБазе=1")});
    IniFile ini(Path());
    // Names given by the caller are expected to match with surrounding blanks ignored as well as
    // letter case, so both lists hold a padded spelling.
    const QString sections[] = {QStringLiteral("Общая Ёмкость"), QStringLiteral("общая ёмкость"),
                                QStringLiteral("ОБЩАЯ ЁМКОСТЬ"), QStringLiteral("  оБЩАЯ ёМКОСТЬ ")};
    const QString keys[] = {QStringLiteral("путькбазе"), QStringLiteral("ПУТЬКБАЗЕ"), QStringLiteral(" ПутьКБазе ")};
    for (const QString& section : sections) {
        for (const QString& key : keys)
            EXPECT_EQ(ini.ReadString(section, key, QStringLiteral("нет")), QStringLiteral("1")) << qPrintable(section);
    }
    // Folding case must not go as far as treating "Ё" and "Е" as one letter: this section does not
    // exist, so the default comes back.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Общая Емкость"), QStringLiteral("ПутьКБазе"), QStringLiteral("нет")),
              QStringLiteral("нет"));
}

TEST_F(IniFileTest, first_of_duplicate_keys_and_sections_wins)
{
    // The second [A] differs in case only and counts as a duplicate. Its "only" key is therefore
    // out of reach, and ReadSections lists the name once, in the spelling that came first.
    WriteLines({"[A]", "k=first", "K=second", "[B]", "x=1", "[a]", "k=third", "only=later"});
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("A", "k", {}), "first");
    EXPECT_EQ(ini.ReadString("A", "only", "def"), "def");
    EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "B"}));
    EXPECT_EQ(ini.ReadSection("a"), QStringList{"k"});
    EXPECT_EQ(ini.ReadSectionValues("A"), QStringList{"k=first"});

    // The write has to hit the same line that a read finds. The line keeps its own spelling "k"
    // although "K" was passed, and both the later "K=second" and the second section stay as they
    // are.
    ini.WriteString("a", "K", "new");
    EXPECT_EQ(ReadBytes(), Crlf({"[A]", "k=new", "K=second", "[B]", "x=1", "[a]", "k=third", "only=later"}));
}

TEST_F(IniFileTest, deleting_a_duplicated_key_leaves_no_stale_copy_to_read)
{
    WriteLines({"[A]", "k=first", "other=1", "k=second"});
    IniFile ini(Path());
    // Removing just the first copy would bring "second" to light on the next read, so both lines
    // have to go.
    ini.DeleteKey("A", "K");
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
    EXPECT_EQ(ReadBytes(), Crlf({"[A]", "other=1"}));
}

TEST_F(IniFileTest, erasing_a_section_removes_every_copy_and_keeps_the_rest)
{
    // The blank line after "k=1" belongs to the erased section and goes with it, while the comment
    // before the first header stays.
    WriteLines({"; head", "[A]", "k=1", "", "[B]", "x=1", "[a]", "k=2", "[C]", "y=1"});
    IniFile ini(Path());
    ini.EraseSection("A");
    EXPECT_EQ(ini.ReadString("A", "k", "def"), "def");
    EXPECT_EQ(ReadBytes(), Crlf({"; head", "[B]", "x=1", "[C]", "y=1"}));
}

TEST_F(IniFileTest, writing_one_key_keeps_every_other_line_as_it_was)
{
    // A collection of lines that a parser might be tempted to tidy: padding, a comment, a line
    // with no "=", an unclosed header and a last line with no line end. Byte 0x98 has no character
    // in code page 1251, so it survives only if decoding and encoding keep it.
    const QByteArray original = "; written by hand\n"
                                "stray line before sections\n"
                                "[First]\n"
                                "  spaced key   =  spaced value  \n"
                                ";commented=1\n"
                                "line without equals\n"
                                "[unclosed\n"
                                "odd=\x98\xc0\n"
                                "\n"
                                "[Second]\n"
                                "target=old\n"
                                "after=\"quoted\"";
    WriteBytes(original);
    IniFile ini(Path());
    ini.WriteString("second", "TARGET", QStringLiteral("новое"));

    QByteArray expected = original;
    // Three differences are allowed: the new value behind the key's old spelling, CRLF in place of
    // each LF, and a line end after the last line. The LF replacement comes before the final CRLF
    // is added, or that one would be doubled.
    expected.replace("target=old", "target=" + ToCp1251(QStringLiteral("новое")));
    expected.replace("\n", "\r\n");
    expected += "\r\n";
    EXPECT_EQ(ReadBytes(), expected);
}

TEST_F(IniFileTest, comments_and_malformed_lines_are_neither_keys_nor_sections)
{
    // The unclosed "[broken" must not end section S, otherwise "real" would no longer be found in
    // it.
    WriteLines({"[S]", ";hidden=1", "  ; also=2", "bare", "[broken", "real=3"});
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadSection("S"), QStringList{"real"});
    EXPECT_EQ(ini.ReadString("S", ";hidden", "def"), "def");
    EXPECT_EQ(ini.ReadString("S", "hidden", "def"), "def");
    EXPECT_EQ(ini.ReadString("S", "real", "def"), "3");
    EXPECT_EQ(ini.ReadSections(), QStringList{"S"});
}

TEST_F(IniFileTest, strips_blanks_and_one_pair_of_enclosing_quotes_from_values)
{
    struct Case {
        const char* stored;
        const char* read;
    };
    // Quotes go only as a matching pair at both ends, and just one pair. Thus "\"a\" and \"b\""
    // loses its outer two characters and becomes a" and "b, while a lone quote or a mixed pair
    // stays. Blanks outside the quotes are cut, those inside are kept. An empty stored value reads
    // as empty, not as the default.
    const Case cases[] = {
        {"plain", "plain"},
        {"  padded\t ", "padded"},
        {"\" keep blanks \"", " keep blanks "},
        {"'single'", "single"},
        {"\"\"", ""},
        {"\"a\" and \"b\"", "a\" and \"b"},
        {"\"open", "\"open"},
        {"'mixed\"", "'mixed\""},
        {"\"", "\""},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const Case& c : cases) {
        WriteLines({"[S]", QStringLiteral("k=") + c.stored});
        EXPECT_EQ(IniFile(Path()).ReadString("S", "k", "def"), c.read) << c.stored;
    }
}

TEST_F(IniFileTest, missing_file_reads_as_empty_and_a_write_creates_it)
{
    IniFile ini(Path());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_TRUE(ini.ReadSection("S").isEmpty());
    EXPECT_EQ(ini.ReadString("S", "k", "def"), "def");
    EXPECT_FALSE(ini.SectionExists("S"));

    // Removing what isn't there must not leave an empty file behind, which is checked before the
    // first real write.
    ini.DeleteKey("S", "k");
    ini.EraseSection("S");
    EXPECT_FALSE(QFile::exists(Path()));

    ini.WriteString(QStringLiteral("Раздел"), QStringLiteral("Ключ"), QStringLiteral("Значение"));
    EXPECT_EQ(ReadBytes(), Crlf({QStringLiteral("[Раздел]"), QStringLiteral("Ключ=Значение")}));
    // Hidden files are listed too, so a lock file or temporary file left in the directory by the
    // write would fail this.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

TEST_F(IniFileTest, new_keys_follow_the_last_key_of_their_section_and_new_sections_go_last)
{
    // The input has LF ends, and the first write turns the whole file to CRLF.
    WriteLines({"[A]", "a1=1", "; note", "", "[B]", "b1=1"}, "\n");
    IniFile ini(Path());
    // "a2" goes directly after "a1", ahead of the note and the blank line, so the gap between
    // sections stays where it was. B is extended after C was added, to show that a key still lands
    // in its own section and not at the end of the file.
    ini.WriteString("A", "a2", "2");
    ini.WriteString("C", "c1", "3");
    ini.WriteString("B", "b2", "4");
    EXPECT_EQ(ReadBytes(), Crlf({"[A]", "a1=1", "a2=2", "; note", "", "[B]", "b1=1", "b2=4", "[C]", "c1=3"}));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadSectionValues("A"), (QStringList{"a1=1", "a2=2"}));
}

TEST_F(IniFileTest, line_breaks_in_written_text_cannot_create_other_entries)
{
    IniFile ini(Path());
    ini.WriteString("S", "k", "one\r\n[Evil]\nx=1");
    EXPECT_EQ(ini.ReadSections(), QStringList{"S"});
    // Each CR and each LF turns into one blank: "\r\n" gives two after "one", and the single "\n"
    // gives one before "x=1".
    EXPECT_EQ(ini.ReadString("S", "k", {}), "one  [Evil] x=1");
}

TEST_F(IniFileTest, a_text_code_page_1251_cannot_hold_is_refused_naming_its_characters_and_nothing_changes)
{
    WriteLines({"[S]", "k=old"});
    IniFile ini(Path());
    const QByteArray before = ReadBytes();
    try {
        // The first entry could be stored and the second could not, so this also shows that a
        // batch is refused as a whole. The message must list each offending character once, in
        // order of appearance: "中" occurs twice in the text, yet "中→" is expected.
        ini.WriteStrings({{"S", "k", QStringLiteral("новое")}, {"S", "m", QStringLiteral("€ и 中 → 中")}});
        FAIL() << "the write was accepted";
    } catch (const EIniFileError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"中→\"")));
        EXPECT_TRUE(e.Message().contains(QStringLiteral("изменение не записано")));
    }
    EXPECT_EQ(ReadBytes(), before) << "no part of the refused change is written";
    EXPECT_EQ(ini.ReadString("S", "k", {}), QStringLiteral("old"));
    // Section names are checked like values.
    EXPECT_THROW(ini.WriteString(QStringLiteral("中"), "k", "v"), EIniFileError);

    // What the page holds (the euro sign and "№" among it) is written as before.
    ini.WriteString("S", "k", QStringLiteral("€ и №"));
    EXPECT_EQ(IniFile(Path()).ReadString("S", "k", {}), QStringLiteral("€ и №"));
}

TEST_F(IniFileTest, a_utf8_file_takes_any_character)
{
    // The mark at the start makes this a UTF-8 file, so the limit of code page 1251 no longer
    // applies to what is written to it.
    WriteBytes("\xEF\xBB\xBF[S]\r\nk=\xD0\xB4\r\n");
    IniFile ini(Path());
    ini.WriteString("S", "m", QStringLiteral("中 →"));
    EXPECT_EQ(IniFile(Path()).ReadString("S", "m", {}), QStringLiteral("中 →"));
}

TEST_F(IniFileTest, reads_integers_and_booleans_as_the_windows_functions_do)
{
    struct Case {
        const char* stored;
        int asInt;   // with default -1
        bool asBool; // with default true
    };
    // Text that isn't wholly a number gives the default, as "12abc" does, and so does 2147483648,
    // one above the largest int. ReadBool is false just for the stored "0" here; unreadable text
    // falls back to its default, true. The smallest int is spelled -2147483647 - 1 because the
    // literal 2147483648 does not fit an int.
    const Case cases[] = {
        {"12", 12, true},
        {"-5", -5, true},
        {"0", 0, false},
        {" 7 ", 7, true},
        {"$1F", 31, true},
        {"0x10", 16, true},
        {"2147483647", 2147483647, true},
        {"-2147483648", -2147483647 - 1, true},
        {"2147483648", -1, true},
        {"abc", -1, true},
        {"", -1, true},
        {"12abc", -1, true},
        {"-", -1, true},
        {"$", -1, true},
    };
    for (const Case& c : cases) {
        WriteLines({"[S]", QStringLiteral("k=") + c.stored});
        IniFile ini(Path());
        EXPECT_EQ(ini.ReadInteger("S", "k", -1), c.asInt) << c.stored;
        EXPECT_EQ(ini.ReadBool("S", "k", true), c.asBool) << c.stored;
    }
    IniFile ini(Path());
    EXPECT_FALSE(ini.ReadBool("S", "missing", false));
    ini.WriteBool("S", "b", true);
    ini.WriteInteger("S", "i", -42);
    EXPECT_EQ(ini.ReadString("S", "b", {}), "1");
    EXPECT_EQ(ini.ReadInteger("S", "i", 0), -42);
}

TEST_F(IniFileTest, existence_checks_follow_the_keys_of_a_section)
{
    WriteLines({"[Empty]", "[Full]", QStringLiteral("Ключ=1")});
    IniFile ini(Path());
    // A section without keys doesn't exist for SectionExists, though ReadSections still names it,
    // as the last check shows.
    EXPECT_FALSE(ini.SectionExists("Empty"));
    EXPECT_TRUE(ini.SectionExists("full"));
    EXPECT_TRUE(ini.ValueExists("Full", QStringLiteral("КЛЮЧ")));
    EXPECT_FALSE(ini.ValueExists("Full", "other"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Empty", "Full"}));
}

TEST_F(IniFileTest, a_write_that_cannot_be_done_raises_and_changes_nothing)
{
    // The parent directories are absent, so neither the file nor anything beside it can be
    // created; they must not be made on the way.
    IniFile ini(dir_.filePath(QStringLiteral("missing/dir/test.ini")));
    EXPECT_THROW(ini.WriteString("S", "k", "v"), EIniFileError);
    EXPECT_FALSE(QFile::exists(ini.FileName()));
}

// Runs body in a child process; the answer is the child's pid.
template <typename Body>
pid_t InChild(Body body)
{
    // The child gets a copy of the parent's memory, test fixture included. It leaves through _exit
    // so that it neither runs the remaining tests nor destroys the fixture, which would delete the
    // directory under the parent. An exception becomes exit code 1, as it can't cross into the
    // parent.
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            body();
        } catch (...) {
            code = 1;
        }
        _exit(code);
    }
    return pid;
}

// Waits for the child and collects it. A child ended by a signal has no exit code and gives -1,
// which no test takes for success.
int ExitCode(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(IniFileTest, writers_in_several_processes_keep_every_key_of_each_other)
{
    constexpr int kProcesses = 3;
    constexpr int kKeys = 150;
    const QString path = Path();
    std::vector<pid_t> children;
    // Capturing p by reference works because fork copies it: each child keeps the value of its own
    // round. The children's 450 writes all go to one section, so a write based on an outdated copy
    // of the file would lose keys of the others.
    for (int p = 0; p < kProcesses; ++p)
        children.push_back(InChild([&] {
            IniFile ini(path);
            for (int k = 0; k < kKeys; ++k)
                ini.WriteString(QStringLiteral("S"), QStringLiteral("p%1k%2").arg(p).arg(k), QString::number(k));
        }));
    for (pid_t c : children)
        EXPECT_EQ(ExitCode(c), 0);
    IniFile ini(path);
    // Counting the gaps gives one failure with a number instead of up to 450 separate ones.
    int missing = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k)
            missing += ini.ReadString(QStringLiteral("S"), QStringLiteral("p%1k%2").arg(p).arg(k), {}).isEmpty();
    EXPECT_EQ(missing, 0);
}

TEST_F(IniFileTest, a_write_waits_for_the_lock_of_another_program_and_never_writes_without_it)
{
    WriteLines({"[S]", "k=1"});
    const QString lockName = Path() + QStringLiteral(".lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = InChild([&] {
        QLockFile lock(lockName);
        // Zero turns off expiry by age, so the lock counts as held for as long as its process
        // lives.
        lock.setStaleLockTime(0);
        if (!lock.tryLock(0))
            throw 1;
        char c = 1;
        (void)!write(ready[1], &c, 1);
        QThread::msleep(1500); // and dies holding it
        // _exit skips the destructor of the QLockFile, so the lock file stays behind with the
        // number of a process that has ended.
        _exit(0);
    });
    char c = 0;
    // Blocks until the child reports that it holds the lock; writing earlier could win the race
    // and prove nothing.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // The wait is a static setting shared by every IniFile, so it is put back at the end. 300 ms
    // runs out well before the holder's 1500 ms.
    const int saved = IniFile::LockWaitMs;
    IniFile::LockWaitMs = 300;
    try {
        IniFile(Path()).WriteString("S", "k", "2");
        ADD_FAILURE() << "wrote without the lock";
    } catch (const EIniFileError& e) {
        EXPECT_TRUE(e.Message().contains(Path())) << e.Message().toStdString();
    }
    EXPECT_EQ(IniFile(Path()).ReadString("S", "k", {}), "1");
    // Collecting the child matters here: until then its process number still exists, and the lock
    // would look held by a live program.
    ExitCode(holder);
    // The lock of a program that is gone is taken over at once.
    IniFile(Path()).WriteString("S", "k", "3");
    IniFile::LockWaitMs = saved;
    EXPECT_EQ(IniFile(Path()).ReadString("S", "k", {}), "3");
}

TEST_F(IniFileTest, a_write_keeps_the_permissions_of_the_file)
{
    WriteLines({"[S]", "k=1"});
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(Path(), ownerOnly));
    IniFile(Path()).WriteString("S", "k", "2");
    // A write that replaces the file by a new one could bring back default permissions, letting
    // group or others read it.
    EXPECT_EQ(QFile::permissions(Path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(IniFile(Path()).ReadString("S", "k", {}), "2");
}

namespace {

// A file in one of the encodings users and programs write ini files in.
struct EncodingCase {
    // Used as the test's name suffix as well, so it may hold only letters, digits and underscores.
    const char* name;
    QByteArray prefix;
    // Turns one line of text into the bytes of the file's encoding; the prefix is added once, not
    // per line.
    QByteArray (*encode)(const QString&);
};

// The case as CTest lists it.
void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << CaseText(c.name);
}

// A plain function, because EncodingCase::encode can't point to a member function such as toUtf8.
QByteArray Utf8(const QString& text)
{
    return text.toUtf8();
}

class IniFileEncodingTest : public IniFileTest, public ::testing::WithParamInterface<EncodingCase> {
protected:
    // The whole file in the encoding under test, used both as input and as the expected result, so
    // a write that changed the encoding would differ in its Cyrillic bytes.
    QByteArray Encoded(const QStringList& lines) const
    {
        QByteArray bytes = GetParam().prefix;
        for (const QString& line : lines)
            bytes += GetParam().encode(line) + "\r\n";
        return bytes;
    }
};

} // namespace

TEST_P(IniFileEncodingTest, reads_cyrillic_names_and_writes_back_in_the_same_encoding)
{
    const QStringList lines{QStringLiteral("[Бухгалтерия]"), QStringLiteral("host=сервер"),
                            QStringLiteral("Пользователь=Иванов"), QStringLiteral("[Кадры]"),
                            QStringLiteral("dbname=кадры")};
    WriteBytes(Encoded(lines));
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Бухгалтерия"), QStringLiteral("Кадры")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("бухгалтерия"), QStringLiteral("пользователь"), {}),
              QStringLiteral("Иванов"));

    // Writing what is there changes nothing; a new value keeps the encoding
    // (and the byte-order mark) of the file.
    ini.WriteString(QStringLiteral("Кадры"), QStringLiteral("dbname"), QStringLiteral("кадры"));
    EXPECT_EQ(ReadBytes(), Encoded(lines));
    ini.WriteString(QStringLiteral("Кадры"), QStringLiteral("Примечание"), QStringLiteral("отдел №2"));
    // The appended line must be in the file's own encoding. In the case with a mark, a mark that
    // was lost or repeated would show up here too.
    EXPECT_EQ(ReadBytes(), Encoded(lines + QStringList{QStringLiteral("Примечание=отдел №2")}));
    EXPECT_EQ(IniFile(Path()).ReadString(QStringLiteral("Кадры"), QStringLiteral("Примечание"), {}),
              QStringLiteral("отдел №2"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniFileEncodingTest,
                         ::testing::Values(EncodingCase{"cp1251", QByteArray(), &ToCp1251},
                                           EncodingCase{"utf8", QByteArray(), &Utf8},
                                           EncodingCase{"utf8_with_bom", QByteArray("\xEF\xBB\xBF"), &Utf8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniFileTest, a_byte_order_mark_hides_no_section_and_a_write_keeps_the_other_keys)
{
    WriteBytes("\xEF\xBB\xBF[Payroll]\r\nhost=db\r\nport=5432\r\n[Other]\r\nx=1\r\n");
    IniFile ini(Path());
    // If the three bytes of the mark were taken as text, the first line would not begin with "["
    // and Payroll would be missing from the list.
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Payroll", "Other"}));
    ini.WriteString("Payroll", "host", "db2");
    EXPECT_EQ(ReadBytes(), QByteArray("\xEF\xBB\xBF[Payroll]\r\nhost=db2\r\nport=5432\r\n[Other]\r\nx=1\r\n"));
}

TEST_F(IniFileTest, a_file_with_cr_alone_as_line_end_has_its_sections)
{
    // Three kinds of line end in one file, and none after the last line. The CR of the CRLF after
    // "b=2" must not count as a break of its own kind that spoils what follows.
    WriteBytes("[A]\ra=1\r[B]\rb=2\r\n[C]\nc=3");
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(ini.ReadString("A", "a", {}), "1");
    EXPECT_EQ(ini.ReadString("B", "b", {}), "2");
    EXPECT_EQ(ini.ReadString("C", "c", {}), "3");
}

TEST_F(IniFileTest, a_new_file_with_cyrillic_text_is_written_in_code_page_1251)
{
    IniFile ini(Path());
    // The file starts as plain ASCII, which is the same in both encodings. The Cyrillic write that
    // follows has to settle on code page 1251, not UTF-8.
    ini.WriteString("S", "k", "v");
    ini.WriteString(QStringLiteral("Раздел"), QStringLiteral("Ключ"), QStringLiteral("ёлка"));
    EXPECT_EQ(ReadBytes(), Crlf({"[S]", "k=v", QStringLiteral("[Раздел]"), QStringLiteral("Ключ=ёлка")}));
}

TEST_F(IniFileTest, a_change_by_another_program_is_seen_by_the_next_read)
{
    WriteLines({"[S]", "k=1", "m=2"});
    IniFile ini(Path());
    // This first read gives the object the chance to keep the content, which the following reads
    // must not rely on once the file has changed.
    ASSERT_EQ(ini.ReadString("S", "k", {}), "1");
    // The same size, at once: only the file's identity or time tells.
    WriteLines({"[S]", "k=7", "m=2"});
    EXPECT_EQ(ini.ReadString("S", "k", {}), "7");
    IniFile other(Path());
    other.WriteString("S", "n", "3");
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"k", "m", "n"}));
    // Removal counts as a change as well: the old content must not be served, so the default is
    // returned.
    QFile::remove(Path());
    EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");
}

TEST_F(IniFileTest, many_values_go_in_one_write)
{
    WriteLines({"[A]", "a=1", "[B]", "x=1", "; note", "y=2", "z=3", "[C]", "c=1"});
    IniFile ini(Path());
    // The entries touch sections out of file order. "a" already has its value, D is created at the
    // end, and the later "d" has to find that new section within the same batch, so "e=5" joins it
    // instead of opening a second one.
    ini.WriteStrings({{"B", "y", "20"}, {"D", "d", "4"}, {"A", "a", "1"}, {"d", "e", "5"}});
    EXPECT_EQ(ReadBytes(),
              Crlf({"[A]", "a=1", "[B]", "x=1", "; note", "y=20", "z=3", "[C]", "c=1", "[D]", "d=4", "e=5"}));
}

TEST_F(IniFileTest, replacing_a_section_keeps_its_place_and_the_lines_after_its_keys)
{
    WriteLines({QStringLiteral("[Первая]"), QStringLiteral("a=1"), QStringLiteral("b=2"), QString(),
                QStringLiteral("[Вторая]"), QStringLiteral("c=3"), QStringLiteral("[первая]"), QStringLiteral("z=9")});
    IniFile ini(Path());
    // The keys of the first copy are replaced in place, and the blank line after them stays. The
    // second copy, with "z=9", is removed, or its keys would linger. An entry is split at its
    // first "=", so the value here is "значение=с равенством".
    ini.ReplaceSection(QStringLiteral("ПЕРВАЯ"), {QStringLiteral("x=значение=с равенством"), QStringLiteral("a=1")});
    EXPECT_EQ(ReadBytes(), Crlf({QStringLiteral("[Первая]"), QStringLiteral("x=значение=с равенством"),
                                 QStringLiteral("a=1"), QString(), QStringLiteral("[Вторая]"), QStringLiteral("c=3")}));
    const QByteArray before = ReadBytes();
    ini.ReplaceSection(QStringLiteral("Первая"), {QStringLiteral("x=значение=с равенством"), QStringLiteral("a=1")});
    EXPECT_EQ(ReadBytes(), before) << "the same keys change nothing";

    ini.ReplaceSection(QStringLiteral("Третья"), {QStringLiteral("k=v")});
    // An empty list removes the section with its header, while a name that is not there yet, as
    // one line above, is added at the end.
    ini.ReplaceSection(QStringLiteral("Первая"), {});
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("Вторая"), QStringLiteral("Третья")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Третья"), QStringLiteral("k"), QString()), QStringLiteral("v"));
}
