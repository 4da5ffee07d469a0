/*
 * Saves, reopens, lists and deletes reports through the windows themselves, then checks the files
 * on disk, the messages and the grid. A modal window holds its caller until it closes, so a test
 * prepares the answers first: a ModalDriver for the reports dialog, AnswerMessage for questions
 * and a swapped modal runner for the report window. Only then does it trigger the action. The
 * fixture points the program at a folder of its own under dir, which every check on disk goes
 * through. A swapped runner must be put back afterwards, because its lambda refers to locals of
 * the test.
 */
#include "libmain/forms/showqueryform.h"

#include "libmain/comp/lwdbgrid.h"
#include "libmain/print/engine/gridprintparms.h"
#include "libmain/print/gui/reportslistform.h"
#include "libmain/print/savedreports.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/forms/doctools.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/findchild.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The documents' list and a saved-reports folder of its own; the reports
// dialog is played by a clerk who types a name (or picks one) and presses
// "ОК".
class SavedReports : public DocToolsTest {
protected:
    void SetUp() override
    {
        // The base goes first because admin and dir, used below, are inherited from it.
        DocToolsTest::SetUp();
        admin.Exec(QStringLiteral("UPDATE doc SET name = 'О''Брайен \\ ; --' WHERE id = 5"));
        folder = dir.filePath(QStringLiteral("reports"));
        QDir().mkpath(folder);
        SetSavedReportsDir(folder);
    }
    void TearDown() override
    {
        // The directory is set through a free function and so does not go away with the fixture;
        // it is reset before the base cleans up.
        SetSavedReportsDir(QString());
        DocToolsTest::TearDown();
    }
    // The reports dialog: the name typed, then "ОК".
    static ModalDriver::Drive TypeName(const QString& name)
    {
        // The name is captured by value because the drive runs later, when the argument of
        // TypeName may be gone.
        return [name](QDialog& dialog) {
            ModalDriver::Retype(Find<QLineEdit>(dialog, "EName"), name);
            QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
        };
    }
    // The reports dialog: the listed report clicked, then "ОК".
    static ModalDriver::Drive Pick(int row)
    {
        return [row](QDialog& dialog) {
            auto* list = Find<QListWidget>(dialog, "ReportList");
            // Past the end item(row) is null, so a short list must stop here. The ASSERT leaves
            // only this lambda, not the test.
            ASSERT_GT(list->count(), row);
            // An item view takes its mouse events on the viewport, and visualItemRect is in
            // viewport coordinates, so the click needs no mapping.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
        };
    }
    void Save(const QString& name)
    {
        // The driver must exist before the trigger, since the dialog opens and closes inside that
        // call. It goes out of scope on return, leaving the next dialog to another driver.
        ModalDriver driver(TypeName(name));
        list->MenuItem(QStringLiteral("nSave"))->trigger();
    }
    // Reads the label file back from disk, so a test checks what was written and not what a window
    // still remembers.
    QString Caption(int number) const { return ReadReportLabels(ReportLabelFile(folder, number)).Caption; }
    // Opens a query-report window without rows: it asks for a report at
    // once; run reads what it shows.
    void OpenSaved(const ModalDriver::Drive& drive, const std::function<void(TShowQueryForm&)>& run)
    {
        // Two dialogs are at work here: the driver answers the one asking for a report, while the
        // runner below stands in for the modal loop of the report window itself.
        ModalDriver driver(drive);
        // The runner is called with the window instead of executing it, so run can inspect a live
        // window and the Rejected result ends it without a user.
        const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
            window.show();
            QApplication::processEvents();
            run(dynamic_cast<TShowQueryForm&>(window));
            return int(QDialog::Rejected);
        });
        TShowQueryForm window;
        window.Execute();
        // Restored before returning, because the lambda holds run by reference and must not be
        // called once this function is over.
        SetModalRunner(previous);
    }

    QString folder;
};

TEST_F(SavedReports, a_new_name_takes_the_next_number_and_an_existing_one_is_replaced_after_asking)
{
    Open();
    list->setWindowTitle(QStringLiteral("Документы за март"));
    Save(QStringLiteral("Документы за март"));
    EXPECT_EQ(Caption(0), QStringLiteral("Документы за март"));
    EXPECT_TRUE(QFile::exists(ReportDataFile(folder, 0)));

    // Names are matched with regard to case, so these two do not replace each other and take
    // numbers 1 and 2.
    Save(QStringLiteral("отчет"));
    Save(QStringLiteral("Отчет"));
    EXPECT_EQ(Caption(1), QStringLiteral("отчет"));
    EXPECT_EQ(Caption(2), QStringLiteral("Отчет")) << "names differ by case";

    // Queued before the save, because the question comes up while the save is still running.
    dialogs.AnswerMessage(mrYes);
    // The spaces around the name are trimmed before matching, so this is report 0 again and the
    // question is asked.
    Save(QStringLiteral("  Документы за март "));
    EXPECT_EQ(dialogs.MessageTexts().value(0), QStringLiteral("Отчет с таким названием существует. Заменить его?"));
    EXPECT_EQ(Caption(0), QStringLiteral("Документы за март"));
    // Numbers 0 to 2 are taken by now, so a save that did not replace would have written number 3.
    EXPECT_FALSE(QFile::exists(ReportLabelFile(folder, 3))) << "the replaced report keeps its number";
}

TEST_F(SavedReports, a_number_another_user_took_meanwhile_is_not_overwritten)
{
    Open();
    // The order inside the drive makes the collision: "ОК" is pressed while the folder is still
    // empty, which makes 0 the free number, and the label of the other clerk appears before the
    // save gets to write.
    ModalDriver driver([this](QDialog& dialog) {
        TypeName(QStringLiteral("Мой отчет"))(dialog);
        // The other clerk saves his report as number 0 before this one writes.
        TReportLabels other;
        other.Caption = QStringLiteral("Отчет соседа");
        WriteReportLabels(ReportLabelFile(folder, 0), other);
    });
    list->MenuItem(QStringLiteral("nSave"))->trigger();
    EXPECT_EQ(Caption(0), QStringLiteral("Отчет соседа"));
    // The save has to notice that 0 is taken at the moment of writing and move on to 1, with label
    // and data file under the same number.
    EXPECT_EQ(Caption(1), QStringLiteral("Мой отчет"));
    EXPECT_TRUE(QFile::exists(ReportDataFile(folder, 1)));
}

TEST_F(SavedReports, a_saved_report_opens_with_its_rows_captions_and_name)
{
    Open();
    list->setWindowTitle(QStringLiteral("Реестр"));
    list->PrintCaption = QStringLiteral("Реестр документов\nза март");
    Save(QStringLiteral("Свод О'Брайена; --"));
    // The title must be the name given at saving, neither the title of the list, "Реестр", nor its
    // two-line PrintCaption.
    OpenSaved(Pick(0), [&](TShowQueryForm& w) {
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Свод О'Брайена; --"));
        QAbstractItemModel* model = w.Grid()->model();
        // The checks below index rows up to 4, so a wrong count stops the lambda here.
        ASSERT_EQ(model->rowCount(), 5);
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(titles, (QStringList{QStringLiteral("Код"), QStringLiteral("Название"), QStringLiteral("Сумма")}));
        EXPECT_EQ(model->index(4, 1).data().toString(), QStringLiteral("О'Брайен \\ ; --"));
        // The amount comes back as formatted money, with a decimal comma and the currency sign,
        // and not as a bare 10.5.
        EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("10,50р."));
        // The column must be wider than its text, or the amount would be cut off in the grid.
        EXPECT_GT(w.Grid()->columnWidth(2), w.Grid()->fontMetrics().horizontalAdvance(QStringLiteral("10,50р.")));
        const QImage picture = w.grab().toImage();
        EXPECT_FALSE(picture.isNull());
        Shot(picture, "savedreport");
    });
}

TEST_F(SavedReports, a_report_without_its_data_file_says_so_and_its_label_goes)
{
    Open();
    Save(QStringLiteral("Пропавший"));
    // Only the data goes; the label stays, so the report is still listed and can be picked.
    QFile::remove(ReportDataFile(folder, 0));
    // Nothing is read from the window; the outcome shows in the message and in the label file,
    // which is removed so that the dead entry is not offered again.
    OpenSaved(Pick(0), [](TShowQueryForm&) {});
    EXPECT_TRUE(dialogs.MessageTexts().contains(QStringLiteral("Отсутствует файл отчета.")));
    EXPECT_FALSE(QFile::exists(ReportLabelFile(folder, 0)));
}

TEST_F(SavedReports, opening_a_name_that_is_not_listed_asks_for_a_name_again)
{
    Open();
    Save(QStringLiteral("Отчет"));
    ModalDriver driver([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Открытие отчета"));
        EXPECT_EQ(Find<QListWidget>(dialog, "ReportList")->item(0)->text(), QStringLiteral("Отчет"));
        Shot(dialog, "reportslist");
        // Differs from the saved "Отчет" only in its first letter, which is enough for it not to
        // be found.
        ModalDriver::Retype(Find<QLineEdit>(dialog, "EName"), QStringLiteral("отчет"));
        QTest::mouseClick(Find<QPushButton>(dialog, "BtnOk"), Qt::LeftButton);
        // Accepting the dialog would have made the result 1.
        EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
        // The drive has to close the dialog itself, since the refused "ОК" left it open and
        // RunModal would not return.
        dialog.reject();
    });
    TReportsListForm form(TReportsListForm::Open);
    EXPECT_EQ(RunModal(form), int(QDialog::Rejected));
    EXPECT_EQ(dialogs.MessageTexts().value(0), QStringLiteral("Введите название отчета!"));
}

TEST_F(SavedReports, delete_asks_and_removes_the_selected_reports_files)
{
    Open();
    Save(QStringLiteral("Первый"));
    Save(QStringLiteral("Второй"));
    dialogs.AnswerMessage(mrYes);
    ModalDriver driver([](QDialog& dialog) {
        auto* list = Find<QListWidget>(dialog, "ReportList");
        auto* remove = Find<QPushButton>(dialog, "BtnDelete");
        EXPECT_FALSE(remove->isEnabled()) << "nothing is selected yet";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        EXPECT_TRUE(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);
        // The list is refreshed while the dialog is still open, not on the next opening.
        EXPECT_EQ(list->count(), 1);
        dialog.reject();
    });
    TReportsListForm form(TReportsListForm::Open);
    RunModal(form);
    // Exactly one question: the two saves under new names asked nothing. The size is asserted
    // because the next lines index the calls.
    ASSERT_EQ(dialogs.Calls().size(), 1);
    EXPECT_EQ(dialogs.Calls()[0].text, QStringLiteral("Удалить отчет \"Первый\"?"));
    EXPECT_EQ(dialogs.Calls()[0].caption, QStringLiteral("Удаление отчета"));
    EXPECT_FALSE(QFile::exists(ReportLabelFile(folder, 0)));
    EXPECT_FALSE(QFile::exists(ReportDataFile(folder, 0)));
    // The remaining report keeps number 1; deleting does not renumber.
    EXPECT_EQ(Caption(1), QStringLiteral("Второй"));
}

TEST_F(SavedReports, the_query_report_shows_a_query_under_its_caption_on_one_line)
{
    qa->SetSqlText(QStringLiteral("SELECT id, name FROM doc ORDER BY id"));
    QString title;
    int rows = 0;
    // Title and row count are copied out to locals, because the window is only at hand while the
    // runner runs.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        window.show();
        QApplication::processEvents();
        title = window.windowTitle();
        rows = dynamic_cast<TShowQueryForm&>(window).Grid()->model()->rowCount();
        // This window shows the query it was given, so loading a saved report is not offered.
        EXPECT_FALSE(window.findChild<QAction*>(QStringLiteral("nLoadReport"))->isVisible());
        return int(QDialog::Rejected);
    });
    ShowQueryReport(qa.get(), QStringLiteral("Свод\nза март"));
    SetModalRunner(previous);
    // The line break in the caption becomes a space, as a window title has one line.
    EXPECT_EQ(title, QStringLiteral("Свод за март"));
    EXPECT_EQ(rows, 5);
}

// A report key keeps the window's print settings per report: read from
// "ShowQuery_" + key when it opens, written back there when it closes, and
// forgotten by the next call.
TEST_F(SavedReports, a_keyed_query_report_keeps_its_print_settings_under_its_key)
{
    QTemporaryDir settingsDir;
    TLwSqlIniFile program(settingsDir.filePath(QStringLiteral("prog.ini")));
    // The program keeps a pointer to this local object, so it must be cleared before the test
    // ends.
    SetProgramSettings(&program);
    // Settings left by an earlier test would otherwise show up as the starting orientation.
    ResetGridPrintParmsDefault();
    qa->SetSqlText(QStringLiteral("SELECT id, name FROM doc ORDER BY id"));
    // Neither 0 nor 1, so a runner that was never called cannot pass for a setting that was read.
    int landscapeSeen = -1;
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        auto& report = dynamic_cast<TShowQueryForm&>(window);
        // The runner notes the orientation the window opened with and then changes it. Over the
        // three calls it sees 0, then 1 read back under the key, then 0 again without a key.
        landscapeSeen = report.PrintParms().Orientation;
        report.PrintParms().Orientation = 1;
        return int(QDialog::Rejected);
    });
    QueryReportKey() = QStringLiteral("Сводная_ведомость1");
    ShowQueryReport(qa.get(), QStringLiteral("Свод"));
    EXPECT_EQ(landscapeSeen, 0);
    EXPECT_EQ(
        program.ReadString(QStringLiteral("ShowQuery_Сводная_ведомость1"), QStringLiteral("Orientation"), QString()),
        QStringLiteral("Landscape"));
    EXPECT_TRUE(QueryReportKey().isEmpty());

    // The first call used up the key, so it has to be set again to reach the same section.
    QueryReportKey() = QStringLiteral("Сводная_ведомость1");
    ShowQueryReport(qa.get(), QStringLiteral("Свод"));
    EXPECT_EQ(landscapeSeen, 1);
    // Without a key nothing is written under any report's section.
    ShowQueryReport(qa.get(), QStringLiteral("Свод"));
    // The landscape setting belongs to the keyed report and does not leak into a window without a
    // key.
    EXPECT_EQ(landscapeSeen, 0);
    EXPECT_FALSE(program.SectionExists(QStringLiteral("ShowQuery_")));
    SetModalRunner(previous);
    ResetGridPrintParmsDefault();
    SetProgramSettings(nullptr);
}

// The caller's button stands where the hidden filter button was; a click
// runs the caller's handler and never the window's filter.
TEST_F(SavedReports, the_query_report_with_a_button_of_the_callers_runs_the_callers_handler)
{
    qa->SetSqlText(QStringLiteral("SELECT id, name FROM doc ORDER BY id"));
    int clicks = 0;
    QString text;
    bool visible = false;
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
        window.show();
        QApplication::processEvents();
        QAction* button = dynamic_cast<TShowQueryForm&>(window).Button(QStringLiteral("BtnFilter"));
        visible = button->isVisible();
        text = button->text();
        QWidget* tool = nullptr;
        // An action can be attached to menus as well as toolbars; the widget sitting directly on a
        // toolbar is the button a user would click.
        for (QObject* object : button->associatedObjects())
            if (auto* widget = qobject_cast<QWidget*>(object);
                widget && qobject_cast<QToolBar*>(widget->parentWidget()))
                tool = widget;
        // A real click also proves that the button takes the mouse; without a tool button the
        // action is triggered directly.
        if (tool)
            QTest::mouseClick(tool, Qt::LeftButton);
        else
            button->trigger();
        return int(QDialog::Rejected);
    });
    TShowQueryForm window;
    ShowQueryReportEx(qa.get(), QStringLiteral("Выплаты"), QStringLiteral("Расшифровка"), &window, [&] { ++clicks; });
    SetModalRunner(previous);
    EXPECT_TRUE(visible);
    EXPECT_EQ(text, QStringLiteral("Расшифровка"));
    // One click must run the handler once, not twice through a second connection.
    EXPECT_EQ(clicks, 1);
}

} // namespace
