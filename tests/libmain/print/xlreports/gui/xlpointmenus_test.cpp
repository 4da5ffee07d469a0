/*
 * Drives report points the way a user does: BindControl ties a menu item or button to a point, the
 * test triggers it, and the outcome is read from recorders that stand in for the document opener
 * and the printer. The fixture binds two reports but links only the first to the user, so tests
 * widen or narrow the offer through Link and direct SQL, then call Refresh when a control is
 * already bound. Modal windows are answered by a ModalDriver callback, which must be in place
 * before the click that opens them. Global hooks and labels replaced in SetUp are put back in
 * TearDown.
 */
#include "libmain/print/xlreports/gui/xlpointmenus.h"

#include "libmain/arm/virtualarm.h"
#include "libmain/print/gui/formselreport.h"
#include "libmain/print/gui/officefiles.h"
#include "libmain/print/xlreports/gui/formxlreport.h"
#include "libmain/settings/lwsqlinifile.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/print/xlreports/xlfixture.h"
#include "tests/support/shots.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

const QString kPoint = QStringLiteral("Тест_Точка");
const QString kFormPoint = QStringLiteral("Тест_Форма");

// The fixture's report "Мой отчет" bound to two points of the workstation
// "ZP": one that runs at once, one through the run window. The point hands
// the report its year.
class PointMenus : public xltest::XLReportDb {
protected:
    void SetUp() override
    {
        XLReportDb::SetUp();
        previousArm = CurArmLabel();
        // The label is shared by the whole program and selects the bindings: with ZP current, the
        // row inserted below for BUH stays out of the offer.
        CurArmLabel() = QStringLiteral("ZP");
        settings = std::make_unique<TLwSqlIniFile>(dir.filePath(QStringLiteral("prog.ini")));
        // Only a raw pointer is handed over and the fixture keeps ownership, so TearDown must set
        // the program settings to null before this member is destroyed.
        SetProgramSettings(settings.get());
        GetXLReportPoints().RegisterPoint(kPoint, QStringLiteral("Картотека"), 0, {0}, {QStringLiteral("Год")});
        GetXLReportPoints().RegisterPoint(kFormPoint, QStringLiteral("Список"), 0, {0}, {QStringLiteral("Год")}, true);
        // Marks the bindings as not yet read, so the rows inserted below are picked up at the next
        // use instead of whatever an earlier test had loaded.
        GetXLReportPoints().Loaded = false;
        // The second report takes its template from the first one's row, so it has a workbook
        // without a second file being prepared.
        other =
            admin
                .ExecParams(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm, Template) "
                                           "SELECT 'Второй', 'ZP', Template FROM XLReportHdr WHERE ID=$1 RETURNING ID"),
                            {hdr})
                .ValueAt(0, 0)
                .toInt();
        // At kPoint the copies differ, 2 for the first report and 3 for the second, so a count
        // seen in a test tells which report it came from. At kFormPoint the second report belongs
        // to BUH, which leaves one report for ZP until a test moves that row.
        admin.ExecParams(QStringLiteral("INSERT INTO XLReportPoint VALUES ('ZP', $1, $3, 'Copies=2'), "
                                        "('ZP', $2, $3, 'Copies=3'), ('ZP', $1, $4, ''), ('BUH', $2, $4, '')"),
                         {hdr, other, kPoint, kFormPoint});
        // The second report is bound but not linked to the user, so it stays hidden until a test
        // calls Link(other).
        Link(hdr);
        // The workbook is read inside the hook, while the report is being shown, so the tests can
        // check cells without touching the path again. Returning true reports success to the
        // caller.
        previousOpener = SetDocumentOpener([this](const QString& path) {
            shown << path;
            shownBook = ReadXlsx(path);
            return true;
        });
        // Each print becomes one string of copies and the dialog flag; "2 0" means two copies
        // without the printer dialog.
        previousPrinter = SetWorkbookPrinter([this](const QString& path, int copies, bool dialog) {
            printed << QStringLiteral("%1 %2").arg(copies).arg(dialog);
            Q_UNUSED(path);
            return true;
        });
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("FormX"));
        // A child widget counts as visible only while its window is shown. Without this call the
        // isVisible checks on buttons would be false whatever the binding did.
        window->show();
    }
    void TearDown() override
    {
        // The bound controls are children of this window and go first, while the hooks, settings
        // and label they were bound under are still in place. The two hooks capture the fixture,
        // so they must be replaced before it is gone.
        window.reset();
        QApplication::processEvents();
        SetDocumentOpener(previousOpener);
        SetWorkbookPrinter(previousPrinter);
        SetProgramSettings(nullptr);
        CurArmLabel() = previousArm;
        XLReportDb::TearDown();
    }
    void Link(int report)
    {
        admin.ExecParams(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) VALUES ('UsrList', $1, "
                                        "'XLReportHdr', $2)"),
                         {a->UserCode(), report});
    }
    // The point's year for every run.
    static void GiveYear(TXLPointControlItem& item) { item.Params.FindByName(QStringLiteral("Год"))->Value = 2023; }
    // Matches the whole caption and gives null when there is none; callers that trigger the result
    // at once rely on the caption being present.
    QAction* Find(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QString previousArm;
    std::unique_ptr<TLwSqlIniFile> settings;
    int other = 0;
    TDocumentOpener previousOpener;
    TWorkbookPrinter previousPrinter;
    QStringList shown;
    QJsonObject shownBook;
    QStringList printed;
    std::unique_ptr<QWidget> window;
};

TEST_F(PointMenus, a_menu_item_carries_the_reports_the_user_may_run_with_the_points_values)
{
    auto* host = new QMenu(window.get());
    QAction* item = host->addAction(QStringLiteral("Отчеты"));
    item->setObjectName(QStringLiteral("nReports"));
    // GiveYear is handed over with the binding and not called here; the year it sets shows up
    // below in cell A1 and in the log of the scripts.
    ASSERT_NE(BindControl(kPoint, item, true, true, GiveYear), nullptr);
    EXPECT_TRUE(item->isVisible());
    ASSERT_NE(item->menu(), nullptr);
    // Only the report the user is linked to.
    ASSERT_EQ(item->menu()->actions().size(), 1);
    QMenu* sub = item->menu()->actions().first()->menu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(item->menu()->actions().first()->text(), QStringLiteral("Мой отчет"));
    QStringList kinds;
    for (QAction* a : sub->actions())
        kinds << a->text();
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Показ"), QStringLiteral("Печать"), QStringLiteral("Настройка")}));

    Find(sub, QStringLiteral("Показ"))->trigger();
    ASSERT_EQ(shown.size(), 1) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Cell(shownBook, "A1"), QStringLiteral("Отчет за 2023 год"));
    EXPECT_EQ(Log(), QStringLiteral("before 2023|after"));
    // Two copies come from the binding's 'Copies=2'; the menu itself asks for no number.
    Find(sub, QStringLiteral("Печать"))->trigger();
    EXPECT_EQ(printed, QStringList{QStringLiteral("2 0")});

    // The link taken away: the item goes with the report.
    admin.Exec(QStringLiteral("DELETE FROM TblToTbl"));
    // The item is not bound again: Refresh alone has to reach controls that are already bound,
    // hide them and empty their submenu.
    ASSERT_TRUE(GetXLReportPoints().Refresh());
    EXPECT_FALSE(item->isVisible());
    EXPECT_TRUE(item->menu()->actions().isEmpty());
}

TEST_F(PointMenus, a_report_with_a_picture_shows_it_in_the_menu_and_one_without_shows_none)
{
    Link(other);
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    admin.ExecParams(QStringLiteral("UPDATE XLReportHdr SET Picture=$1 WHERE ID=$2"), {png, hdr});
    // An empty value rather than NULL: a picture column that is filled but has no bytes must also
    // give an action without an icon.
    admin.ExecParams(QStringLiteral("UPDATE XLReportHdr SET Picture=''::bytea WHERE ID=$1"), {other});
    auto* host = new QMenu(window.get());
    QAction* item = host->addAction(QStringLiteral("Отчеты"));
    ASSERT_NE(BindControl(kPoint, item, true, true), nullptr);
    ASSERT_EQ(item->menu()->actions().size(), 2);
    QAction* second = Find(item->menu(), QStringLiteral("Второй"));
    QAction* mine = Find(item->menu(), QStringLiteral("Мой отчет"));
    ASSERT_TRUE(second && mine);
    EXPECT_TRUE(second->icon().isNull());
    EXPECT_FALSE(mine->icon().isNull());
}

TEST_F(PointMenus, a_button_offers_the_choice_and_remembers_the_last_report)
{
    Link(other);
    auto* button = new QPushButton(QStringLiteral("Отчеты"), window.get());
    button->show();
    button->setObjectName(QStringLiteral("Btn1"));
    TXLPointControlItem* item = BindControl(kPoint, button, true, false, GiveYear);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Reports.size(), 2);
    QStringList offered;
    int copies = 0;
    // The click on the button returns only after the modal window is closed, so this callback does
    // all the work inside it. The cast is unchecked and holds because a point without the run
    // window opens the selection form here.
    ModalDriver driver([&](QDialog& d) {
        auto& form = static_cast<TFormSelReport&>(d);
        for (int i = 0; i < form.EReport()->count(); ++i)
            offered << form.EReport()->itemText(i);
        EXPECT_TRUE(form.BtnPrint()->isVisible());
        // Index 1 is "Мой отчет" with Copies=2, while index 0 is "Второй" with Copies=3. Reading 2
        // afterwards shows that the copy count follows the selected report.
        form.EReport()->setCurrentIndex(1);
        copies = form.ECopyCount()->value();
        Shot(form, "formselreport");
        QTest::mouseClick(form.BtnPrint(), Qt::LeftButton);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Второй"), QStringLiteral("Мой отчет")}));
    EXPECT_EQ(copies, 2) << "the copies of the report chosen";
    EXPECT_EQ(printed, QStringList{QStringLiteral("2 0")});
    // What is stored is the report's ID under the point's own key, not its position, so the choice
    // survives a change in the order of the list.
    EXPECT_EQ(settings->ReadInteger(QStringLiteral("FormSelReport"), kPoint + QStringLiteral("_Last_Report"), 0), hdr);

    // Again: the last one comes preselected; a removed one falls back to the first.
    int preselected = -1;
    driver.SetDrive([&](QDialog& d) {
        preselected = static_cast<TFormSelReport&>(d).EReport()->currentIndex();
        d.reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(preselected, 1);
    // Removes the report from both points, while its ID stays in the settings as the last one
    // used.
    admin.ExecParams(QStringLiteral("DELETE FROM XLReportPoint WHERE RepCode=$1"), {hdr});
    // "Третий" takes the removed report's place, so the list again has two entries. The stored ID
    // matches neither, and the preselected index has to drop from 1 to 0.
    admin.ExecParams(
        QStringLiteral("INSERT INTO XLReportPoint VALUES ('ZP', $1, $2, '')"),
        {admin.Exec(QStringLiteral("INSERT INTO XLReportHdr (Name, Arm) VALUES ('Третий', 'ZP') RETURNING ID"))
             .ValueAt(0, 0),
         kPoint});
    // The user's ID is copied from a link that already exists; max(ID) picks the report inserted
    // just above.
    admin.Exec(QStringLiteral("INSERT INTO TblToTbl (SrcTbl, SrcId, DstTbl, DstId) SELECT 'UsrList', SrcId, "
                              "'XLReportHdr', (SELECT max(ID) FROM XLReportHdr) FROM TblToTbl LIMIT 1"));
    ASSERT_TRUE(GetXLReportPoints().Refresh());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(preselected, 0);

    // A report no longer bound is said so, not skipped without a word.
    dialogs.Clear();
    // The item returned by BindControl is still used after Refresh, here with the ID of a report
    // that has left the point.
    EXPECT_FALSE(item->RunReport(hdr, false, 1, false));
    ASSERT_EQ(dialogs.MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs.MessageTexts().first().contains(QStringLiteral("больше не подключен")));
}

TEST_F(PointMenus, with_the_run_window_one_report_opens_at_once_and_two_are_only_chosen)
{
    auto* button = new QPushButton(QStringLiteral("Отчеты"), window.get());
    button->show();
    TXLPointControlItem* item = BindControl(kFormPoint, button, true, false, GiveYear);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->Reports.size(), 1);
    QStringList opened;
    // Recording class names keeps the order of the windows; each is rejected, so no report is run.
    ModalDriver driver([&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        d.reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{QStringLiteral("TFormXLReport")})
        << dialogs.MessageTexts().join(u'|').toStdString() << errorWindow.join(u'|').toStdString();

    // A second report bound for this workstation: the choice, without the
    // print panel, then the run window.
    admin.Exec(QStringLiteral("UPDATE XLReportPoint SET Arm='ZP' WHERE Arm='BUH'"));
    Link(other);
    ASSERT_TRUE(GetXLReportPoints().Refresh());
    opened.clear();
    // Starts as true, so the final check passes only if the selection form was really seen without
    // its print button.
    bool printPanel = true;
    // One click now calls this twice. Accepting the selection form leads on to the run window,
    // which is then rejected; rejecting the first would end the chain there.
    driver.SetDrive([&](QDialog& d) {
        opened << QString::fromLatin1(d.metaObject()->className());
        if (auto* form = qobject_cast<TFormSelReport*>(&d)) {
            printPanel = form->BtnPrint()->isVisible();
            EXPECT_EQ(form->BtnOk()->text(), QStringLiteral("Выбрать"));
            QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
        } else {
            d.reject();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("TFormSelReport"), QStringLiteral("TFormXLReport")}));
    EXPECT_FALSE(printPanel);
}

TEST_F(PointMenus, a_point_without_reports_hides_its_controls)
{
    admin.Exec(QStringLiteral("DELETE FROM TblToTbl"));
    auto* button = new QPushButton(QStringLiteral("Отчеты"), window.get());
    button->show();
    auto* host = new QMenu(window.get());
    QAction* item = host->addAction(QStringLiteral("Отчеты"));
    // Binding succeeds even with nothing to offer and returns an item, but hides the control. Null
    // is kept for a point name that was never registered, as the last check shows.
    ASSERT_NE(BindControl(kPoint, button, true), nullptr);
    ASSERT_NE(BindControl(kPoint, item, true, true), nullptr);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(BindControl(QStringLiteral("Нет_Такой"), button, false), nullptr);
}

} // namespace
