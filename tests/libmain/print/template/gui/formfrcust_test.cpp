/*
 * Drives a report window derived from TFormFrCust with clicks and keys and checks what reaches the
 * preview, the printer, the message dialogs and the settings. The fixture fills a database table
 * and writes kTemplate into a temporary folder that stands in for the program's own; OK enters
 * that folder, BeforeRun hands the rows and the heading to the report, and the finished pages are
 * read back from the shared printer preview. The preview, platform printer, program settings,
 * templates folder, document opener and current directory are global to the process, so SetUp
 * replaces them before a window exists and TearDown undoes that.
 */
#include "libmain/print/template/gui/formfrcust.h"

#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/engine/printunits.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/db/twoconnections.h"
#include "tests/libmain/print/engine/printfixture.h"
#include "tests/support/shots.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Mixes an apostrophe, a backslash, a semicolon, a double dash and non-Latin letters. It travels
// both as a table value and as a report variable, and has to arrive on the page unchanged.
const QString kNastyHeading = QStringLiteral("О'Брайен \\ ; -- «Ёлка»");

// A report window as the programs derive them: its data from the server in
// BeforeRun, a variable for the heading.
class TFormFrTest : public TFormFrCust {
public:
    // The class name becomes the window's key in the settings without its leading T: "TFormFrTest"
    // is read back as "FormFrTest". Two windows with different names therefore keep separate
    // settings.
    explicit TFormFrTest(const QString& templateName, const QString& className = QStringLiteral("TFormFrTest"))
    {
        TemplateName = templateName;
        SetBaseCaption(QStringLiteral("Проверочный отчет"));
        SetIniKey(className);
        setWindowTitle(QStringLiteral("Проверочный отчет"));
    }
    int runs = 0;
    bool allow = true;
    QString dirSeenInRun;
    // The folder the window entered as the program's own, before the test
    // moved on into the run's stand-in for it.
    QString programDirEntered;
    // The run's stand-in for the program's folder (its Reports/ holds the
    // test's template), so that nothing is written beside the real program.
    static QString& StandInProgramDir()
    {
        // One string shared by all windows of this class. The fixture has to fill it before a
        // window runs, and clears it in TearDown.
        static QString dir;
        return dir;
    }

protected:
    bool CanRun() override { return allow; }
    void EnterProgramDir() override
    {
        TFormFrCust::EnterProgramDir();
        programDirEntered = QDir::currentPath();
        QDir::setCurrent(StandInProgramDir());
    }
    void BeforeRun() override
    {
        ++runs;
        dirSeenInRun = QDir::currentPath();
        // The report receives a bare pointer below, so the query lives in a member that outlasts
        // this method. Each run replaces it with a new query and registers that one under the same
        // dataset name.
        data = std::make_unique<TLwQuery>(QStringLiteral("A"));
        data->SetSql({QStringLiteral("SELECT Name, Sum FROM frcust_emp ORDER BY Code")});
        RunQuery(data.get(), true);
        // The name has to equal the dataset attribute of the data band in kTemplate, just as the
        // selected columns have to match its [Name] and [Sum] fields.
        Report().AddDataset(QStringLiteral("frDBDataSet1"), data.get());
        Report().Evaluator().SetVariable(QStringLiteral("Heading"), kNastyHeading);
    }

private:
    std::unique_ptr<TLwQuery> data;
};

// The report script sets Total to 0, the data band's script adds Sum for each row, and the summary
// band prints the result. With the fixture's rows that is 1234.5 + 0.5 = 1235.00.
const char* const kTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Проверка">
  <variable name="Heading"/>
  <script>Total := 0</script>
  <band kind="title" height="24"><text left="0" top="0" width="600" height="20">Заголовок: [Heading]</text></band>
  <band kind="data" dataset="frDBDataSet1" height="18">
    <script>Total := Total + Sum</script>
    <text left="0" top="0" width="300">[Name]</text>
    <text left="300" top="0" width="150" align="right" format="#,##0.00">[Sum]</text>
  </band>
  <band kind="summary" height="20">
    <text left="0" top="0" width="300">Итого</text>
    <text left="300" top="0" width="150" align="right" format="#,##0.00">[Total]</text>
  </band>
</report>
)";

class FormFrCust : public TwoConnections {
protected:
    void SetUp() override
    {
        TwoConnections::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(settings.get());
        admin.Exec(QStringLiteral("CREATE TABLE frcust_emp (Code int, Name text, Sum numeric(19,4))"));
        admin.Exec(QStringLiteral("GRANT ALL ON frcust_emp TO PUBLIC"));
        // The second name is bound as a parameter, so its apostrophe needs no escaping in the
        // statement.
        admin.ExecParams(QStringLiteral("INSERT INTO frcust_emp VALUES (1, 'Иванов', 1234.5), (2, $1, 0.5)"),
                         {kNastyHeading});
        // An earlier preview is dropped before the platform printer changes; the one obtained next
        // gets the counting box, whose opened counter tells the tests how many previews were
        // shown.
        FreePrinterPreview();
        previousPrinter = SetPlatformPrinter(nullptr);
        GetPrinterPreview()->Box = &box;
        savedTemplatesDir = ReportTemplatesDir();
        // A relative path, so it resolves against whatever directory is current during the run.
        // This is why EnterProgramDir decides which template is found.
        ReportTemplatesDir() = QStringLiteral("Reports");
        // The folder beside the program (the run's stand-in for it) holds
        // the test's template.
        TFormFrTest::StandInProgramDir() = dir.filePath(QStringLiteral("program"));
        const QString folder = QDir(TFormFrTest::StandInProgramDir()).filePath(QStringLiteral("Reports"));
        QDir().mkpath(folder);
        // A fresh UUID makes the name unique, so a Reports folder elsewhere cannot satisfy the
        // search by accident.
        templateName = QStringLiteral("frTest-%1.xml").arg(QUuid::createUuid().toString(QUuid::Id128));
        templatePath = QDir(folder).filePath(templateName);
        QFile file(templatePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes are flushed and the file closed by QFile's destructor when SetUp returns,
        // before a test body can read the template.
        file.write(kTemplate);
        savedCurrent = QDir::currentPath();
        // This folder has no Reports directly inside it, so a run that failed to change directory
        // would not find the template. The tests also compare with it afterwards to see that the
        // directory was restored.
        QDir::setCurrent(dir.path());
        // The callback captures the fixture, so TearDown has to replace it while the fixture still
        // exists. Returning true reports success without starting an editor.
        previousOpener = SetDocumentOpener([this](const QString& path) {
            opened << path;
            return true;
        });
    }
    void TearDown() override
    {
        SetDocumentOpener(previousOpener);
        SetFrPrintDialog(nullptr);
        // The process leaves the temporary folder before QTemporaryDir deletes it, since some
        // platforms refuse to remove a current directory.
        QDir::setCurrent(savedCurrent);
        TFormFrTest::StandInProgramDir().clear();
        ReportTemplatesDir() = savedTemplatesDir;
        // The box is a member of the fixture, so the global preview must let go of it before the
        // fixture is destroyed.
        GetPrinterPreview()->Box = nullptr;
        FreePrinterPreview();
        SetPlatformPrinter(previousPrinter);
        SetProgramSettings(nullptr);
        TwoConnections::TearDown();
    }
    QStringList Messages() const
    {
        QStringList out;
        for (const DialogCall& c : dialogs.Calls())
            out << c.text;
        return out;
    }
    QStringList RecordedTexts()
    {
        PageReader reader;
        TPrinterPreview* recorder = GetPrinterPreview();
        // The reader numbers pages from 1 while GetPage counts from 0, hence n - 1.
        for (int n = 1; n <= recorder->PageCount(); ++n)
            reader.Read(recorder->GetPage(n - 1), n);
        return reader.All();
    }

    // Declared before the settings so that it is destroyed after them: members go in reverse
    // order, and prog.ini lies in this folder.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> settings;
    CountingBox box;
    TPlatformPrinter* previousPrinter = nullptr;
    QString savedTemplatesDir;
    QString savedCurrent;
    QString templateName;
    QString templatePath;
    TDocumentOpener previousOpener;
    QStringList opened;
};

TEST_F(FormFrCust, ok_previews_the_template_found_beside_the_program_and_the_window_stays_open)
{
    TFormFrTest form(templateName);
    form.show();
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(box.opened, 1);
    // Canonical paths are compared because the current directory is reported with symbolic links
    // resolved, while a plain path may still contain them.
    EXPECT_EQ(form.programDirEntered, QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    EXPECT_EQ(form.dirSeenInRun, QDir(TFormFrTest::StandInProgramDir()).canonicalPath());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
    const QStringList texts = RecordedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Заголовок: ") + kNastyHeading)) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(kNastyHeading));
    // The format groups thousands with a no-break space and uses a decimal comma, so 1234.5 prints
    // as 1 234,50. An ordinary space here would not match.
    EXPECT_TRUE(texts.contains(QStringLiteral("1\u00A0234,50"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("1\u00A0235,00")));

    // F2 is the card's OK as well: a second preview, the window still open.
    QTest::keyClick(&form, Qt::Key_F2);
    EXPECT_EQ(box.opened, 2);
    EXPECT_EQ(form.runs, 2);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
}

TEST_F(FormFrCust, a_missing_template_is_said_once_and_the_window_stays_open)
{
    TFormFrTest form(QStringLiteral("frNoSuch.xml"));
    form.show();
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Шаблон отчета не найден")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(box.opened, 0);
    // The template is looked for before BeforeRun, so a missing one costs no query.
    EXPECT_EQ(form.runs, 0);
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
}

TEST_F(FormFrCust, a_refused_run_does_nothing_and_a_broken_template_is_reported_with_the_folder_restored)
{
    TFormFrTest form(templateName);
    form.allow = false;
    form.show();
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    EXPECT_EQ(box.opened, 0);
    EXPECT_TRUE(Messages().isEmpty());

    form.allow = true;
    QFile file(templatePath);
    // The window already exists when its template is overwritten, so the error below shows that
    // the file is read at the run and not at construction.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<report><band kind=\"nonsense\"/></report>");
    // Closing flushes the new text to disk before the click makes the window read it.
    file.close();
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("неизвестный вид полосы"))) << Messages()[0].toStdString();
    EXPECT_EQ(box.opened, 0);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
}

TEST_F(FormFrCust, the_print_dialog_setting_is_kept_per_window_class)
{
    {
        TFormFrTest one(templateName);
        TFormFrTest other(templateName, QStringLiteral("TFormOther"));
        EXPECT_EQ(one.IniKey(), QStringLiteral("FormFrTest"));
        EXPECT_TRUE(one.EShowPrintDialog()->isChecked());
        one.show();
        QTest::mouseClick(one.EShowPrintDialog(), Qt::LeftButton);
        EXPECT_FALSE(one.EShowPrintDialog()->isChecked());
        EXPECT_TRUE(other.EShowPrintDialog()->isChecked());
    }
    // The fallback is true, so false can come only from a stored value. For the untouched window
    // the fallback "-" comes back, meaning that nothing was written for it.
    EXPECT_FALSE(settings->ReadBool(QStringLiteral("Reports"), QStringLiteral("FormFrTest_DialogPrint"), true));
    EXPECT_EQ(
        settings->ReadString(QStringLiteral("Reports"), QStringLiteral("FormOther_DialogPrint"), QStringLiteral("-")),
        QStringLiteral("-"));
    TFormFrTest again(templateName);
    EXPECT_FALSE(again.EShowPrintDialog()->isChecked());
    TFormFrTest other(templateName, QStringLiteral("TFormOther"));
    EXPECT_TRUE(other.EShowPrintDialog()->isChecked());
}

TEST_F(FormFrCust, f5_prints_through_the_print_dialog_when_the_setting_asks_for_it)
{
    FakePrinter printer;
    printer.names = {QStringLiteral("Бухгалтерия")};
    GetPrinterPreview()->SetPrinterObject(&printer);
    int asked = 0;
    bool answer = false;
    // The callback captures locals by reference, so changing answer later changes what the dialog
    // replies. TearDown removes it after the test.
    SetFrPrintDialog([&](TPlatformPrinter&) {
        ++asked;
        return answer;
    });
    TFormFrTest form(templateName);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

    QTest::keyClick(&form, Qt::Key_F5); // cancelled in the dialog
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(printer.documents, 0);

    answer = true;
    QTest::keyClick(&form, Qt::Key_F5);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(printer.documents, 1);
    EXPECT_TRUE(printer.paper.All().contains(kNastyHeading));
    EXPECT_EQ(box.opened, 0);

    // With the setting off the button prints at once: asked stays at 2 while the printed documents
    // rise from 1 to 2.
    form.EShowPrintDialog()->setChecked(false);
    QTest::mouseClick(form.BtnPrint(), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(printer.documents, 2);
    EXPECT_FALSE(GetPrinterPreview()->ShowPreviewMode);
    // The fake printer is a local, so the global preview must drop its pointer before the test
    // returns.
    GetPrinterPreview()->SetPrinterObject(nullptr);
}

TEST_F(FormFrCust, the_designer_opens_the_template_file_in_the_editor)
{
    TFormFrTest form(templateName);
    form.show();
    form.NDesign()->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(QFileInfo(opened[0]).canonicalFilePath(), QFileInfo(templatePath).canonicalFilePath());
    EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
}

TEST_F(FormFrCust, looks_like_a_report_dialog)
{
    TFormFrTest form(templateName);
    form.show();
    const QImage picture = form.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    Shot(picture, "formfrcust");
    EXPECT_EQ(form.BtnOk()->text(), QStringLiteral("Просмотр"));
    EXPECT_EQ(form.BtnPrint()->text(), QStringLiteral("Печатать"));
}

} // namespace
