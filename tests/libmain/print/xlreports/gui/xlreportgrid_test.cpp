/*
 * Exercises the list of Excel reports against a real database: which rows it shows, how its text
 * filter narrows them, how marked reports travel through folders and back, and how rights and an
 * installed editor change what may be done. The fixture opens one list for workstation ZP after
 * seeding the tables, and the tests read it through the grid's model or check the tables with SQL.
 * Rights must be set before Execute, and tests that need other rights or an editor build a list of
 * their own. File dialogs are answered in advance through the fixture's dialogs object.
 */
#include "libmain/print/xlreports/gui/xlreportgrid.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/db/lwquery.h"
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltstring.h"
#include "libmain/forms/childformavto.h"
#include "libmain/print/xlreports/xlexchange.h"
#include "libmain/print/xlreports/xlreporteditor.h"
#include "libmain/rights/usrright.h"
#include "libmain/rights/usrrights.h"
#include "tests/libmain/print/xlreports/xlfixture.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QTest>

namespace {

using xltest::kNasty;

// The fixture's report "Мой отчет" and a second one whose name no folder
// can hold, of the workstation "ZP"; a third of another workstation.
class ReportList : public xltest::XLReportDb {
protected:
    void SetUp() override
    {
        XLReportDb::SetUp();
        previousArm = CurArmLabel();
        CurArmLabel() = QStringLiteral("ZP");
        // The name holds a slash and a colon to test folder naming, and the script holds the
        // awkward text to test both the filter and the round trip through files.
        second = admin
                     .ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Comm, QueryBefore) "
                                                "VALUES ('Отчет 2/итог:А', 'ZP', 'второй', $1) RETURNING ID"),
                                 {QStringLiteral("SELECT ") + kNasty})
                     .ValueAt(0, 0)
                     .toInt();
        // Belongs to another workstation, so it must not turn up in any result of Names().
        admin.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Чужой', 'BUH')"));
        ASSERT_TRUE(exchange.isValid());
        list = std::make_unique<TXLReportGrid>();
        list->IsChild = true;
        list->SetRights(GetXLRights(nullptr, QStringLiteral("Справочники")));
        list->Execute();
        list->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The list goes first, while the workstation label and the database it was opened with are
        // still there.
        list.reset();
        CurArmLabel() = previousArm;
        XLReportDb::TearDown();
    }
    // Reads the first column in the order of the grid, so comparisons with it check sorting as
    // well as content.
    QStringList Names()
    {
        QStringList names;
        QAbstractItemModel* model = list->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, 0)).toString().trimmed();
        return names;
    }
    int Count(const char* sql) { return admin.Exec(QString::fromUtf8(sql)).ValueAt(0, 0).toInt(); }

    QString previousArm;
    int second = 0;
    QTemporaryDir exchange;
    std::unique_ptr<TXLReportGrid> list;
};

TEST_F(ReportList, shows_the_reports_of_this_workstation_and_the_utilities_menu)
{
    // The first 12 characters are exactly "Excel отчеты"; whatever follows in the title is left
    // open.
    EXPECT_EQ(list->windowTitle().left(12), QStringLiteral("Excel отчеты"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Мой отчет"), QStringLiteral("Отчет 2/итог:А")}));
    QAbstractItemModel* model = list->Grid()->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions.mid(0, 3), (QStringList{QStringLiteral("Наименование"), QStringLiteral("Активный лист"),
                                               QStringLiteral("Макрос до")}));
    EXPECT_TRUE(captions.contains(QStringLiteral("Версия")));
    EXPECT_TRUE(list->MultiExportItem()->isVisible());
    EXPECT_TRUE(list->MultiImportItem()->isVisible());
    Shot(*list, "xlreportgrid");

    // "Текст запроса" finds the text in the scripts, quote and all.
    auto* body = list->findChild<TFltString*>(QStringLiteral("FltBody"));
    ASSERT_NE(body, nullptr);
    // Setting the text and switching the filter on changes nothing in the grid by itself; the rows
    // are compared after Reopen. The filter stays on for the second search, which only replaces
    // the text.
    body->SetRowText(0, QStringLiteral("О'Брайен"));
    body->SetIsOn(true);
    list->Reopen();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Отчет 2/итог:А")});
    body->SetRowText(0, QStringLiteral("emp WHERE"));
    list->Reopen();
    EXPECT_EQ(Names(), QStringList{QStringLiteral("Мой отчет")});
}

TEST_F(ReportList, the_marked_reports_go_to_folders_of_their_names_and_come_back)
{
    // Both rows marked as the clerk marks them.
    ILwDBGrid* grid = list->GetGrid();
    ASSERT_NE(grid, nullptr);
    // Marking works on the current row, so the query is moved first and the row marked after each
    // move.
    list->qSelect()->First();
    grid->SetCurrentRowSelected(true);
    list->qSelect()->Next();
    grid->SetCurrentRowSelected(true);
    ASSERT_EQ(grid->GetSelectedCount(), 2);
    // The answer ends with a slash, yet LastMultiDir is expected without it, so the path is
    // normalised before it is kept.
    dialogs.AnswerFile(exchange.path() + QStringLiteral("/"));
    list->MultiExportItem()->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    const QStringList folders = QDir(exchange.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Characters a folder cannot hold become underscores: "Отчет 2/итог:А" turns into "Отчет
    // 2_итог_А".
    EXPECT_EQ(folders, (QStringList{QStringLiteral("Мой отчет"), QStringLiteral("Отчет 2_итог_А")}));
    EXPECT_EQ(list->LastMultiDir, exchange.path());

    // Into cleared tables: every folder under the chosen one.
    admin.Exec(QStringLiteral("DELETE FROM XLReportHdr WHERE Arm = 'ZP'"));
    dialogs.Clear();
    dialogs.AnswerFile(exchange.path());
    list->MultiImportItem()->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Импорт произведен")});
    // The slash and colon are back, so the name is restored from the exported data and not from
    // the folder's name.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Мой отчет"), QStringLiteral("Отчет 2/итог:А")}));
    // The join goes through the new header's ID, so this also proves that the imported queries
    // were attached to the new report.
    EXPECT_EQ(
        Count("SELECT count(*) FROM XLReportQry q JOIN XLReportHdr h ON h.ID = q.HdrCode WHERE h.Name = 'Мой отчет'"),
        2);
    EXPECT_EQ(
        admin.Exec(QStringLiteral("SELECT QueryBefore FROM XLReportHdr WHERE Name = 'Отчет 2/итог:А'")).TextAt(0, 0),
        QStringLiteral("SELECT ") + kNasty);

    // A folder without reports says so.
    dialogs.Clear();
    // A new empty folder inside an exported one: the search must not climb to the parent, where
    // report files do exist.
    const QString empty = QDir(exchange.path()).filePath(QStringLiteral("Мой отчет/пусто"));
    QDir().mkpath(empty);
    dialogs.AnswerFile(empty);
    list->MultiImportItem()->trigger();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Отсутствуют файлы XLReportHdr.*")});
}

// The editor is installed by the editors' window layer; here a bare card
// stands in for it.
TEST_F(ReportList, without_an_editor_nothing_is_added_and_with_one_a_new_report_is_this_workstations)
{
    EXPECT_FALSE(list->GetOperations().test(kOpAdd));
    EXPECT_FALSE(list->GetOperations().test(kOpChange));
    EXPECT_TRUE(list->GetOperations().test(kOpDelete));

    // The factory is program-wide, so it is set back to null below, or later lists would also
    // offer adding and changing.
    SetXLReportEditor([](QWidget* owner) -> QDialog* {
        auto* card = new TChildFormAvto(owner);
        card->setObjectName(QStringLiteral("FakeEditor"));
        return card;
    });
    // A list of its own, created once the editor is installed; the fixture's list was opened
    // without one.
    TXLReportGrid withEditor;
    withEditor.IsChild = true;
    // With a non-modal card RunAction returns while the card is still open, which lets the test
    // fetch it through CardForm and press OK.
    withEditor.CardsNonModal = true;
    withEditor.SetRights(GetXLRights(nullptr, QStringLiteral("Справочники")));
    withEditor.Execute();
    withEditor.show();
    QApplication::processEvents();
    EXPECT_TRUE(withEditor.GetOperations().test(kOpAdd));
    EXPECT_TRUE(withEditor.GetOperations().test(kOpChange));
    withEditor.RunAction(kOpAdd, false);
    QApplication::processEvents();
    auto* card = qobject_cast<TChildFormAvto*>(withEditor.CardForm());
    ASSERT_NE(card, nullptr);
    QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    QApplication::processEvents();
    SetXLReportEditor(nullptr);
    // The bare card fills in nothing, so the workstation and change date in the new row must come
    // from the list. The empty name sets it apart from the seeded reports.
    EXPECT_EQ(Count("SELECT count(*) FROM XLReportHdr WHERE Arm = 'ZP' AND ChgDate IS NOT NULL AND Name = ''"), 1);
}

TEST_F(ReportList, rights_decide_the_menu_and_whether_the_list_opens)
{
    // Replaces the user's rights with one group holding one right, whose level is picked by its
    // caption from the list of seven. Rights are read when GetXLRights or OpenXLReportList is
    // called, so this must run before them.
    auto rightsWith = [&](const char* level) {
        a->Rights.reset(new TUsrRights());
        TUsrRight* group = a->Rights->AddRight<TUsrRight>();
        group->IsGrp = true;
        group->Name = QStringLiteral("Справочники");
        TUsrRight* r = AddRightOfKind(group->Rights(), 2);
        r->Name = QStringLiteral("Excel отчеты");
        r->SetVarLstText(QStringLiteral("Нет;Просмотр;Добавление;Изменение;Удаление;Импорт;Экспорт"));
        r->SetAsString(QString::fromUtf8(level));
    };
    rightsWith("Удаление");
    TXLReportGrid viewer;
    viewer.IsChild = true;
    viewer.SetRights(GetXLRights(QStringLiteral("Справочники")));
    viewer.Execute();
    // This list is never shown, so its menus are updated by hand; an action's visibility does not
    // depend on a shown window.
    viewer.UpdateMenus();
    // "Удаление" stands just before "Импорт" and "Экспорт" in the list of levels, so neither
    // transfer is granted.
    EXPECT_FALSE(viewer.MultiImportItem()->isVisible());
    EXPECT_FALSE(viewer.MultiExportItem()->isVisible());

    rightsWith("Нет");
    QAction caller(QStringLiteral("Настройка Excel отчетов"));
    EXPECT_FALSE(OpenXLReportList(&caller, QStringLiteral("Справочники")));
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Нет прав на просмотр")});
    // A refusal also hides the action that asked for the list, not only reports the missing right.
    EXPECT_FALSE(caller.isVisible());
    // Drops the rights built here so that they do not outlive the test.
    a->Rights.reset();
}

} // namespace
