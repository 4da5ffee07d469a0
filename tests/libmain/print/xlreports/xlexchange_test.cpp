/*
 * Checks how a right becomes a set of list operations, how a report name becomes a folder name,
 * and how a report travels through a folder of XML files. The exchange tests export the fixture's
 * report with one TXLObject, change or clear the tables through the admin connection, and import
 * with another object or connection. Definition() turns a stored report into comparable text, so a
 * round trip is judged by comparing two strings. Answers to questions are queued in dialogs before
 * the call that asks them, and what the user was told is read back from dialogs and errorWindow.
 * An import that is cancelled or refused returns 0 instead of a report ID.
 */
#include "libmain/print/xlreports/xlexchange.h"

#include "libmain/arm/customarm.h"
#include "libmain/arm/virtualarm.h"
#include "libmain/print/xlreportpoints.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "tests/libmain/print/xlreports/xlfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

namespace {

using xltest::kNasty;

// Each case builds one group of rights and compares the complete set of operations, so an
// operation too many fails as surely as a missing one.
TEST(XLRights, levels_actions_and_defaults_give_the_list_operations)
{
    struct Case {
        int kind; // 2 a level, 3 a set of actions, -1 no right
        const char* list;
        const char* value;
        // This right is consulted here in cases without "Excel отчеты": absent or "Да" gives all
        // seven operations, "Нет" gives none.
        const char* editing; // "Редакция шаблонов отчетов", nullptr: absent
        std::vector<int> codes;
    };
    const char* levels = "Нет;Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт";
    // A level brings everything the levels before it bring: "Изменение" keeps 4, 1 and 8 from the
    // two levels below and adds 2. A set of actions brings just what it names, so
    // "Просмотр;Экспорт" gives 4 and 14 with nothing in between. Adding brings 1 and 8 together in
    // both kinds.
    const std::vector<Case> cases{
        {2, levels, "Нет", nullptr, {}},
        {2, levels, "Просмотр", nullptr, {4}},
        {2, levels, "Добавление", nullptr, {4, 1, 8}},
        {2, levels, "Изменение", nullptr, {4, 1, 8, 2}},
        {2, levels, "Удаление", nullptr, {4, 1, 8, 2, 3}},
        {2, levels, "Импорт", nullptr, {4, 1, 8, 2, 3, 15}},
        {2, levels, "Экспорт", nullptr, {4, 1, 8, 2, 3, 15, 14}},
        {3, "Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт", "Просмотр;Экспорт", nullptr, {4, 14}},
        {3, "Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт", "Просмотр;Добавление", nullptr, {4, 1, 8}},
        // An old right without import and export: adding brings both.
        {3, "Просмотр;Добавление;Изменение;Удаление", "Просмотр;Добавление", nullptr, {4, 1, 8, 14, 15}},
        {3, "Просмотр;Добавление;Изменение;Удаление", "Просмотр", nullptr, {4}},
        {-1, "", "", nullptr, {1, 2, 3, 4, 8, 14, 15}},
        {-1, "", "", "Да", {1, 2, 3, 4, 8, 14, 15}},
        {-1, "", "", "Нет", {}},
    };
    for (const Case& c : cases) {
        TUsrRights rights;
        // The rights hang under a named group, and GetXLRights is given that name below.
        TUsrRight* group = rights.AddRight<TUsrRight>();
        group->IsGrp = true;
        group->Name = QStringLiteral("Справочники");
        if (c.kind >= 0) {
            TUsrRight* r = AddRightOfKind(group->Rights(), c.kind);
            r->Name = QStringLiteral("Excel отчеты");
            // The value is text out of this list, so the list goes in first.
            r->SetVarLstText(QString::fromUtf8(c.list));
            r->SetAsString(QString::fromUtf8(c.value));
        }
        if (c.editing) {
            TUsrRight* r = AddRightOfKind(group->Rights(), 2);
            r->Name = QStringLiteral("Редакция шаблонов отчетов");
            r->SetVarLstText(QStringLiteral("Нет;Да"));
            r->SetAsString(QString::fromUtf8(c.editing));
        }
        // The codes are bit positions, so their order in the table does not matter: {4, 1, 8} sets
        // bits 1, 4 and 8.
        TActionSet expected;
        for (int code : c.codes)
            expected.set(size_t(code));
        EXPECT_EQ(GetXLRights(&rights, QStringLiteral("Справочники")), expected) << c.kind << " " << c.value;
    }
}

TEST(XLExportFolder, characters_a_folder_cannot_hold_become_underscores)
{
    // The slash and the colon are replaced one for one, while blanks and the hyphen stay.
    EXPECT_EQ(XLExportFolderName(QStringLiteral("Справка 2-НДФЛ/год:итог")), QStringLiteral("Справка 2-НДФЛ_год_итог"));
    EXPECT_EQ(XLExportFolderName(QStringLiteral(" Ёлка@{a|b}=(1+2)*3,!#$%&<>?[]. ")),
              QStringLiteral(" Ёлка@{a|b}=(1+2)*3,!#$%&<>?[]. "));
    // The backslash, both kinds of quotes and the semicolon each turn into one underscore.
    EXPECT_EQ(XLExportFolderName(QStringLiteral("a\\b\"c'd;e")), QStringLiteral("a_b_c_d_e"));
    // A name of nothing but blanks gives an empty folder name, although a leading blank before
    // other text is kept, as the case with "Ёлка" shows.
    EXPECT_EQ(XLExportFolderName(QStringLiteral("   ")), QString());
    EXPECT_EQ(XLExportFolderName(QString()), QString());
}

// The fixture's report "Мой отчет" (two data sources, a parameter) travels
// through folders of files; the workstation is "ZP".
class XLExchange : public xltest::XLReportDb {
protected:
    // The base class goes first because it creates the report whose ID, hdr, the statements below
    // use.
    void SetUp() override
    {
        XLReportDb::SetUp();
        // The label is shared by the whole program, so the old one is kept here for TearDown to
        // put back; otherwise later tests would run as workstation "ZP".
        previousArm = CurArmLabel();
        CurArmLabel() = QStringLiteral("ZP");
        // "Чужая_Точка" below is deliberately not registered: an import must drop bindings to
        // points this program does not know.
        GetXLReportPoints().RegisterPoint(QStringLiteral("Тест_Картотека"), QStringLiteral("Картотека"), 0, {}, {});
        // Quotes, a backslash and a double dash in the title and the comment have to survive both
        // the XML files and the SQL of the import.
        admin.ExecParams(QStringLiteral("UPDATE XLReportHdr SET Comm=$1, Title=$1 WHERE ID=$2"), {kNasty, hdr});
        // Three bindings for three outcomes: a known point of this workstation, the same point of
        // another workstation, and an unknown point of this one. An import into cleared tables
        // keeps just the first.
        admin.ExecParams(QStringLiteral("INSERT INTO XLReportPoint VALUES ('ZP', $1, 'Тест_Картотека', 'Copies=2'), "
                                        "('BUH', $1, 'Тест_Картотека', 'Copies=3'), ('ZP', $1, 'Чужая_Точка', '')"),
                         {hdr});
        ASSERT_TRUE(exchange.isValid());
    }
    void TearDown() override
    {
        CurArmLabel() = previousArm;
        XLReportDb::TearDown();
    }
    // Calling it again with the same name gives the same folder with its files still in it. The
    // folders disappear with the temporary directory.
    QString Folder(const QString& name)
    {
        QDir(exchange.path()).mkpath(name);
        return QDir(exchange.path()).filePath(name);
    }
    // The report's definition as text, whatever its IDs.
    QString Definition(int id)
    {
        // The parent of a query is written by its alias and the lists are sorted, so two copies of
        // a report with different IDs give equal text. The template enters as its md5. concat_ws
        // skips NULL but keeps an empty string, which is why a binding with empty options ends in
        // a comma: "ZP,Чужая_Точка,".
        return admin
            .ExecParams(
                QStringLiteral(
                    "SELECT concat_ws('|', h.Name, h.Arm, h.Title, h.Comm, md5(h.Template), h.QueryBefore, "
                    "h.QueryAfter, "
                    "(SELECT string_agg(concat_ws(',', q.Ord, q.AliasName, q.RangeName, q.MasterAlias, q.Body, "
                    "  (SELECT m.AliasName FROM XLReportQry m WHERE m.ID = q.ParentID)), ';' ORDER BY q.Ord) "
                    "   FROM XLReportQry q WHERE q.HdrCode = h.ID), "
                    "(SELECT string_agg(concat_ws(',', p.Ord, p.Name, p.ParType, p.DefValue, p.Required), ';' "
                    "   ORDER BY p.Ord) FROM XLReportPar p WHERE p.HdrCode = h.ID), "
                    "(SELECT string_agg(concat_ws(',', t.Arm, t.PointID, t.Options), ';' ORDER BY t.PointID, t.Arm) "
                    "   FROM XLReportPoint t WHERE t.RepCode = h.ID)) FROM XLReportHdr h WHERE h.ID = $1"),
                {id})
            .TextAt(0, 0);
    }
    int Count(const char* sql) { return admin.Exec(QString::fromUtf8(sql)).ValueAt(0, 0).toInt(); }
    // Sorted by name, so the result can be compared with a fixed list.
    QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

    QString previousArm;
    QTemporaryDir exchange;
};

TEST_F(XLExchange, a_report_goes_to_files_and_comes_back_whole_with_its_points_once)
{
    // Taken before the export, since the tables are cleared later and there would be nothing left
    // to compare with.
    const QString before = Definition(hdr);
    const QString folder = Folder(QStringLiteral("out"));
    ASSERT_TRUE(object->ExportReport(hdr, folder)) << dialogs.MessageTexts().join(u'|').toStdString();
    // No filter fields: no file for them.
    EXPECT_EQ(Files(folder), (QStringList{QStringLiteral("XLReportHdr.xml"), QStringLiteral("XLReportPar.xml"),
                                          QStringLiteral("XLReportPoint.xml"), QStringLiteral("XLReportQry.xml")}));
    // The files are well-formed XML for any reader.
    for (const QString& f : Files(folder)) {
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QDir(folder).filePath(f)});
        // The wait also fails when xmllint cannot be started, so a machine without it fails the
        // test instead of skipping the check.
        ASSERT_TRUE(lint.waitForFinished(30000));
        EXPECT_EQ(lint.exitCode(), 0) << f.toStdString() << lint.readAllStandardError().toStdString();
    }

    // Into cleared tables: the same definition, the bindings of this
    // workstation's points, one per point.
    admin.Exec(QStringLiteral("DELETE FROM XLReportHdr"));
    // A fresh object, so nothing of the report can be carried over in memory from the exporting
    // one.
    TXLObject into;
    // Receives the ID the report had when it was exported, while the return value is the ID it has
    // now.
    int exported = 0;
    const int id = into.ImportReport(0, folder, &exported);
    ASSERT_NE(id, 0) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(exported, hdr);
    QString expected = before;
    // Bindings are sorted by point and then by workstation, so the BUH one stands first and is cut
    // with the semicolon after it, and the unknown point stands last and is cut with the semicolon
    // before it.
    expected.replace(QStringLiteral("BUH,Тест_Картотека,Copies=3;"), QString());
    expected.replace(QStringLiteral(";ZP,Чужая_Точка,"), QString());
    EXPECT_EQ(Definition(id), expected);
    EXPECT_TRUE(Definition(id).contains(kNasty));
    // Counted over the whole table: the three old bindings went with the deleted header, and the
    // import wrote a single new one.
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportPoint"), 1);
    // Definition() leaves these two columns out, so they are checked separately.
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr WHERE UserName IS NOT NULL AND ChgDate IS NOT NULL"), 1);
}

TEST_F(XLExchange, a_second_import_asks_and_replaces_adds_or_stops)
{
    const QString folder = Folder(QStringLiteral("out"));
    ASSERT_TRUE(object->ExportReport(hdr, folder));
    const QString before = Definition(hdr);
    TXLObject into;
    // "Отказ": nothing.
    dialogs.AnswerMessage(mrCancel);
    // Cancelling gives the same 0 as a failed import; the recorded question tells the two apart.
    EXPECT_EQ(into.ImportReport(0, folder), 0);
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Дублирование отчетов"));
    EXPECT_EQ(dialogs.Calls()[0].text, QStringLiteral("Отчет с именем \"Мой отчет\" уже есть.\n"
                                                      "Чтобы заменить отчет нажмите \"Да\", \n"
                                                      "Добавить новый нажмите \"Нет\", \n"
                                                      "Отменить импорт нажмите \"Отказ\""));
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 1);
    // "Да": the same report, replaced.
    admin.Exec(QStringLiteral("UPDATE XLReportQry SET Body = 'испорчено'"));
    // The query bodies were spoilt just above, so an equal definition afterwards proves that they
    // were written anew and not simply left alone.
    dialogs.AnswerMessage(mrYes);
    // Replacing keeps the report's ID, so whatever refers to it stays valid.
    EXPECT_EQ(into.ImportReport(0, folder), hdr);
    // Other workstations' bindings stay; this one's are those of the file
    // that this program registers.
    QString replaced = before;
    // The BUH binding is not cut here as it was for the cleared tables, because it was never
    // deleted. The binding to the unknown point was in the table before and is gone after the
    // replacement.
    replaced.replace(QStringLiteral(";ZP,Чужая_Точка,"), QString());
    EXPECT_EQ(Definition(hdr), replaced);
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 1);
    // "Нет": a second, newer report of the name.
    dialogs.AnswerMessage(mrNo);
    const int second = into.ImportReport(0, folder);
    EXPECT_GT(second, hdr);
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 2);
    int newest = 0;
    QString user;
    // With two reports of one name, the lookup by name must give the later one.
    ASSERT_TRUE(NewestXLReport(QStringLiteral("A"), QStringLiteral("ZP"), QStringLiteral("Мой отчет"), newest, user));
    EXPECT_EQ(newest, second);
}

TEST_F(XLExchange, a_reused_folder_holds_only_the_last_report_and_missing_files_are_named)
{
    const QString folder = Folder(QStringLiteral("out"));
    ASSERT_TRUE(object->ExportReport(hdr, folder));
    // Another report without parameters into the same folder: the first's
    // parameter file is gone, so the import does not mix them.
    const int other =
        admin.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Другой', 'ZP') RETURNING ID"))
            .ValueAt(0, 0)
            .toInt();
    // An empty file under the name of a table for which this report has no rows, with the other
    // extension. The export has to clear it away as well.
    QFile stale(QDir(folder).filePath(QStringLiteral("XLReportFlt.adtg")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    TXLObject second;
    ASSERT_TRUE(second.ExportReport(other, folder));
    // The header is the one table with a row for this report. The query, parameter and point files
    // of the first export are gone, and so is the .adtg file made by hand.
    EXPECT_EQ(Files(folder), QStringList{QStringLiteral("XLReportHdr.xml")});
    // The report is still in the table, so its import asks about the duplicate and needs an
    // answer.
    dialogs.AnswerMessage(mrYes);
    EXPECT_EQ(second.ImportReport(0, folder), other);
    EXPECT_EQ(
        Count("SELECT count(*) FROM XLReportPar p JOIN XLReportHdr h ON h.ID = p.HdrCode WHERE h.Name = 'Другой'"), 0);

    dialogs.Clear();
    const QString empty = Folder(QStringLiteral("empty"));
    EXPECT_EQ(second.ImportReport(0, empty), 0);
    // The whole list is compared, so a second message about the other files would fail the test.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Отсутствуют файлы XLReportHdr.*")});

    // A binary recordset file of other programs is refused by name.
    dialogs.Clear();
    QFile old(QDir(empty).filePath(QStringLiteral("XLReportHdr.adtg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The length is given because the first byte is zero: taken as a C string, the data would be
    // empty.
    old.write("\x00\x01\x02", 3);
    old.close();
    EXPECT_EQ(second.ImportReport(0, empty), 0);
    // The refusal may reach the user as a message or through the error window, so both are
    // searched together.
    EXPECT_TRUE((dialogs.MessageTexts() + errorWindow).join(u'|').contains(QStringLiteral("XLReportHdr.adtg")));
}

// Replaces the value of field in the first row of a rowset file by what
// the function makes of it.
void DamageFirstRow(const QString& path, const QString& field, const std::function<QString(const QString&)>& damage)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    // The server gives the column names in lower case.
    const qsizetype at = text.indexOf(QStringLiteral("<field name=\"") + field + u'"', 0, Qt::CaseInsensitive);
    ASSERT_GE(at, 0);
    // The count of field declarations before this one is the column's index. For the second column
    // it is 1, and the loop below passes over one value.
    const qsizetype k = text.left(at).count(QStringLiteral("<field "));
    // A null is written as <n/> and must match too, or the values after it would be counted one
    // column off. Its captured text is empty.
    static const QRegularExpression value(QStringLiteral("<v>([^<]*)</v>|<n/>"));
    // The search starts at the first row, past the declarations.
    auto it = value.globalMatch(text, text.indexOf(QStringLiteral("<r>")));
    for (qsizetype i = 0; i < k; ++i)
        it.next();
    const QRegularExpressionMatch m = it.next();
    ASSERT_TRUE(m.hasMatch());
    text.replace(m.capturedStart(), m.capturedLength(),
                 QStringLiteral("<v>") + damage(m.captured(1)) + QStringLiteral("</v>"));
    // Truncation matters when the new text is shorter than the old, as the tail of the old file
    // would otherwise remain.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A damaged value of the parameters' file was once imported as another
// value (a kind of 0, a name cut short) without a word.
TEST_F(XLExchange, a_damaged_value_refuses_the_import_naming_the_file_the_row_and_the_field)
{
    // The last member is the part of the message that gives the reason.
    struct Case {
        QString field;
        std::function<QString(const QString&)> damage;
        QString why;
    };
    // Digits followed by letters must be refused as a whole, not read up to the first letter, and
    // 200 letters must be refused, not cut to fit. The second fragment stops before the field's
    // length, so the test does not depend on that number.
    const Case cases[] = {
        {QStringLiteral("ParType"), [](const QString& v) { return v + QStringLiteral("abc"); },
         QStringLiteral("abc\" не является целым числом")},
        {QStringLiteral("Name"), [](const QString&) { return QString(200, u'Г'); },
         QStringLiteral("текст длиной 200 знаков не умещается в поле длиной")},
    };
    const QString before = Definition(hdr);
    for (const Case& c : cases) {
        const QString folder = Folder(c.field);
        ASSERT_TRUE(object->ExportReport(hdr, folder));
        const QString path = QDir(folder).filePath(QStringLiteral("XLReportPar.xml"));
        DamageFirstRow(path, c.field, c.damage);
        // A failed ASSERT in DamageFirstRow leaves just that function. Without this check the test
        // would go on with an undamaged file.
        if (HasFatalFailure())
            return;
        dialogs.Clear();
        errorWindow.clear();
        // The files are read before the question about the report of that
        // name: the damage is told first and nothing is asked.
        TXLObject into;
        EXPECT_EQ(into.ImportReport(0, folder), 0);
        const QString said = (dialogs.MessageTexts() + errorWindow).join(u'|');
        EXPECT_TRUE(
            said.contains(QStringLiteral("Файл ") + QDir::toNativeSeparators(path) + QStringLiteral(", строка ")))
            << said.toStdString();
        // Record 1 is the row DamageFirstRow changed. Case is ignored because the file carries the
        // server's lower-case column names.
        EXPECT_TRUE(said.contains(QStringLiteral("(запись 1), поле \"") + c.field + QStringLiteral("\": "),
                                  Qt::CaseInsensitive))
            << said.toStdString();
        EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
        // The report already in the tables must be untouched after the refusal.
        EXPECT_EQ(Definition(hdr), before);
        EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 1);
    }
}

TEST_F(XLExchange, an_import_that_fails_at_its_last_statement_leaves_nothing)
{
    const QString folder = Folder(QStringLiteral("out"));
    ASSERT_TRUE(object->ExportReport(hdr, folder));
    admin.Exec(QStringLiteral("DELETE FROM XLReportHdr"));
    admin.Exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                              "$$BEGIN RAISE EXCEPTION 'точка запрещена'; END$$"));
    // The file holds one binding this program accepts, so the import is bound to reach this
    // trigger. The empty tables checked at the end show that the header, queries and parameters
    // were undone with it.
    admin.Exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON XLReportPoint FOR EACH ROW EXECUTE FUNCTION refuse()"));
    TXLObject into;
    EXPECT_EQ(into.ImportReport(0, folder), 0);
    // The server's own text must reach the user, not just the fact of a failure.
    EXPECT_TRUE((dialogs.MessageTexts() + errorWindow).join(u'|').contains(QStringLiteral("точка запрещена")));
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportQry"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportPar"), 0);
}

TEST_F(XLExchange, two_clerks_importing_one_report_the_second_is_told_who_was_first)
{
    const QString folder = Folder(QStringLiteral("out"));
    ASSERT_TRUE(object->ExportReport(hdr, folder));
    admin.Exec(QStringLiteral("DELETE FROM XLReportHdr"));
    a->SqlUserName = QStringLiteral("Иванова");
    b->SqlUserName = QStringLiteral("Петрова");
    // B imports first; A is asked about B's report and replaces it.
    TXLObject onA;
    // Called while a is still the current database; onB is created after the switch to b.
    onA.Hdr();
    SetCurDatabase(b.get());
    TXLObject onB;
    const int fromB = onB.ImportReport(0, folder);
    SetCurDatabase(a.get());
    ASSERT_NE(fromB, 0) << dialogs.MessageTexts().join(u'|').toStdString();
    dialogs.AnswerMessage(mrYes);
    // A gets the ID of B's report back, so it was replaced in place and no second one appeared.
    EXPECT_EQ(onA.ImportReport(0, folder), fromB);
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 1);

    // B deletes the report while A is asked: A's "Да" does not bring it back
    // half-written; A is told.
    dialogs.Clear();
    errorWindow.clear();
    // This answer is for the duplicate question; messages after it get the default answer set
    // below.
    dialogs.AnswerMessage(mrYes);
    bool deleted = false;
    dialogs.SetDefaultMessageAnswer(mrOk);
    // Stands between the import and the recording dialogs and deletes the report at the moment the
    // duplicate question is asked, which puts the deletion between the import's check and its
    // writing. Everything is passed on to the recorder, which still supplies the answers. It holds
    // references, so the objects given to it must outlive it.
    struct DeleteWhileAsked : IDialogs {
        RecordingDialogs& inner;
        PgConnection& admin;
        bool& deleted;
        DeleteWhileAsked(RecordingDialogs& d, PgConnection& c, bool& f) : inner(d), admin(c), deleted(f) {}
        int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override
        {
            // The caption singles out the duplicate question from other messages, and the flag
            // limits the deletion to one time.
            if (!deleted && caption == QStringLiteral("Дублирование отчетов")) {
                admin.Exec(QStringLiteral("DELETE FROM XLReportHdr"));
                deleted = true;
            }
            return inner.MessageDlg(text, type, buttons, caption);
        }
        bool InputQuery(const QString& c, const QString& p, QString& v) override { return inner.InputQuery(c, p, v); }
        QString OpenFileName(const QString& c, const QString& d, const QString& f) override
        {
            return inner.OpenFileName(c, d, f);
        }
        QString SaveFileName(const QString& c, const QString& d, const QString& f) override
        {
            return inner.SaveFileName(c, d, f);
        }
        QString ChooseFolder(const QString& c, const QString& d) override { return inner.ChooseFolder(c, d); }
    } racing(dialogs, admin, deleted);
    // The messages still end up in dialogs, because the wrapper passes them on.
    ScopedDialogs scoped(racing);
    EXPECT_EQ(onA.ImportReport(0, folder), 0);
    // Proves that the question was really asked; without it the import could have failed for some
    // other reason.
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(
        (dialogs.MessageTexts() + errorWindow).join(u'|').contains(QStringLiteral("удален другим пользователем")));
    // Neither a header nor stray queries may remain from the replacement that lost its report.
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr"), 0);
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportQry"), 0);
}

} // namespace
