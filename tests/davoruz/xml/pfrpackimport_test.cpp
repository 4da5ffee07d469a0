/*
 * Exercises the import of pension-fund pack files against a real database. A typical test puts
 * records straight into the tables, exports them to a file, clears or changes the tables, imports
 * the file and compares rows, messages or bytes. Duplicate questions are answered from a prepared
 * list, so a test steers the import through skip, update and cancel. Further tests hold the year's
 * lock or change records through a second connection, make an insert fail in the database, and run
 * the same import through the dialogs.
 */
#include "davoruz/xml/pfrpackimport.h"
#include "platform/exception.h"
#include "platform/pg/pgconnection.h"
#include "tests/davoruz/xml/pfrpackfixture.h"

#include <gtest/gtest.h>

namespace {

// Packs written by the writer, then read back into the same tables.
class PfrPackImportTest : public PfrPackTest {
protected:
    // A pack of three quarterly records of the second quarter: two periods
    // (one of them maternity), one coded period alone, none.
    void QuarterlyPack()
    {
        // Record gives every row the same insurance number, first name and patronymic, so the
        // three persons of this pack differ by surname alone.
        const int two =
            Record(QStringLiteral("IncIndSved"), 7, 1, QStringLiteral("Петрова"), kPfrTestAddress, "NakSum", "0");
        Period(QStringLiteral("IncISStag"), two, QStringLiteral("2026-04-01"), QStringLiteral("2026-05-15"), QString());
        Period(QStringLiteral("IncISStag"), two, QStringLiteral("2026-05-16"), QStringLiteral("2026-06-30"),
               QStringLiteral("ДЕКРЕТ"));
        const int one =
            Record(QStringLiteral("IncIndSved"), 7, 2, QStringLiteral("Сидорова"), kPfrTestAddress, "NakSum", "12.5");
        // The period starts on 10 April while Record wrote 1 April into the record. The update
        // below moves the record's BegDate to match, since the import takes it from the period.
        Period(QStringLiteral("IncISStag"), one, QStringLiteral("2026-04-10"), QStringLiteral("2026-06-30"),
               QStringLiteral("ДЕТИ"));
        // NakSum is not given here, so the update below turns a possible NULL into 0. concat_ws
        // leaves a NULL out, and the rows compared before and after the import would then differ
        // in shape.
        Record(QStringLiteral("IncIndSved"), 7, 3, QStringLiteral("Орлов"), QStringLiteral(",101000,Москва г,,,,,,,"));
        // The file holds kopecks and the period's dates are the record's.
        Exec(QStringLiteral("UPDATE IncIndSved SET StrSum=1234.56, NakSum=COALESCE(NakSum,0),"
                            " BegDate=DATE '2026-04-10' WHERE iFamily IN ('Сидорова', 'Орлов')"));
        // Record stores 1234.567, which the file can hold only as 1234.57. A sum of whole kopecks
        // in all three records lets the values before and after the import be compared exactly.
        Exec(QStringLiteral("UPDATE IncIndSved SET StrSum=1234.56"));
    }
    // Writes the pack to the run's folder and returns the path. Without a name the file gets the
    // one made from year, fund number and pack, so a second export of the same pack overwrites the
    // first; read the bytes before exporting again.
    QString Export(TPfrPackForm form, int pack, const QString& name = QString())
    {
        TPfrPackJob job = Job(form, pack, 3);
        if (!name.isEmpty())
            job.FileName = name;
        QStringList protocol;
        QString path;
        EXPECT_FALSE(Build(job, protocol, &path).isEmpty()) << protocol.join(u'\n').toStdString();
        return path;
    }
    // The period and month tables are not cleared here. The tests count on those lines going with
    // their records: the later counts of IncISStag and the month lines read without a join hold
    // only then.
    void ClearRecords() { Exec(QStringLiteral("DELETE FROM IncIndSved; DELETE FROM IncIndSved4")); }
    // The file's text with a change, saved under its name (or another).
    QString Rewrite(const QString& path, const QString& from, const QString& to, const QString& name = QString())
    {
        QString text = FromCp1251(ReadFileBytes(path));
        // Without this check a fragment that is no longer in the file would leave it unchanged,
        // and the case would test nothing.
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        // Every occurrence is replaced. That is why some fragments carry the line break, the
        // indentation and the start of the next tag: they pin the change to one level of the tree.
        text.replace(from, to);
        const QString out = name.isEmpty() ? path : dir_.filePath(name);
        // The import refuses a file whose ИмяФайла differs from its real name, so a copy under
        // another name must have that element changed too. Without a new name the original file is
        // overwritten.
        if (!name.isEmpty())
            text.replace(QStringLiteral("<ИмяФайла>") + QFileInfo(path).fileName(),
                         QStringLiteral("<ИмяФайла>") + name);
        QFile file(out);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(ToCp1251(text));
        return out;
    }
    // Imports with prepared answers, given out in the order of the questions. Once they run out
    // the answer is Cancel, so a question a test did not expect stops the import and shows in its
    // result instead of passing unnoticed.
    TPfrImportResult Import(TPfrPackForm form, const QString& path, int pack = 7, QList<TDuplicateAnswer> answers = {})
    {
        // The lambda is mutable because it takes answers from its own copy of the list, while the
        // question texts go to the fixture's questions_.
        return ImportPfrPackFile(form, path, pack, [this, answers](const QString& text) mutable {
            questions_ << text;
            return answers.isEmpty() ? TDuplicateAnswer::Cancel : answers.takeFirst();
        });
    }
    QString Rows(const QString& sql) { return Scalar(sql); }

    // Grows over all imports of one test, so it has to be cleared before the questions of a later
    // import are counted.
    QStringList questions_;
};

TEST_F(PfrPackImportTest, a_pack_exported_and_imported_into_an_empty_database_gives_the_same_records_and_file)
{
    QuarterlyPack();
    // Surnames are compared in upper case because the file holds them so: "Петрова" comes back as
    // "ПЕТРОВА". CardCode is left out as it does not survive the trip; it is checked separately
    // below.
    const QString before =
        Rows(QStringLiteral("SELECT string_agg(concat_ws('|', iYear, Kvart, PackNum, Num, StNom, upper(iFamily),"
                            " StrSum, NakSum, BegDate, EndDate), '; ' ORDER BY Num) FROM IncIndSved"));
    // Periods are tied to their record by Num, not by ID, because imported records get new keys. A
    // period without a code simply ends after its dates, as concat_ws skips the NULL.
    const QString periodsBefore =
        Rows(QStringLiteral("SELECT string_agg(concat_ws('|', r.Num, s.BegDate, s.EndDate, s.CodUsl), '; ' ORDER BY"
                            " r.Num, s.BegDate) FROM IncISStag s JOIN IncIndSved r ON r.ID=s.HdrCode"));
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    const QByteArray first = ReadFileBytes(path);
    ClearRecords();

    const TPfrImportResult result = Import(TPfrPackForm::Quarterly, path);
    EXPECT_FALSE(result.Cancelled);
    EXPECT_EQ(result.Imported, 3);
    EXPECT_EQ(result.Errors, QStringList());
    // All three records carry one insurance number, first name and patronymic, yet no question is
    // asked: a different surname is enough to make a different person.
    EXPECT_EQ(questions_, QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(concat_ws('|', iYear, Kvart, PackNum, Num, StNom, upper(iFamily),"
                                  " StrSum, NakSum, BegDate, EndDate), '; ' ORDER BY Num) FROM IncIndSved")),
              before);
    // A single coded period keeps its code; a record without periods stays
    // without.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(concat_ws('|', r.Num, s.BegDate, s.EndDate, s.CodUsl), '; '"
                                  " ORDER BY r.Num, s.BegDate) FROM IncISStag s JOIN IncIndSved r ON r.ID=s.HdrCode")),
              periodsBefore);
    // The address comes back in the file's spelling, not the original one: "Д.5" becomes "ДОМ 5",
    // "КОРП.2" becomes "КОРП 2", and letters are upper case.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(Address, '; ' ORDER BY Num) FROM IncIndSved")),
              QStringLiteral(",123456,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,ДОМ 5,КОРП 2,КВ 15; ,123456,МОСКВА Г,,,,ТВЕРСКАЯ УЛ,ДОМ"
                             " 5,КОРП 2,КВ 15; ,101000,МОСКВА Г,,,,,,,"));
    // Record wrote CardCode 5, but an imported record is tied to no card and gets 0.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(DISTINCT concat_ws('|', CardCode, PackType, Reg), ';') FROM"
                                  " IncIndSved")),
              QStringLiteral("0|0|0"));

    // The records now hold upper-case names and respelled addresses, so equal bytes show that
    // exporting the imported form changes nothing further.
    const QString again = Export(TPfrPackForm::Quarterly, 7);
    EXPECT_EQ(ReadFileBytes(again), first) << FromCp1251(ReadFileBytes(again)).toStdString();
}

TEST_F(PfrPackImportTest, the_current_form_comes_back_with_its_months_periods_and_totals)
{
    // The totals must equal the sums of the month lines below, 3000 + 0 + 6000 = 9000 and 2800 + 0
    // + 5700 = 8500, or they would not come back as they were.
    const int rec = Record(QStringLiteral("IncIndSved4"), 4, 1, QStringLiteral("Помесячная"), QString(),
                           "AllSum, BaseSum, NakSum", "9000, 8500, 15");
    // May has zero sums on purpose: its line must come back as a line of zeros, not disappear.
    Exec(QStringLiteral("INSERT INTO IncIndSvedLst4 (HdrCode, iMonth, AllSum, BaseSum) VALUES (%1, 4, 3000, 2800),"
                        " (%1, 5, 0, 0), (%1, 6, 6000, 5700)")
             .arg(rec));
    Period(QStringLiteral("IncISStag4"), rec, QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30"), QString());
    Period(QStringLiteral("IncISStag4"), rec, QStringLiteral("2026-05-01"), QStringLiteral("2026-06-30"),
           QStringLiteral("ДЕТИ"));
    // Without month lines the file has no totals of payments to give back.
    Record(QStringLiteral("IncIndSved4"), 4, 2, QStringLiteral("Итоговая"), QString(), "AllSum, BaseSum, NakSum",
           "0, 0, 0");
    Exec(QStringLiteral("UPDATE IncIndSved4 SET StrSum=1234.57"));
    const QString path = Export(TPfrPackForm::Current, 4);
    const QByteArray first = ReadFileBytes(path);
    ClearRecords();
    // Pack 4 is passed instead of the default 7, so that the second export finds the records under
    // the same pack number and can match the first byte for byte.
    const TPfrImportResult result = Import(TPfrPackForm::Current, path, 4);
    EXPECT_EQ(result.Imported, 2);
    EXPECT_EQ(result.Errors, QStringList());
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(concat_ws('|', Num, AllSum, BaseSum, StrSum, NakSum), '; ' ORDER"
                                  " BY Num) FROM IncIndSved4")),
              QStringLiteral("1|9000.0000|8500.0000|1234.5700|15.0000; 2|0.0000|0.0000|1234.5700|0.0000"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(concat_ws('|', iMonth, AllSum, BaseSum), '; ' ORDER BY iMonth)"
                                  " FROM IncIndSvedLst4")),
              QStringLiteral("4|3000.0000|2800.0000; 5|0.0000|0.0000; 6|6000.0000|5700.0000"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncISStag4")), QStringLiteral("2"));
    EXPECT_EQ(ReadFileBytes(Export(TPfrPackForm::Current, 4)), first);
}

TEST_F(PfrPackImportTest, a_file_of_another_name_root_or_broken_is_refused_whole_with_the_reason)
{
    QuarterlyPack();
    const QString good = Export(TPfrPackForm::Quarterly, 7);
    const QByteArray bytes = ReadFileBytes(good);
    ClearRecords();
    // Saves the given bytes under a chosen name and returns the full path, so name and contents
    // can be made to disagree.
    const auto write = [this](const QString& name, const QByteArray& data) {
        QFile file(dir_.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(data);
        return file.fileName();
    };
    // Each file fails for a different reason: no "PFR" in the name, a foreign root under a good
    // name, good contents under a name other than ИмяФайла, a file cut in half, and UTF-8 bytes
    // under a declaration that still says windows-1251.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {write(QStringLiteral("ABC.xml"), bytes), "В названии файла отсутствует обязательная часть \"PFR\""},
        {write(QStringLiteral("pfr-700-y-2010.xml"),
               ToCp1251(QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Другой/>\r\n"))),
         "Данный файл не является файлом для пенсионного фонда"},
        {write(QStringLiteral("pfr-copy.xml"), bytes), "Имя файла не совпадает с заданным в разделе ИмяФайла"},
        {write(QStringLiteral("PFR-cut.xml"), bytes.left(bytes.size() / 2)), "Файл \"PFR-cut.xml\" не прочитан"},
        {write(QStringLiteral("PFR-utf.xml"), FromCp1251(bytes).toUtf8()), "Файл \"PFR-utf.xml\" не прочитан"},
    };
    for (const auto& c : cases) {
        try {
            Import(TPfrPackForm::Quarterly, c.path);
            ADD_FAILURE() << c.reason;
        } catch (const Exception& e) {
            // Only the start of the message is compared, so further details after the reason do
            // not matter here.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.reason)))
                << e.Message().toStdString() << " / " << c.reason;
        }
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("0"));
    // The name is compared without regard to letter case.
    EXPECT_EQ(CheckPfrImportName(QStringLiteral("pfr-700-y-2010.xml")), QString());
}

TEST_F(PfrPackImportTest, each_record_is_checked_and_one_that_fails_is_named_and_not_stored)
{
    // The sum is left at 1234.567, which the file shows as 1234.57; the case that spoils Начислено
    // looks for exactly that text.
    Record(QStringLiteral("IncIndSved"), 7, 1, QStringLiteral("Петрова"), kPfrTestAddress);
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    ClearRecords();
    const QString header = QStringLiteral("Раздел \"СВЕДЕНИЯ_О_СТРАХОВЫХ_ВЗНОСАХ_И_СТРАХОВОМ_СТАЖЕ_ЗЛ\" №1");
    // What is stored is one less than what the file says: quarter 3 in the file gives Kvart 2, and
    // НомерВпачке 3 gives Num 2. The expected text is Kvart and Num joined by "|", empty when the
    // record was refused.
    const struct {
        const char* from;
        const char* to;
        const char* error; // empty: stored
        const char* stored;
    } cases[] = {
        {"<Квартал>2</Квартал>\r\n        <Год>", "<Квартал>3</Квартал>\r\n        <Год>", "", "2|1"},
        {"<Квартал>2</Квартал>\r\n        <Год>", "<Квартал>0</Квартал>\r\n        <Год>", "Не задан \"Квартал\"", ""},
        {"<НомерВпачке>2</НомерВпачке>", "<НомерВпачке>3</НомерВпачке>", "", "1|2"},
        {"<НомерВпачке>2</НомерВпачке>", "<НомерВпачке>два</НомерВпачке>",
         "Неверное целое число \"НомерВпачке\": \"два\"", ""},
        {"<НомерСтроки>1</НомерСтроки>", "<НомерСтроки>1.5</НомерСтроки>",
         "Неверное целое число \"НомерСтроки\": \"1.5\"", ""},
        {"<ДатаНачалаПериода>01.04.2026", "<ДатаНачалаПериода>31.02.2026",
         "Неверная дата \"ДатаНачалаПериода\": \"31.02.2026\"", ""},
        {"<Начислено>1234.57</Начислено>", "<Начислено>12,34</Начислено>", "Неверное число \"Начислено\": \"12,34\"",
         ""},
        {"<Фамилия>ПЕТРОВА</Фамилия>",
         "<Фамилия>ПЕТРОВА-ВОДКИНА-ОЧЕНЬ-ДЛИННАЯ-ФАМИЛИЯ-КОТОРАЯ-НЕ-ВЛЕЗАЕТ-В-ПОЛЕ</Фамилия>",
         "Значение \"Фамилия\" длиннее 60 знаков", ""},
        {"<Фамилия>ПЕТРОВА</Фамилия>\r\n        <Имя>ИВАН</Имя>", "<Фамилия/>\r\n        <Имя/>",
         "Не заданы \"Имя\", \"Фамилия\"", ""},
        {"<ДатаЗаполнения>10.07.2026</ДатаЗаполнения>\r\n      <Стаж", "<ДатаЗаполнения/>\r\n      <Стаж",
         "Не задан \"ДатаЗаполнения\"", ""},
        // The text a file gives goes to the server as a literal.
        {"<СтраховойНомер>112-233-445 95</СтраховойНомер>", "<СтраховойНомер>'\\;--Ё</СтраховойНомер>", "", "1|1"},
    };
    for (const auto& c : cases) {
        // The record of the case before would otherwise be found as a duplicate, and with no
        // answers prepared the import would be cancelled.
        ClearRecords();
        // The changed copy gets its own name, so the exported file stays as it was and each case
        // changes one thing only.
        const QString file =
            Rewrite(path, QString::fromUtf8(c.from), QString::fromUtf8(c.to), QStringLiteral("PFR-case.XML"));
        const TPfrImportResult result = Import(TPfrPackForm::Quarterly, file);
        if (*c.error) {
            // The section's heading is expected at index 1 and the reason at index 2, so fewer
            // than three lines must stop the test before they are read.
            ASSERT_GE(result.Errors.size(), 3) << c.to;
            EXPECT_EQ(result.Errors.at(1), header);
            EXPECT_TRUE(result.Errors.at(2).startsWith(QString::fromUtf8(c.error)))
                << result.Errors.at(2).toStdString();
            EXPECT_EQ(result.Failed, 1);
        } else {
            EXPECT_EQ(result.Errors, QStringList()) << c.to;
        }
        // string_agg over no rows gives NULL, which is expected here as the empty text of the
        // refused cases.
        EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(Kvart || '|' || Num, ';') FROM IncIndSved")),
                  QString::fromUtf8(c.stored))
            << c.to;
    }
    // Reads the record left by the last case, whose number holds a quote, a backslash and a
    // comment sign. A case added after that one would break this check.
    EXPECT_EQ(Rows(QStringLiteral("SELECT StNom FROM IncIndSved")), QStringLiteral("'\\;--Ё"));
}

TEST_F(PfrPackImportTest, a_person_already_there_is_asked_about_no_adds_yes_replaces_and_cancel_leaves_all_as_it_was)
{
    QuarterlyPack();
    const QString path = Export(TPfrPackForm::Quarterly, 7);

    // No: a second record of each person.
    TPfrImportResult result = Import(TPfrPackForm::Quarterly, path, 8,
                                     {TDuplicateAnswer::Skip, TDuplicateAnswer::Skip, TDuplicateAnswer::Skip});
    // The records are in pack 7 and the import goes to pack 8, yet each is asked about: a
    // duplicate is looked for among the year's packs, not just in the target one.
    ASSERT_EQ(questions_.size(), 3);
    EXPECT_EQ(questions_.first(), QStringLiteral("112-233-445 95 ПЕТРОВА ИВАН ПЕТРОВИЧ\r\nЗапись в пачке за 2026 год"
                                                 " уже есть\r\nОбновить запись?"));
    EXPECT_EQ(result.Info.value(1), QStringLiteral("Добавили 112-233-445 95 ПЕТРОВА ИВАН ПЕТРОВИЧ"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("6"));
    Exec(QStringLiteral("DELETE FROM IncIndSved WHERE PackNum=8"));

    // Yes: the record takes the file's values and its periods are replaced,
    // never added to.
    Exec(QStringLiteral("UPDATE IncIndSved SET CardCode=5, StrSum=1, Reg=20 WHERE iFamily='Петрова'"));
    questions_.clear();
    result = Import(TPfrPackForm::Quarterly, path, 9,
                    {TDuplicateAnswer::Update, TDuplicateAnswer::Update, TDuplicateAnswer::Update});
    EXPECT_EQ(result.Info.value(1), QStringLiteral("Заменили 112-233-445 95 ПЕТРОВА ИВАН ПЕТРОВИЧ"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("3"));
    // Pack, card and sum are taken from the import, so CardCode 5 becomes 0 and StrSum 1 becomes
    // 1234.56, while Reg keeps its 20: an update leaves that column alone.
    EXPECT_EQ(Rows(QStringLiteral("SELECT concat_ws('|', PackNum, CardCode, StrSum, Reg) FROM IncIndSved WHERE"
                                  " iFamily='Петрова'")),
              QStringLiteral("9|0|1234.5600|20"));
    // Two periods of the first record and one of the second. Adding instead of replacing would
    // give six.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncISStag")), QStringLiteral("3"));

    // Cancel at the second person: the first one's new record goes too.
    Exec(QStringLiteral("DELETE FROM IncIndSved WHERE iFamily='Петрова'"));
    questions_.clear();
    // The first person was just deleted and raises no question, so this single Cancel answers the
    // question about the second, after a new record has already been accepted.
    result = Import(TPfrPackForm::Quarterly, path, 10, {TDuplicateAnswer::Cancel});
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(questions_.size(), 1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved WHERE PackNum=10")), QStringLiteral("0"));
    // The one period left is that of the second person in pack 9; the first person's two went with
    // the deleted record.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncISStag")), QStringLiteral("1"));
}

TEST_F(PfrPackImportTest, a_failing_last_statement_leaves_nothing_of_the_file)
{
    QuarterlyPack();
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    ClearRecords();
    // The trigger fails only on the code ДЕТИ, which one period of the pack has. A period without
    // a code passes, since comparing NULL gives NULL and IF takes that as false.
    Exec(QStringLiteral("CREATE FUNCTION public.test_fail_stag() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF"
                        " NEW.CodUsl = 'ДЕТИ' THEN RAISE EXCEPTION 'сбой записи'; END IF; RETURN NEW; END $$;"
                        " CREATE TRIGGER test_fail_stag BEFORE INSERT ON IncISStag FOR EACH ROW EXECUTE FUNCTION"
                        " public.test_fail_stag()"));
    EXPECT_ANY_THROW(Import(TPfrPackForm::Quarterly, path));
    // The trigger goes first, because PostgreSQL does not drop a function that a trigger still
    // uses.
    Exec(QStringLiteral("DROP TRIGGER test_fail_stag ON IncISStag; DROP FUNCTION public.test_fail_stag()"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("0"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncISStag")), QStringLiteral("0"));
}

TEST_F(PfrPackImportTest, a_second_clerk_is_refused_with_the_holders_name_while_the_years_packs_are_being_changed)
{
    QuarterlyPack();
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    ClearRecords();
    // A connection of its own plays the other clerk, with its own session and transaction beside
    // the one the import uses.
    PgConnection other;
    other.Open(db_.Params());
    // The lock is taken inside an open transaction and stays held until the COMMIT below, so the
    // import runs into it.
    other.Exec(QStringLiteral("BEGIN"));
    other.Exec(QStringLiteral("SELECT LwWorkLock('IncIndSvedPacks', 2026)"));
    const QString holder = other.Exec(QStringLiteral("SELECT session_user")).TextAt(0, 0);
    try {
        Import(TPfrPackForm::Quarterly, path);
        ADD_FAILURE() << "imported under another clerk's lock";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), PfrPacksBusy(2026, holder));
    }
    other.Exec(QStringLiteral("COMMIT"));
    other.Close();
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("0"));
    // Once the other is done, the import goes through.
    EXPECT_EQ(Import(TPfrPackForm::Quarterly, path).Imported, 3);
}

// A clerk who leaves a duplicate question open keeps nobody from the year's
// packs: every question comes before the lock. What another clerk changed
// meanwhile in the records asked about refuses the import whole.
TEST_F(PfrPackImportTest, the_duplicate_questions_come_before_the_years_packs_are_locked)
{
    QuarterlyPack();
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    PgConnection other;
    other.Open(db_.Params());
    QStringList lockFree;
    TPfrImportResult result = ImportPfrPackFile(TPfrPackForm::Quarterly, path, 8, [&](const QString&) {
        other.Exec(QStringLiteral("BEGIN"));
        // Tries the year's lock from the other session while the question is open; NULL means it
        // was free. The ROLLBACK that follows gives it up again, or the import itself would then
        // find the year busy.
        lockFree << other.Exec(QStringLiteral("SELECT LwWorkLock('IncIndSvedPacks', 2026, true) IS NULL")).TextAt(0, 0);
        other.Exec(QStringLiteral("ROLLBACK"));
        return TDuplicateAnswer::Skip;
    });
    // PostgreSQL writes a true boolean as "t". An "f" would mean that the import already held the
    // lock while waiting for the clerk.
    EXPECT_EQ(lockFree, (QStringList{"t", "t", "t"}));
    EXPECT_EQ(result.Imported, 3);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("6"));

    // While the last question is open the other clerk removes a record asked
    // about before: the answer no longer fits, and nothing of the file is
    // written.
    Exec(QStringLiteral("DELETE FROM IncIndSved WHERE PackNum=8"));
    int asked = 0;
    try {
        ImportPfrPackFile(TPfrPackForm::Quarterly, path, 9, [&](const QString&) {
            // At the third question the first person has already been answered with Update, and
            // now the record to be updated disappears.
            if (++asked == 3)
                other.Exec(QStringLiteral("DELETE FROM IncIndSved WHERE iFamily='Петрова'"));
            return TDuplicateAnswer::Update;
        });
        ADD_FAILURE() << "imported over a change it did not ask about";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Пачки за 2026 год изменились, пока шел импорт. Повторите импорт."));
    }
    // All three questions were asked before the refusal, so the change is noticed after the last
    // answer and not between questions.
    EXPECT_EQ(asked, 3);
    // The two remaining records are still in pack 7; an update that got through would have moved
    // them to pack 9.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(PackNum || ' ' || iFamily, ', ' ORDER BY iFamily) FROM"
                                  " IncIndSved")),
              QStringLiteral("7 Орлов, 7 Сидорова"));
    other.Close();
}

// Two records of one person in one file: the second is asked about, as the
// first is in the packs by the time it is written.
TEST_F(PfrPackImportTest, a_person_twice_in_one_file_is_asked_about_once)
{
    QuarterlyPack();
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    // The names differ by surname only, so this change makes the second record the same person as
    // the first. No new name is given, so the exported file itself is overwritten.
    const QString twice = Rewrite(path, QStringLiteral("СИДОРОВА"), QStringLiteral("ПЕТРОВА"));
    ClearRecords();
    // The tables are empty, so a question can come only from the file's own repetition. The second
    // answer is a spare: a surplus question would show in the count instead of cancelling the
    // import.
    const TPfrImportResult result =
        Import(TPfrPackForm::Quarterly, twice, 8, {TDuplicateAnswer::Update, TDuplicateAnswer::Update});
    ASSERT_EQ(questions_.size(), 1) << questions_.join(u'|').toStdString();
    EXPECT_TRUE(questions_.first().contains(QStringLiteral("ПЕТРОВА"))) << questions_.first().toStdString();
    // An updated record counts as imported too: three are read from the file, but the repeated
    // person leaves two rows.
    EXPECT_EQ(result.Imported, 3);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("2"));
}

TEST_F(PfrPackImportTest, the_clerks_road_asks_the_file_and_the_question_through_the_dialogs)
{
    QuarterlyPack();
    const QString path = Export(TPfrPackForm::Quarterly, 7);
    // Answers are queued before the call, as the dialogs ask for them while the import runs: first
    // the file, then the reply to the duplicate question.
    dialogs_.AnswerFile(path);
    dialogs_.AnswerMessage(mrCancel);
    EXPECT_FALSE(ImportPackXml(7));
    ASSERT_GE(dialogs_.Calls().size(), 3);
    EXPECT_EQ(dialogs_.Calls().at(0).kind, DialogCall::Kind::OpenFile);
    EXPECT_EQ(dialogs_.Calls().at(1).caption, QStringLiteral("Дублирование записей"));
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Завершение импорта"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM IncIndSved")), QStringLiteral("3"));

    dialogs_.Clear();
    ClearRecords();
    dialogs_.AnswerFile(path);
    // No reply to a duplicate question is queued this time, because the cleared tables give no
    // cause for one. The records must land in pack 12, the argument, although the file was
    // exported from pack 7.
    EXPECT_TRUE(ImportPackXml(12));
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(DISTINCT PackNum::text, ',') FROM IncIndSved")),
              QStringLiteral("12"));
}

} // namespace
