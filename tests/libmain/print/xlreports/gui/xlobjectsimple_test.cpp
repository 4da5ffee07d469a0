/*
 * Runs fixed-template Excel reports end to end: it finds the template row in XLReportHdr, fills
 * the workbook from a query, shows or prints it, and edits both the template and the print
 * settings. Tests seed rows through admin, then run a TCertificate through RunXLSimpleReport,
 * whose second argument picks the action: 1 prints, 2 shows, 6 edits print settings, 7 edits the
 * template. No desktop program or printer is used, because the fixture installs callbacks that
 * record into shown, printed, printedSheets and printedPaths. Modal dialogs are handled by
 * ModalDriver or ModalSteps, which have to be prepared before the call that opens the dialog.
 */
#include "libmain/print/xlreports/gui/xlobjectsimple.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/formxlcfg.h"
#include "libmain/print/xlreports/gui/formxlreportsimple.h"
#include "libmain/print/xlreports/xlreptables.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/xlreports/xlfixture.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"
#include "tests/support/shots.h"
#include "tests/support/xlsxread.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using xltest::kNasty;

// The blanks and the slash matter: the name serves as a database value, as part of settings keys
// and, with those characters replaced, as a file name.
const QString kName = QStringLiteral("Справка о доходах / 2024");
// Template rows are matched on this value as well as on the name, so a row of the same name under
// another Arm must not be picked.
const QString kArm = QStringLiteral("Wgbk");

// A certificate form: a heading value and a band of employees (Lst_range),
// with a second sheet of its own and a third the author keeps hidden.
const char* const kCertificateScript = R"(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook()
ws = wb.active
ws.title = 'Лицевая'
ws['A1'] = 'Справка: {Заголовок}'
ws['A2'] = '{Lst.Name}'
ws['B2'] = '{Lst.Sum}'
ws['A3'] = 'Итого'
ws['B3'] = '=SUM(B2:B2)'
wb.create_sheet('Оборот')['A1'] = 'Оборотная сторона {Заголовок}'
wb.create_sheet('Служебный').sheet_state = 'hidden'
wb.create_sheet('Третий')['A1'] = 'Третий лист'
wb.defined_names.append(DefinedName('Lst_range', attr_text="'Лицевая'!$A$2:$B$2"))
wb.save(sys.argv[1])
)";

// The names of the sheets a reader would print (visible ones).
const char* const kVisibleScript = R"(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([ws.title for ws in wb.worksheets if ws.sheet_state == 'visible'], ensure_ascii=False))
)";

// A report class as the programs write them: its constructor names the
// report, Print gives the engine the data of the real server.
class TCertificate : public TXLObjectSimple {
public:
    // Constructing the object is enough to load the stored print settings: a later test reads
    // Copies and DialogPrint from a new report without any other call. Settings a test wants to
    // take effect must therefore be written before the report is constructed.
    TCertificate()
    {
        Arm = kArm;
        SetReportName(kName);
        Comm = QStringLiteral("Справка о доходах");
    }
    // Builds the query and the engine's inputs anew on every call, so running one object twice
    // does not add the parameter and the source twice. The base Print comes last because it fills
    // the template from what was registered here.
    bool Print(bool toPrinter, bool showDialog) override
    {
        // The query uses the database of the template header, so data and template come from the
        // same connection.
        data = std::make_unique<TLwQuery>(Hdr().DatabaseName());
        data->SetSql({QStringLiteral("SELECT Name, Sum FROM emp ORDER BY Code")});
        RunQuery(data.get(), true);
        Engine.Clear();
        Engine.AddParam(QStringLiteral("Заголовок"), kNasty);
        // "Lst" is the prefix of the {Lst.Name} and {Lst.Sum} cells; "Lst_range" is the defined
        // name in the workbook that marks the cells to repeat for each row.
        Engine.AddDataSource(QStringLiteral("Lst"), QStringLiteral("Lst_range"), data.get());
        return TXLObjectSimple::Print(toPrinter, showDialog);
    }
    // The engine is handed only a raw pointer, so the report owns the query and keeps it alive
    // while the workbook is built. Tests that call PrintEx directly fill this member themselves.
    std::unique_ptr<TLwQuery> data;
};

// Gives each test its own temporary directory, settings file, template workbook and emp table, and
// swaps the program-wide opener and printer for recording ones.
class FixedTemplate : public TwoConnections {
protected:
    void SetUp() override
    {
        // The base goes first: the admin, a and b connections used further down come from it.
        TwoConnections::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        // The settings are registered by raw pointer for the whole program, so TearDown has to
        // take them back before this fixture is destroyed.
        SetProgramSettings(settings.get());
        templatePath = dir.filePath(QStringLiteral("certificate.xlsx"));
        RunPython(kCertificateScript, templatePath);
        QFile file(templatePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The exact bytes are kept both to seed rows and to compare with what the editor stores.
        templateBytes = file.readAll();
        admin.Exec(QStringLiteral("CREATE TABLE emp (Code int, Name text, Sum numeric(19,4))"));
        // The table is created through admin but read by the reports through the clerks'
        // connections, which need the rights.
        admin.Exec(QStringLiteral("GRANT ALL ON emp TO PUBLIC"));
        // Two employees make the one-row band grow. The second name is bound as a parameter, so
        // its awkward characters reach the table unchanged without quoting.
        admin.ExecParams(QStringLiteral("INSERT INTO emp VALUES (1, 'Иванов', 1234.56), (2, $1, 0.5)"), {kNasty});
        // The setter returns the handler it replaces. It is kept for TearDown, since this lambda
        // captures the fixture and must not be called after it is gone.
        previousOpener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            return true;
        });
        previousPrinter = SetWorkbookPrinter([this](const QString& path, int copies, bool dialog) {
            // Gives entries such as "name.xlsx 3 0": file name, copies, then the dialog flag as 0
            // or 1.
            printed << QStringLiteral("%1 %2 %3").arg(QFileInfo(path).fileName()).arg(copies).arg(dialog);
            // The visible sheets must be read here, inside the callback, because a temporary
            // workbook is already deleted when the print run returns.
            printedSheets << QString::fromUtf8(RunPython(kVisibleScript, path)).trimmed();
            printedPaths << path;
            return true;
        });
        // Different user names let a test tell whose save is in the row and who is named in a
        // conflict message.
        a->SqlUserName = QStringLiteral("Иванова");
        b->SqlUserName = QStringLiteral("Петрова");
    }
    // Undoes the program-wide hooks before the connections close; the settings object itself is
    // freed later with the fixture.
    void TearDown() override
    {
        SetDocumentOpener(previousOpener);
        SetWorkbookPrinter(previousPrinter);
        SetProgramSettings(nullptr);
        TwoConnections::TearDown();
    }
    // Inserts a template row and returns the ID the server gave it. The bytes need not be a
    // workbook, which lets tests plant templates that must not be chosen or must be refused.
    int AddRow(const QString& name, const QString& arm, const QByteArray& bytes)
    {
        return admin
            .ExecParams(
                QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) VALUES ($1, $2, $3) RETURNING ID"),
                {name, arm, bytes})
            .ValueAt(0, 0)
            .toInt();
    }
    // Returns the first column of the first row, so callers pass queries that yield a row. It
    // reads through admin and not through the report's own objects, which makes it an independent
    // check of what was stored.
    QVariant Scalar(const QString& sql, const QVariantList& params = {})
    {
        return admin.ExecParams(sql, params).ValueAt(0, 0);
    }

    // Declared before settings on purpose of order: members are destroyed in reverse, so the
    // settings object goes before the directory holding its file is removed.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
    QString templatePath;
    QByteArray templateBytes;
    TDocumentOpener previousOpener;
    TWorkbookPrinter previousPrinter;
    QStringList shown;
    QStringList printed;
    QStringList printedSheets;
    QStringList printedPaths;
};

TEST_F(FixedTemplate, the_newest_template_of_the_name_and_workstation_is_filled_with_the_servers_data)
{
    // Only the middle row is right. The first has the same name and Arm but is older, and the last
    // is the newest of all but belongs to another Arm; both hold bytes that are no workbook, so a
    // wrong choice could not pass unnoticed.
    AddRow(kName, kArm, QByteArray("старый шаблон"));
    const int newest = AddRow(kName, kArm, templateBytes);
    AddRow(kName, QStringLiteral("Davoruz"), QByteArray("шаблон другой программы"));
    TCertificate report;
    ASSERT_TRUE(report.FindReport());
    EXPECT_EQ(report.HdrCode(), newest);

    // "Показать": the workbook opens in the desktop's program.
    ASSERT_TRUE(RunXLSimpleReport(report, 2)) << dialogs.MessageTexts().join(u'|').toStdString();
    ASSERT_EQ(shown.size(), 1);
    const QJsonObject book = ReadXlsx(shown[0]);
    ASSERT_FALSE(book.contains(QStringLiteral("error")))
        << book.value(QStringLiteral("error")).toString().toStdString();
    auto cell = [&](const char* c) {
        return XlsxCell(book, QString::fromLatin1(c)).value(QStringLiteral("v")).toVariant();
    };
    // The band A2:B2 gets two rows in Code order: the first stays in row 2, the second takes row
    // 3, and the total moves from row 3 to row 4. Its formula has to stretch from SUM(B2:B2) to
    // SUM(B2:B3), or the second amount would be missing from the total.
    EXPECT_EQ(cell("A1").toString(), QStringLiteral("Справка: ") + kNasty);
    EXPECT_EQ(cell("A2").toString(), QStringLiteral("Иванов"));
    EXPECT_DOUBLE_EQ(cell("B2").toDouble(), 1234.56);
    EXPECT_EQ(cell("A3").toString(), kNasty);
    EXPECT_DOUBLE_EQ(cell("B3").toDouble(), 0.5);
    EXPECT_EQ(cell("A4").toString(), QStringLiteral("Итого"));
    EXPECT_EQ(cell("B4").toString(), QStringLiteral("=SUM(B2:B3)"));
    EXPECT_TRUE(printed.isEmpty());
}

// A sheet without a band of its own (the back of the form) gets the
// report's values as well: a form of fixed cells needs no band at all.
TEST_F(FixedTemplate, a_sheet_without_bands_gets_its_parameters_too)
{
    // Writes UTF-8 bytes straight to the output buffer, so the text does not depend on the
    // console's encoding.
    static const char* const backScript = R"(
import sys, json, openpyxl
sys.stdout.buffer.write(openpyxl.load_workbook(sys.argv[1])['Оборот']['A1'].value.encode('utf-8'))
)";
    AddRow(kName, kArm, templateBytes);
    TCertificate report;
    ASSERT_TRUE(report.FindReport());
    const QString path = dir.filePath(QStringLiteral("обе стороны.xlsx"));
    report.data = std::make_unique<TLwQuery>(report.Hdr().DatabaseName());
    report.data->SetSql({QStringLiteral("SELECT Name, Sum FROM emp WHERE Code = 1")});
    RunQuery(report.data.get(), true);
    report.Engine.AddParam(QStringLiteral("Заголовок"), kNasty);
    report.Engine.AddDataSource(QStringLiteral("Lst"), QStringLiteral("Lst_range"), report.data.get());
    // The first flag opens the finished file and the third prints it. With both off, the workbook
    // is only written to the path.
    ASSERT_TRUE(report.PrintEx(false, path, false, false));
    EXPECT_EQ(QString::fromUtf8(RunPython(backScript, path)), QStringLiteral("Оборотная сторона ") + kNasty);
}

TEST_F(FixedTemplate, a_workbook_built_into_a_named_file_stays_and_opens_only_when_kept_open)
{
    AddRow(kName, kArm, templateBytes);
    TCertificate report;
    ASSERT_TRUE(report.FindReport());
    report.data = std::make_unique<TLwQuery>(report.Hdr().DatabaseName());
    report.data->SetSql({QStringLiteral("SELECT Name, Sum FROM emp WHERE Code = 1")});
    RunQuery(report.data.get(), true);
    // Registered in lower case while the template says {Заголовок}: parameter names match
    // regardless of case, for Cyrillic letters too.
    report.Engine.AddParam(QStringLiteral("заголовок"), QStringLiteral("в файл"));
    report.Engine.AddDataSource(QStringLiteral("Lst"), QStringLiteral("Lst_range"), report.data.get());
    const QString path = dir.filePath(QStringLiteral("справка.xlsx"));
    ASSERT_TRUE(report.PrintEx(false, path, false, false));
    EXPECT_TRUE(shown.isEmpty());
    const QJsonObject book = ReadXlsx(path);
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Справка: в файл"));
    EXPECT_EQ(XlsxCell(book, QStringLiteral("A2")).value(QStringLiteral("v")).toString(), QStringLiteral("Иванов"));
    // Uses the same path again, so the build also has to work when the file already exists.
    ASSERT_TRUE(report.PrintEx(true, path, false, false));
    EXPECT_EQ(shown, QStringList{path});
    // Printing into the caller's file leaves the file to the caller.
    ASSERT_TRUE(report.PrintEx(false, path, true, false));
    EXPECT_EQ(printed.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(FixedTemplate, printing_takes_the_stored_copies_at_least_once_and_leaves_no_file)
{
    AddRow(kName, kArm, templateBytes);
    struct Case {
        int stored;
        bool dialog;
        QString expected;
    };
    // The file is named after the report with "_" for blanks and slashes.
    const QString file = QStringLiteral("Справка_о_доходах___2024.xlsx");
    // A stored 3 is used as it is, while 0 and -2 are both raised to 1. The last case also shows
    // that the dialog flag is passed on.
    for (const Case& c : {Case{3, false, file + QStringLiteral(" 3 0")}, Case{0, false, file + QStringLiteral(" 1 0")},
                          Case{-2, true, file + QStringLiteral(" 1 1")}}) {
        // Written before the report below is constructed, because construction reads these keys.
        settings->WriteInteger(QStringLiteral("Reports"), TXLObjectSimple::CopiesKey(kName), c.stored);
        settings->WriteBool(QStringLiteral("Reports"), TXLObjectSimple::DialogPrintKey(kName), c.dialog);
        printed.clear();
        printedPaths.clear();
        TCertificate report;
        ASSERT_TRUE(RunXLSimpleReport(report, 1));
        ASSERT_EQ(printed, QStringList{c.expected}) << c.stored;
        // Without a path from the caller the workbook is temporary, and it must be gone once the
        // run ends.
        EXPECT_FALSE(QFileInfo::exists(printedPaths[0]));
        EXPECT_TRUE(shown.isEmpty());
    }
}

TEST_F(FixedTemplate, without_a_template_row_printing_says_so_and_the_editor_adds_one)
{
    TCertificate report;
    // A failed search leaves code 0 but still fills the header with the report's own name and
    // comment, which the editor shows when it adds the row.
    EXPECT_FALSE(report.FindReport());
    EXPECT_EQ(report.HdrCode(), 0);
    EXPECT_EQ(report.HdrText(QStringLiteral("Name")), kName);
    EXPECT_EQ(report.HdrText(QStringLiteral("Comm")), QStringLiteral("Справка о доходах"));
    for (int kind : {1, 2}) {
        // The same report is run twice; clearing in between proves that each kind gives exactly
        // one message.
        dialogs.Clear();
        EXPECT_FALSE(RunXLSimpleReport(report, kind));
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет шаблона")});
    }
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(printed.isEmpty());

    // Kind 7: the reduced editor in add mode; the clerk chooses the file and
    // types the version.
    dialogs.AnswerFile(templatePath);
    int mode = 0;
    ModalDriver driver([&](QDialog& d) {
        // The cast is unchecked and holds only because kind 7 opens this form.
        auto& form = static_cast<TFormXLReportSimple&>(d);
        mode = form.Mode();
        // Name and comment identify the report and come from the program, so the clerk cannot
        // change them here.
        EXPECT_FALSE(form.findChild<QLineEdit*>(QStringLiteral("EName"))->isEnabled());
        EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("EName"))->text(), kName);
        EXPECT_FALSE(form.findChild<QLineEdit*>(QStringLiteral("EComm"))->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), form.BtnSelectTemplate());
        QTest::mouseClick(form.BtnSelectTemplate(), Qt::LeftButton);
        // The quotes check that the version is stored literally and does not disturb the SQL.
        ModalDriver::Retype(form.EVersion(), QStringLiteral("2.1 'б'"));
        Shot(form, "formxlreportsimple");
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    ASSERT_TRUE(RunXLSimpleReport(report, 7)) << dialogs.MessageTexts().join(u'|').toStdString();
    // Mode 1 adds a row and mode 2 changes the one found.
    EXPECT_EQ(mode, 1);
    // The query has no WHERE, as the table holds just the row saved above. The server computes the
    // template's md5, so the stored bytes are compared without being fetched.
    const QJsonObject row =
        QJsonDocument::fromJson(
            Scalar(QStringLiteral("SELECT json_build_object('name', Name, 'arm', Arm, 'comm', Comm, "
                                  "'version', Version, 'user', UserName, 'tpl', md5(Template))::text "
                                  "FROM XLReportHdr"))
                .toString()
                .toUtf8())
            .object();
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), kName);
    EXPECT_EQ(row.value(QStringLiteral("arm")).toString(), kArm);
    EXPECT_EQ(row.value(QStringLiteral("comm")).toString(), QStringLiteral("Справка о доходах"));
    EXPECT_EQ(row.value(QStringLiteral("version")).toString(), QStringLiteral("2.1 'б'"));
    EXPECT_EQ(row.value(QStringLiteral("user")).toString(), QStringLiteral("Иванова"));
    EXPECT_EQ(row.value(QStringLiteral("tpl")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(templateBytes, QCryptographicHash::Md5).toHex()));

    // Now it prints; kind 7 changes the template it found.
    TCertificate again;
    ASSERT_TRUE(RunXLSimpleReport(again, 2));
    EXPECT_EQ(shown.size(), 1);
    driver.SetDrive([&](QDialog& d) {
        mode = static_cast<TFormXLReportSimple&>(d).Mode();
        // Rejecting the editor makes the run return false.
        d.reject();
    });
    EXPECT_FALSE(RunXLSimpleReport(again, 7));
    EXPECT_EQ(mode, 2);
}

TEST_F(FixedTemplate, what_the_clerk_saved_in_the_desktop_program_becomes_the_template)
{
    const int id = AddRow(kName, kArm, templateBytes);
    TCertificate report;
    ASSERT_TRUE(report.FindReport());
    QString handed;
    // This replacement captures a local variable, so it is in turn replaced further down, before
    // that variable goes out of scope.
    SetDocumentOpener([&](const QString& path) {
        handed = path;
        return true;
    });
    QByteArray edited;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TFormXLReportSimple&>(d);
        QTest::mouseClick(form.BtnEditTemplate(), Qt::LeftButton);
        ASSERT_FALSE(handed.isEmpty());
        // The clerk must receive the raw template with its placeholder, not a workbook filled with
        // data.
        EXPECT_EQ(ReadXlsx(handed)
                      .value(QStringLiteral("cells"))
                      .toObject()
                      .value(QStringLiteral("A1"))
                      .toObject()
                      .value(QStringLiteral("v"))
                      .toString(),
                  QStringLiteral("Справка: {Заголовок}"));
        // The clerk changes the heading and saves the workbook there.
        RunPython(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
wb.active['A1'] = 'Новая справка: {Заголовок}'
wb.save(sys.argv[1])
)",
                  handed);
        QFile file(handed);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Moves the modification time ten seconds ahead, so the edited file is clearly newer than
        // when it was handed over, even if file times are coarse and the edit took an instant.
        file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(10),
                         QFileDevice::FileModificationTime);
        // Read after the edit: these bytes, not the original template, are what the row must hold.
        edited = file.readAll();
        file.close();
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    ASSERT_TRUE(RunXLSimpleReport(report, 7)) << dialogs.MessageTexts().join(u'|').toStdString();
    // Selecting by the original ID proves that the existing row was changed and no new one was
    // needed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT md5(Template) FROM XLReportHdr WHERE ID=$1"), {id}).toString(),
              QString::fromLatin1(QCryptographicHash::hash(edited, QCryptographicHash::Md5).toHex()));
    SetDocumentOpener([this](const QString& path) {
        shown << path;
        return true;
    });
    TCertificate again;
    ASSERT_TRUE(RunXLSimpleReport(again, 2));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(XlsxCell(ReadXlsx(shown[0]), QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
              QStringLiteral("Новая справка: ") + kNasty);
}

TEST_F(FixedTemplate, print_settings_are_kept_per_report_in_the_database_settings)
{
    TCertificate report;
    QString caption;
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TFormXLCfg&>(d);
        caption = form.windowTitle();
        // With nothing stored yet, the dialog offers one copy.
        EXPECT_EQ(form.ECopies()->text(), QStringLiteral("1"));
        ModalDriver::Retype(form.ECopies(), QStringLiteral("3"));
        // A click toggles the box, so this turns the print dialog on, and the same click later in
        // the test turns it off again.
        QTest::mouseClick(form.EDialogPrint(), Qt::LeftButton);
        Shot(form, "formxlcfg");
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    ASSERT_TRUE(RunXLSimpleReport(report, 6));
    EXPECT_EQ(caption, QStringLiteral("Настройка печати"));
    EXPECT_EQ(report.Copies, 3);
    EXPECT_TRUE(report.DialogPrint);
    // The keys are spelled out here rather than taken from CopiesKey and DialogPrintKey, so a
    // change in their format, which would lose stored settings, fails the test.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("Reports"), kName + QStringLiteral("_Copies"), 0), 3);
    EXPECT_TRUE(settings->ReadBool(QStringLiteral("Reports"), kName + QStringLiteral("_DialogPrint"), false));
    TCertificate next;
    EXPECT_EQ(next.Copies, 3);
    EXPECT_TRUE(next.DialogPrint);

    // "0" and a cancelled dialog: one copy, and the default leaves no key.
    driver.SetDrive([&](QDialog& d) {
        auto& form = static_cast<TFormXLCfg&>(d);
        // Zero copies are raised to 1, and since 1 is the default the stored 3 has to be removed,
        // not overwritten.
        ModalDriver::Retype(form.ECopies(), QStringLiteral("0"));
        QTest::mouseClick(form.EDialogPrint(), Qt::LeftButton);
        QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    });
    ASSERT_TRUE(next.EditPrintSettings());
    EXPECT_EQ(next.Copies, 1);
    EXPECT_FALSE(settings->ValueExists(QStringLiteral("Reports"), kName + QStringLiteral("_Copies")));
    driver.SetDrive([](QDialog& d) { d.reject(); });
    EXPECT_FALSE(next.EditPrintSettings());
}

TEST_F(FixedTemplate, two_clerks_saving_one_template_the_second_is_told_who_was_first)
{
    // Both open the editor of a template that does not exist yet; B saves first.
    TCertificate onA;
    EXPECT_FALSE(onA.FindReport());
    SetCurDatabase(b.get());
    TCertificate onB;
    EXPECT_FALSE(onB.FindReport());
    SetCurDatabase(a.get());
    // The forms are opened without a modal loop, so two editors can be open at once in one thread.
    TFormXLReportSimple formA(onA), formB(onB);
    formA.Open(1);
    formB.Open(1);
    dialogs.AnswerFile(templatePath);
    QTest::mouseClick(formB.BtnSelectTemplate(), Qt::LeftButton);
    // CanSave does more than check: it writes the row, as the count of 1 below shows.
    ASSERT_TRUE(formB.CanSave()) << dialogs.MessageTexts().join(u'|').toStdString();
    dialogs.Clear();
    EXPECT_FALSE(formA.CanSave());
    // The refusal may arrive as a message or in the error window, so both are counted, and exactly
    // one is expected.
    ASSERT_EQ(dialogs.MessageTexts().size() + errorWindow.size(), 1);
    EXPECT_TRUE((dialogs.MessageTexts() + errorWindow).join(u'|').contains(QStringLiteral("Петрова")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT count(*) FROM XLReportHdr")).toInt(), 1);

    // Both change it; A saves first, B's later save is refused and A's stays.
    ASSERT_TRUE(onA.FindReport());
    ASSERT_TRUE(onB.FindReport());
    TFormXLReportSimple changeA(onA), changeB(onB);
    changeA.Open(2);
    changeB.Open(2);
    EXPECT_EQ(changeA.Template(), templateBytes);
    changeA.EVersion()->setText(QStringLiteral("A"));
    changeB.EVersion()->setText(QStringLiteral("B"));
    dialogs.Clear();
    errorWindow.clear();
    ASSERT_TRUE(changeA.CanSave());
    EXPECT_FALSE(changeB.CanSave());
    EXPECT_TRUE((dialogs.MessageTexts() + errorWindow).join(u'|').contains(QStringLiteral("Иванова")));
    // The refused save must leave no trace: the version is still the one A wrote.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Version FROM XLReportHdr")).toString(), QStringLiteral("A"));
}

TEST_F(FixedTemplate, an_old_binary_template_is_refused_with_advice)
{
    // Only a header and 512 zero bytes are stored, not a readable workbook, so the refusal has to
    // come from the template's bytes, before anything is opened.
    AddRow(kName, kArm, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'));
    TCertificate report;
    EXPECT_FALSE(RunXLSimpleReport(report, 2));
    EXPECT_TRUE(dialogs.MessageTexts().join(u'|').contains(QStringLiteral(".xls")));
    EXPECT_TRUE(shown.isEmpty());
}

// Print orders: the printed files show only the sheets of each pass, so a
// sheet of several pages prints whole; the hidden sheet never shows.
TEST_F(FixedTemplate, print_orders_print_whole_sheets_fronts_then_backs_or_one_by_one)
{
    AddRow(kName, kArm, templateBytes);
    // Fronts and backs are counted over the visible sheets only: Лицевая 1, Оборот 2, Третий 3. If
    // the hidden Служебный counted, Третий would be fourth and print with the backs. The text must
    // match json.dumps exactly, including the blank after the comma.
    const QString front = QStringLiteral("[\"Лицевая\", \"Третий\"]");
    {
        TCertificate report;
        // The order is fixed in the report here, so no order dialog appears; the only question
        // comes between the two passes.
        report.FrontsFirst = true;
        dialogs.AnswerMessage(mrYes);
        ASSERT_TRUE(RunXLSimpleReport(report, 1));
        EXPECT_EQ(printedSheets, (QStringList{front, QStringLiteral("[\"Оборот\"]")}));
        EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Перевернули листы?")});
    }
    // Sheet by sheet, chosen in the order dialog: a question before every
    // second sheet.
    printedSheets.clear();
    dialogs.Clear();
    QStringList offered;
    // The order dialog is a window of the framework's own, run by exec.
    const auto choose = [&](QWidget* w) {
        auto* items = w->findChild<QComboBox*>(QStringLiteral("Items"));
        offered.clear();
        for (int i = 0; i < items->count(); ++i)
            offered << items->itemText(i);
        // Index 1 is printing sheet by sheet, as the offered list checked below confirms.
        items->setCurrentIndex(1);
        QTest::mouseClick(static_cast<TChildFormAvto*>(w)->BtnOk(), Qt::LeftButton);
    };
    {
        ModalSteps steps;
        steps.Then(QStringLiteral("IndexSelect"), choose);
        // Started before the report runs, because the run blocks in the order dialog until this
        // step closes it.
        steps.Start();
        TCertificate report;
        report.AskPrintOrder = true;
        dialogs.AnswerMessage(mrYes);
        ASSERT_TRUE(RunXLSimpleReport(report, 1));
        EXPECT_TRUE(steps.Finished());
    }
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Печать лицевых, потом обратных сторон"),
                                    QStringLiteral("Печать листов по порядку")}));
    EXPECT_EQ(printedSheets, (QStringList{QStringLiteral("[\"Лицевая\"]"), QStringLiteral("[\"Оборот\"]"),
                                          QStringLiteral("[\"Третий\"]")}));
    // Three sheets give a single question: Оборот goes on the back of Лицевая, while Третий starts
    // a new piece of paper.
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Перевернули печатный лист?")});
    // The chosen index is remembered under the report's name, and the next run reads it back.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("SimpleExcel"), kName, 0), 1);

    // "Нет" at the turn stops; the order dialog offers the last choice.
    printedSheets.clear();
    dialogs.Clear();
    // Starts at -1, which is no valid choice, so a step that never ran cannot pass for a
    // preselected entry.
    int preselected = -1;
    ModalSteps steps;
    steps.Then(QStringLiteral("IndexSelect"), [&](QWidget* w) {
        preselected = w->findChild<QComboBox*>(QStringLiteral("Items"))->currentIndex();
        QTest::mouseClick(static_cast<TChildFormAvto*>(w)->BtnOk(), Qt::LeftButton);
    });
    steps.Start();
    TCertificate report;
    report.AskPrintOrder = true;
    dialogs.AnswerMessage(mrNo);
    // Stopping at the turn is the clerk's decision and not a failure: the run still returns true,
    // with only the first sheet printed.
    ASSERT_TRUE(RunXLSimpleReport(report, 1));
    EXPECT_EQ(preselected, 1);
    EXPECT_EQ(printedSheets, QStringList{QStringLiteral("[\"Лицевая\"]")});
}

} // namespace
