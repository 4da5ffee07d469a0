/*
 * Drives the windows around a summary sheet end to end: the run window with its report, workbook
 * and print, the grouping editor, the cards of a sheet and a column, and the summaries by
 * employee. SetUp() puts one sheet with two columns into the test database, and Item() turns that
 * row into the cached sheet object that the run window works on. The tests then click and type as
 * a clerk would and check the result in grid models, printed pages, settings or the database row.
 * The sheet list, calculation month, rights and program settings are global, so SetUp() sets what
 * the windows need and TearDown() undoes it. Modal windows block the call that opens them, so
 * their drivers have to be installed before the click.
 */
#include "payroll/reports/gui/svrepform.h"

#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/comp/lwfldlookup.h"
#include "libmain/comp/monthyearedit.h"
#include "libmain/db/queryutils.h"
#include "libmain/db/runquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/memtable/mtable.h"
#include "libmain/print/engine/printerpreview.h"
#include "libmain/print/gui/gridtoexcel.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/settings/lwsqlinifile.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/core/zprights.h"
#include "payroll/reports/gui/empsummarywindows.h"
#include "payroll/reports/gui/formhsvod.h"
#include "payroll/reports/gui/gridprintgroups.h"
#include "payroll/reports/gui/qgrpedtform.h"
#include "payroll/reports/gui/svodcolumns.h"
#include "payroll/reports/svoddefs.h"
#include "payroll/work/svodsheets.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/libmain/print/engine/pagereader.h"
#include "tests/payroll/paydatabase.h"
#include "tests/payroll/reports/svodfixture.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"
#include "tests/support/xlsxread.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Sheet "Свод «О'Нил»; --" with the columns "Начислено" (accruals) and
// "Все коды", over the month of svodfixture.h, with program settings of
// its own.
class SvodWindows : public PayrollDatabaseTest {
protected:
    // The order matters: the base class comes first because Exec() and Scalar() need its database,
    // the sheet comes before its columns because they store its ID, and the globals are read into
    // members before they are overwritten.
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        FillSvodMonth([this](const QString& sql) { Exec(sql); });
        // The doubled apostrophe is SQL quoting, so the stored name is Свод «О'Нил»; --. Its
        // quote, semicolon and dashes would break any statement that pasted the name in unquoted.
        // In the Groups text the part before the first colon lists the grouping attributes and the
        // next part the sum columns, so this sheet groups by vPodr and FIO and shows Rez0 and
        // Rez1.
        sheet = Scalar(QStringLiteral("INSERT INTO ZpHSvod(Name, Groups, Nulls, ShowSums) VALUES"
                                      " ('Свод «О''Нил»; --', 'vPodr,FIO:Rez0,Rez1:', 0, 1) RETURNING ID"))
                    .toInt();
        // NuTypes is a sum of bits, one for each code type: 1 takes the first type only. 0 sets no
        // restriction, just as an empty NuCodes admits all codes.
        Exec(QStringLiteral("INSERT INTO ZpLSvod(hCode, Name, NuCodes, NuTypes) VALUES (%1, 'Начислено', '', 1),"
                            " (%1, 'Все коды', '', 0)")
                 .arg(sheet));
        // The settings get a raw pointer while the fixture keeps ownership, so TearDown() has to
        // reset it to null before the member is destroyed.
        program = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        SetProgramSettings(program.get());
        // March 2024 becomes the period that the run window starts with; the printed heading and
        // the period test both count on it.
        month = ZpCurrent().CurCalcMY;
        ZpCurrent().CurCalcMY = TDateTime::FromDate(2024, 3, 1);
        rights = ZpRights().Value(TZpRights::SheetSettings);
        ZpRights().SetValue(TZpRights::SheetSettings, true);
    }
    // The sheet list outlives a test. Without Clear() a later test whose sheet got the same ID
    // would find this test's item instead of reading its own row.
    void TearDown() override
    {
        SvodRep().Clear();
        ZpRights().SetValue(TZpRights::SheetSettings, rights);
        ZpCurrent().CurCalcMY = month;
        SetProgramSettings(nullptr);
        PayrollDatabaseTest::TearDown();
    }
    // Returns the cached item if there is one and otherwise reads the row and adds it to the list.
    // Changes made to the row by SQL after the first call are therefore not seen here until
    // SvodRep().Clear(); a test that prepares the row must do so before calling this.
    TSvodRepItem* Item()
    {
        if (TSvodRepItem* item = SvodRep().Find(sheet))
            return item;
        TLwQuery record;
        record.SetSql({QStringLiteral("SELECT * FROM ZpHSvod WHERE ID=:id")});
        record.SetParam(QStringLiteral("id"), sheet);
        RunQuery(&record, true);
        return SvodRep().AddFromRecord(record);
    }
    // Takes the rows in model order, total rows included, so a comparison also checks sorting and
    // the number of rows. Padding around the texts is trimmed away.
    static QStringList Column(QAbstractItemModel* model, int column)
    {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row)
            texts << model->data(model->index(row, column)).toString().trimmed();
        return texts;
    }
    // Header texts are not trimmed or joined: a two-line header keeps its line break and must be
    // compared with it.
    static QStringList Headers(QAbstractItemModel* model)
    {
        QStringList texts;
        for (int c = 0; c < model->columnCount(); ++c)
            texts << model->headerData(c, Qt::Horizontal).toString();
        return texts;
    }

    int sheet = 0;
    // Declared before the settings object, so it is destroyed after it and the directory still
    // exists while that object goes away.
    QTemporaryDir dir;
    std::unique_ptr<TLwSqlIniFile> program;
    // The calculation month found by SetUp(), put back by TearDown().
    TDateTime month;
    bool rights = false;
};

} // namespace

// The report exists only while the click on the run button is being handled, so the callback
// copies what it sees into local variables and the checks follow after the click.
TEST_F(SvodWindows, the_run_shows_the_grouped_report_that_reads_back_from_its_workbook)
{
    TSvRepForm form;
    form.SetItem(Item());
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Свод «О'Нил»; --"));
    EXPECT_EQ(form.Pages()->tabText(0), QStringLiteral("Фильтр"));
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    Shot(form, "svrepform");
    QStringList headers;
    QStringList names;
    QStringList totals;
    QJsonObject book;
    QStringList printed;
    // An ASSERT in this lambda leaves only the lambda. If the export fails, the print is skipped,
    // yet the checks after the click still run and report what was not collected.
    form.OnReport = [&](TGridPrintGroups& view) {
        view.resize(900, 300);
        view.show();
        QApplication::processEvents();
        QAbstractItemModel* model = view.Grid()->model();
        headers = Headers(model);
        names = Column(model, 1);
        // The last column is "Все коды"; taking it by count keeps this line independent of the
        // number of grouping columns.
        totals = Column(model, model->columnCount() - 1);
        Shot(view, "svodreport");
        TGridToExcel excel(view.GetGrid(), view.PrintParms());
        excel.Caption = view.ReportCaption();
        excel.WithCaption = true;
        const QString path = dir.filePath(QStringLiteral("svod.xlsx"));
        ASSERT_TRUE(excel.ExportToFile(path));
        book = ReadXlsx(path);
        // The print: the pages the recorder holds, read back as text.
        // The program shows the pages in its preview window; the clerk reads
        // them there and closes it.
        FreeTakenPrinterPreview();
        {
            // The preview is modal, so trigger() below does not return until this handler has
            // closed it. The inner block limits the driver to this one print.
            const ModalDriver clerk([&](QDialog& dialog) {
                auto* preview = qobject_cast<TPreviewForm*>(&dialog);
                ASSERT_TRUE(preview) << dialog.objectName().toStdString();
                TPrinterPreview* recorder = preview->PreviewBox()->Recorder();
                for (int i = 0; i < recorder->PageCount(); ++i) {
                    PageReader reader;
                    // GetPage() counts from 0 while the reader's page numbers count from 1, hence
                    // the shift.
                    reader.Read(recorder->GetPage(i), i + 1);
                    printed << reader.PageTexts(i + 1);
                }
                preview->findChild<QAction*>(QStringLiteral("BtnClose"))->trigger();
            });
            view.Button(QStringLiteral("BtnPrintAll"))->trigger();
            // Exactly one modal window may appear; a second one, such as an error message, would
            // raise the count.
            EXPECT_EQ(clerk.Runs(), 1);
        }
        FreeTakenPrinterPreview();
        view.close();
    };
    QTest::mouseClick(form.BtnOk(), Qt::LeftButton);
    EXPECT_EQ(headers, (QStringList{"Подразделение", "Работник", "Начислено", "Все коды"}));
    // Four rows: two employees, then the department total and the grand total, which have no
    // employee name.
    EXPECT_EQ(names, (QStringList{"Иванов", "Петров", "", ""}));
    ASSERT_EQ(totals.size(), 4);
    EXPECT_FALSE(book.contains(QStringLiteral("error")));
    // The cells are flattened into one text, so the searches below do not depend on where in the
    // workbook a value stands.
    const QString cells = QString::fromUtf8(QJsonDocument(book.value(QStringLiteral("cells")).toObject()).toJson());
    EXPECT_TRUE(cells.contains(QStringLiteral("Всего по Администрация города")));
    EXPECT_TRUE(cells.contains(QStringLiteral("ИТОГО")));
    EXPECT_TRUE(cells.contains(QStringLiteral("1873")));
    EXPECT_TRUE(cells.contains(QStringLiteral("Свод «О'Нил»; --")));
    // The run's work table must be gone once the report is closed.
    EXPECT_FALSE(TableExists(QStringLiteral("SvTmp")));
    // Unlike the workbook check, this compares whole printed texts: contains() on a string list
    // needs an equal element, so the two spaces in the period line count as well.
    for (const QString& text :
         {QStringLiteral("Свод «О'Нил»; --"), QStringLiteral("В периоде: с Марта 2024г.  По Март 2024г."),
          QStringLiteral("с группировкой по: Работнику"), QStringLiteral("Всего по Администрация города"),
          QStringLiteral("ИТОГО"), QStringLiteral("Иванов"), QStringLiteral("Все коды")})
        EXPECT_TRUE(printed.contains(text)) << text.toStdString() << " in " << printed.join(u'|').toStdString();
}

// The window starts with March 2024 at both ends, so the first check covers equal months, which
// are allowed. An end in February disables the run button and an end in April enables it again.
TEST_F(SvodWindows, the_run_waits_for_a_period_whose_end_is_not_before_its_start)
{
    TSvRepForm form;
    form.SetItem(Item());
    form.show();
    EXPECT_TRUE(form.BtnOk()->isEnabled());
    form.EEndPer()->SetDate(TDateTime::FromDate(2024, 2, 1));
    // The handler is called by hand after SetDate(), so the test does not depend on the editor
    // announcing a change made from code.
    form.eBegPerChange();
    EXPECT_FALSE(form.BtnOk()->isEnabled());
    form.EEndPer()->SetDate(TDateTime::FromDate(2024, 4, 1));
    form.eBegPerChange();
    EXPECT_TRUE(form.BtnOk()->isEnabled());
}

TEST_F(SvodWindows, the_result_and_grouping_kinds_are_kept_per_sheet_and_the_default_is_not_written)
{
    {
        TSvRepForm form;
        form.SetItem(Item());
        form.show();
        // One step down moves a box from index 0 to index 1, which gives the stored text "1;1"
        // below.
        QTest::keyClick(form.EMYType(), Qt::Key_Down);
        QTest::keyClick(form.EGrpType(), Qt::Key_Down);
        // The window is left through Cancel, which shows that the two kinds are kept even when no
        // report was run.
        QTest::mouseClick(form.BtnCancel(), Qt::LeftButton);
    }
    const QString key = QStringLiteral("Своды_") + QString::number(sheet);
    EXPECT_EQ(program->ReadString(QStringLiteral("Сводные ведомости"), key, QString()), QStringLiteral("1;1"));
    // Forces the next Item() to build the sheet anew. With the cached item the second window would
    // show 1 and 1 from memory, and the test would prove nothing about the settings.
    SvodRep().Clear();
    {
        TSvRepForm form;
        form.SetItem(Item());
        EXPECT_EQ(form.EMYType()->currentIndex(), 1);
        EXPECT_EQ(form.EGrpType()->currentIndex(), 1);
        form.show();
        QTest::keyClick(form.EMYType(), Qt::Key_Up);
        QTest::keyClick(form.EGrpType(), Qt::Key_Up);
        QTest::mouseClick(form.BtnCancel(), Qt::LeftButton);
    }
    // Going back to 0 and 0 removes the stored entry instead of writing "0;0", so a sheet left at
    // its defaults leaves no trace in the settings.
    EXPECT_FALSE(program->ValueExists(QStringLiteral("Сводные ведомости"), key));
}

// The ID lies beyond the sheet just inserted, so no row is found. The call must end with the
// message alone; no driver is installed here that could close a window.
TEST_F(SvodWindows, a_sheet_that_cannot_be_read_opens_nothing)
{
    OpenSvodSheet(nullptr, sheet + 100);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Невозможно прочитать настройку свода!")});
}

// Saving compares the layout read when the sheet was loaded with the one now in the database, and
// refuses if they differ. The item is therefore loaded before the other clerk's UPDATE, so that it
// holds the old text.
TEST_F(SvodWindows, saving_the_layout_never_overwrites_another_clerks_change_unseen)
{
    TSvRepForm form;
    form.SetItem(Item());
    form.show();
    // The other clerk saves his layout of the sheet meanwhile.
    Exec(QStringLiteral("UPDATE ZpHSvod SET Groups='FIO:Rez1:' WHERE ID=%1").arg(sheet));
    // Changes the layout in memory only; RefreshLists() then brings the editor's lists in line
    // with it before saving.
    form.Groups().ApplyLayout(QStringLiteral("vKat:Rez0:"));
    form.Editor()->RefreshLists();
    form.nSaveSetClick();
    ASSERT_EQ(dialogs_.MessageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs_.MessageTexts()[0].startsWith(QStringLiteral("Настройку свода уже изменил другой пользователь")));
    // The refused save must leave the other clerk's row exactly as it was.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Groups FROM ZpHSvod WHERE ID=%1").arg(sheet)), QStringLiteral("FIO:Rez1:"));
    // Read again, the clerk sees the other's layout and saves his own over it.
    form.nRefreshSetClick();
    // Every column is shown again after reading.
    EXPECT_EQ(form.Groups().GetLayoutText(), QStringLiteral("FIO:Rez1,Rez0:"));
    form.Groups().ApplyLayout(QStringLiteral("vKat:Rez0:"));
    form.Editor()->RefreshLists();
    form.nSaveSetClick();
    // Still the single message of the first attempt: after the refresh the stored layout matches
    // the one read, so this save goes through without a warning.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1);
    // Only the grouping has changed; the 0 and 1 behind it are the Nulls and ShowSums values from
    // SetUp().
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT Groups || '/' || Nulls || '/' || ShowSums FROM ZpHSvod WHERE ID=%1").arg(sheet)),
        QStringLiteral("vKat:Rez0:/0/1"));
}

// Works without a sheet or a run window: the groups are built from specifications and handed to
// the editor, which changes that same object directly. The layout text is read after each step to
// see what the editor did.
TEST_F(SvodWindows, the_editor_changes_the_grouping_with_marks_and_undoes_back_to_the_attached_state)
{
    TQGroups groups;
    groups.GrpFields.LoadSpecs(SvodGroupSpecs());
    // The second part of a specification, Rez0 or Rez1, is the name by which layout texts refer to
    // the column.
    groups.SumFields.LoadSpecs({QStringLiteral("Начислено;Rez0;Sum0;Curr"), QStringLiteral("Все;Rez1;Sum1;Curr")});
    groups.ApplyLayout(QStringLiteral("vPodr,FIO:Rez0,Rez1:"));
    groups.SetReportId(QStringLiteral("Свод"));
    TQGrpEdtForm editor;
    // The editor keeps using this object and Cancel writes into it, so the groups are declared
    // first and outlive the editor.
    editor.SetGroups(&groups);
    editor.show();
    QApplication::processEvents();
    EXPECT_FALSE(editor.ESumDetailed()->isVisible());
    Shot(editor, "qgrpedtform");
    TGridGrpEdtGrp* grouping = editor.GrpList();
    TGridGrpEdtSum* sums = editor.SumList();
    QAbstractItemModel* model = grouping->Grid()->model();
    // The list shows all available attributes, not just the two chosen ones, so that further ones
    // can be ticked.
    ASSERT_EQ(model->rowCount(), 18);
    EXPECT_EQ(sums->Grid()->model()->rowCount(), 2);
    // Both lists are the one mark list over the groups' items.
    EXPECT_EQ(static_cast<TGridGrpEdt*>(sums)->Groups(), &groups);
    // The first rows are the chosen attributes, in their order.
    EXPECT_EQ(model->data(model->index(0, 2)).toString().trimmed(), QStringLiteral("Подразделение"));
    // "Все выкл" on the sums: the report keeps its attributes only.
    editor.SumList()->SetAllMark(false);
    // An empty sum part keeps its place between the two colons, so the text still has three parts.
    EXPECT_EQ(groups.GetLayoutText(), QStringLiteral("vPodr,FIO::"));
    // Space on the third attribute (category) ticks it.
    editor.GrpList()->Grid()->setFocus();
    // Record 3 follows the two chosen attributes and is still unticked. Ticking it appends a name
    // to the first part, which the check sees as a comma after FIO.
    editor.GrpList()->MTable()->SetRecNo(3);
    editor.GrpList()->ToggleMark(editor.GrpList()->MTableMark()->Index());
    EXPECT_TRUE(groups.GetLayoutText().startsWith(QStringLiteral("vPodr,FIO,")));
    QTest::mouseClick(editor.CBNulls(), Qt::LeftButton);
    EXPECT_TRUE(groups.DisplayNulls);
    // Cancel takes back all three changes at once, the sums, the third attribute and the nulls
    // box, and returns to the state the groups had when they were attached.
    editor.BtnCancelClick();
    EXPECT_EQ(groups.GetLayoutText(), QStringLiteral("vPodr,FIO:Rez0,Rez1:"));
    EXPECT_FALSE(groups.DisplayNulls);
    EXPECT_FALSE(editor.CBNulls()->isChecked());
}

TEST_F(SvodWindows, the_summary_by_employees_and_the_turnover_open_over_the_month)
{
    // Code 204 and its result of 70 for employee 2 are added for this test alone; the turnover
    // further down lists one employee and the total row.
    Exec(QStringLiteral("INSERT INTO ZpNu(Code, NuType, Name) VALUES (204, 1, 'Жилье');"
                        "INSERT INTO ZpRez(EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez) VALUES"
                        " (2, 204, DATE '2024-03-01', DATE '2024-03-01', 1, 70)"));
    TGridSvVedByEmp summary;
    // Going through a const reference to the base class also checks at compile time that the
    // summary is a TGridEmpSummary and that its month filter can be reached from a const object.
    const TGridEmpSummary& common = summary;
    EXPECT_NE(common.FltCalcMY(), nullptr);
    // Both flags have to be set before Execute(). No driver for dialogs is installed, so the grid
    // must open without asking anything.
    summary.IsChild = true;
    summary.Filtered = false;
    summary.Execute();
    QApplication::processEvents();
    QAbstractItemModel* model = summary.Grid()->model();
    EXPECT_EQ(Column(model, 0), (QStringList{"Иванов", "Петров", "ВСЕГО:"}));
    const QStringList headers = Headers(model);
    // A header has two lines, the group of codes above and the code or the group's total below.
    EXPECT_TRUE(headers.contains(QStringLiteral("Начислено\n101 Оклад")));
    EXPECT_TRUE(headers.contains(QStringLiteral("Удержано\nВсего")));
    summary.resize(1000, 300);
    Shot(summary, "svvedbyemp");
    summary.close();

    TGridOborbyempOneNu turnover;
    turnover.IsChild = true;
    turnover.Filtered = false;
    turnover.Execute();
    QApplication::processEvents();
    // The model belongs to its window, so it has to be fetched again for the second grid.
    model = turnover.Grid()->model();
    EXPECT_EQ(Column(model, 0), (QStringList{"Петров", "ВСЕГО:"}));
    EXPECT_TRUE(turnover.windowTitle().startsWith(QStringLiteral("Оборотная ведомость по ")));
    Shot(turnover, "oborbyemp");
    turnover.close();
}

// The smallest ID is the column inserted first, "Начислено", with NuTypes 1. Its first box is
// ticked at the start; ticking the second adds 2, and 1 + 2 gives the stored 3.
TEST_F(SvodWindows, the_column_card_stores_the_ticked_code_types_and_the_checked_codes)
{
    const int column = Scalar(QStringLiteral("SELECT MIN(ID) FROM ZpLSvod WHERE hCode=%1").arg(sheet)).toInt();
    TTableRec rec(database_.DatabaseName(), QStringLiteral("ZpLSvod"), QStringLiteral("ID"));
    ASSERT_TRUE(rec.ReadByKey(column));
    TFormLSvod card;
    // The card edits the record it is given, so the row must have been read by key before.
    card.OpenWith(kOpChange, &rec);
    card.show();
    QApplication::processEvents();
    EXPECT_TRUE(card.TypeBox(0)->isChecked());
    QTest::mouseClick(card.TypeBox(1), Qt::LeftButton);
    card.ECodes()->setFocus();
    TypeText(card.ECodes(), QStringLiteral("101,201"));
    Shot(card, "formlsvod");
    QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NuTypes || '/' || NuCodes FROM ZpLSvod WHERE ID=%1").arg(column)),
              QStringLiteral("3/101,201"));
}

// The columns are deleted first, and the sheet's kind is changed so that there is something to
// save. MYType still being 0 in the database proves that the refusal came before the row was
// written.
TEST_F(SvodWindows, a_sheet_without_columns_is_not_saved)
{
    Exec(QStringLiteral("DELETE FROM ZpLSvod WHERE hCode=%1").arg(sheet));
    TTableRec rec(database_.DatabaseName(), QStringLiteral("ZpHSvod"), QStringLiteral("ID"));
    ASSERT_TRUE(rec.ReadByKey(sheet));
    TFormHSvod card;
    card.OpenWith(kOpChange, &rec);
    card.show();
    QApplication::processEvents();
    Shot(card, "formhsvod");
    EXPECT_TRUE(card.EShortFlt()->parentWidget()->isVisible());
    QTest::keyClick(card.EMYType(), Qt::Key_Down);
    QTest::mouseClick(card.BtnOk(), Qt::LeftButton);
    EXPECT_TRUE(dialogs_.MessageTexts().contains(
        QStringLiteral("Для правильной работы сводной ведомости\r\n необходимо добавить хотя бы одну колонку")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MYType FROM ZpHSvod WHERE ID=%1").arg(sheet)), QStringLiteral("0"));
}

TEST_F(SvodWindows, the_column_list_names_codes_and_types_and_a_new_sheet_starts_with_its_defaults)
{
    TGridLSvod list;
    // The sheet's ID limits the list to its own columns and must be set before Execute() reads
    // them.
    list.SetMasterValue(sheet);
    list.IsChild = true;
    list.Execute();
    QApplication::processEvents();
    QAbstractItemModel* model = list.Grid()->model();
    // The list does not follow the order of insertion, in which "Начислено" came first. The other
    // two columns spell out the stored values: an empty code list and type 0 both read "все", type
    // 1 reads "Начисления".
    EXPECT_EQ(Column(model, 0), (QStringList{"Все коды", "Начислено"}));
    EXPECT_EQ(Column(model, 1), (QStringList{"все", "все"}));
    EXPECT_EQ(Column(model, 2), (QStringList{"все", "Начисления"}));
    list.close();

    TTableRec rec(database_.DatabaseName(), QStringLiteral("ZpHSvod"), QStringLiteral("ID"));
    ASSERT_TRUE(rec.ReadByKey(sheet));
    // Values other than the defaults are put into the record first, so that the 0 and 1 expected
    // below can only come from BeforeOperation(). Nothing is written to the database here.
    rec.FieldByName(QStringLiteral("Nulls"))->SetAsInteger(1);
    rec.FieldByName(QStringLiteral("ShowSums"))->SetAsInteger(2);
    TGridSvodRef_ sheets;
    sheets.SetDataRecord(&rec);
    int code = kOpAdd;
    QVariant key;
    sheets.BeforeOperation(code, key);
    EXPECT_EQ(rec.FieldByName(QStringLiteral("Nulls"))->GetAsInteger(), 0);
    EXPECT_EQ(rec.FieldByName(QStringLiteral("ShowSums"))->GetAsInteger(), 1);
    // The record belongs to the test, so the grid gives up its pointer before either is destroyed.
    sheets.SetDataRecord(nullptr);
}

TEST_F(SvodWindows, the_main_menus_sheet_opens_its_run_window)
{
    // The hook is called further down, so the test stops here if none is set.
    ASSERT_TRUE(bool(OpenSvodSheetHook()));
    EXPECT_EQ(SvodRefWindows().Card, QStringLiteral("TFormHSvod"));
    QString title;
    ModalSteps user;
    // The step waits for a window with this object name and cancels it. It must be started before
    // the hook is called, because the hook returns only when the window has closed.
    user.Then(QStringLiteral("SvRepForm"), [&](QWidget* w) {
        title = w->windowTitle();
        QTest::mouseClick(static_cast<TSvRepForm*>(w)->BtnCancel(), Qt::LeftButton);
    });
    user.Start();
    OpenSvodSheetHook()(sheet);
    EXPECT_EQ(user.Done(), 1);
    EXPECT_EQ(title, QStringLiteral("Свод «О'Нил»; --"));
}

// The settings say "0;0" while the row says 1 and 1. With the short filter on, the row wins. Both
// are written before Item() because the kinds are settled when the item is built.
TEST_F(SvodWindows, a_sheet_with_the_short_filter_takes_its_own_kinds_and_offers_only_the_category)
{
    Exec(QStringLiteral("UPDATE ZpHSvod SET IsShortFlt=1, MYType=1, GrpType=1 WHERE ID=%1").arg(sheet));
    program->WriteString(QStringLiteral("Сводные ведомости"), QStringLiteral("Своды_") + QString::number(sheet),
                         QStringLiteral("0;0"));
    TSvodRepItem* item = Item();
    EXPECT_TRUE(item->IsShortFlt);
    EXPECT_EQ(item->MYType, 1);
    EXPECT_EQ(item->GrpType, 1);
    QStringList offered;
    // What the user sees: the fields shown, in the groups shown.
    std::function<void(TFltField*)> walk = [&](TFltField* field) {
        // A hidden field ends the walk for its whole branch, so a visible field inside a hidden
        // group is not counted as offered.
        if (!field->UsrVisible())
            return;
        // Only fields without subfields are recorded; a group's own title is not something the
        // user can fill in.
        if (field->SubCount() == 0)
            offered << field->Title();
        for (int i = 0; i < field->SubCount(); ++i)
            walk(field->SubFields(i));
    };
    for (int i = 0; i < item->Filter->Count(); ++i)
        walk(item->Filter->Fields(i));
    EXPECT_EQ(offered, QStringList{QStringLiteral("Категория")});
}
