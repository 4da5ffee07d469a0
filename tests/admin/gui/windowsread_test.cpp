#include "admin/admawp.h"
#include "admin/admmenu.h"
#include "admin/gui/gridcmp.h"
#include "admin/gui/refscommands.h"
#include "admin/gui/userslists.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/forms/formdataset.h"
#include "libmain/refs/gui/refwindows.h"
#include "tests/admin/gui/admstart.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/readablewindow.h"
#include "tests/support/shots.h"
#include "tests/support/unmendedfindings.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Every item of Gatehouse's menu that opens something, chosen by the
// administrator over a database an organisation keeps (its users with their
// full names and logins, its workstations, the versions of its programs),
// with the main window at the size it opens at. Each window the item opens,
// in the frame, on its own or modally, is read as its user reads it
// (readablewindow.h).
class GatehouseWindowsRead : public AdmStartTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        AdmStartTest::SetUp();
        db_.Connection().Exec(QStringLiteral(
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm) VALUES"
            " (701, 'Константинопольская', 'konst', 0, 0, 'Константинопольская Александра Владимировна'),"
            " (702, 'Петров', 'petrov', 0, 0, 'Петров Пётр Петрович');"
            // The administrator's own row has a login: the list shows it.
            "INSERT INTO UsrList (UsrCode, UsrName, ShrName, IsGrp, Del, Comm)"
            " SELECT 703, current_user, 'adm', 0, 0, 'Администратор Константин Константинович';"
            "INSERT INTO DefCmp (CmpKey, Name, Descr, Path, IsGrp) OVERRIDING SYSTEM VALUE VALUES"
            " (1, 'Wagebook', 'Зарплата', '\\', '*'), (2, 'БУХ', 'Бухгалтерия', '\\Wagebook\\', ' ');"
            "SELECT setval(pg_get_serial_sequence('defcmp','cmpkey'), 10);"
            "INSERT INTO DefIni (Name, LongName, Descr, DefVal, Path, IsGrp) VALUES"
            " ('Печать', 'Настройки печати', 'Принтер и поля', NULL, '\\', '*'),"
            " ('Лимит', 'Лимит выплаты', 'Наибольшая сумма к выплате', '1234567.89', '\\Печать\\', ' ');"
            // A dependency as the payroll's books have them.
            "INSERT INTO LwDepend (SrcTbl, SrcCol, DstTbl, DstCol, DstWhere) VALUES"
            " ('Subdivision', 'KeySbd', 'ZpEmp', 'Podr', 'Del=0')"));
    }

    // What the item opened: the windows in the frame and on their own that
    // were not there before, each read; modal ones are read while they run.
    QStringList OpenAndRead(const char* item)
    {
        QStringList findings;
        const auto read = [&findings, item](QWidget& window) {
            QApplication::processEvents();
            Shot(window, QStringLiteral("gatehouse-%1-%2").arg(QLatin1String(item), window.objectName()));
            for (const QString& finding :
                 ReadableWindow(window, {QStringLiteral("Номер процесса"), QStringLiteral("№ Сессии")}).Findings())
                findings << window.objectName() + QStringLiteral(": ") + finding;
        };
        ModalDriver modal([&](QDialog& dialog) {
            read(dialog);
            dialog.reject();
        });
        // Windows that run modally on their own, not through the seam.
        ModalSteps others;
        others.Otherwise([&](QWidget* window) {
            read(*window);
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                QTest::keyClick(window, Qt::Key_Escape);
        });
        others.Start();
        const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
            list.show();
            read(list);
            list.hide();
            return int(QDialog::Rejected);
        });
        QSet<QWidget*> before;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before.insert(window);
        Choose(item);
        SetModalRunner(previous);
        // The users list shows at first only the users with a login; the
        // administrator turns that off to see them all, the long names
        // seeded here among them.
        for (auto* users : form_->findChildren<TGridUsrList*>())
            if (TFltExist* logins = users->LoginFilter(); logins && logins->IsOn()) {
                logins->SetRowText(0, QString());
                users->Reopen();
                QApplication::processEvents();
            }
        read(*form_);
        // The list in the frame, as the guide shows it: its own picture, in
        // few colours.
        if (QMdiSubWindow* frame = form_->MdiArea()->activeSubWindow())
            Shot(
                frame->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither),
                QStringLiteral("gatehouse-%1").arg(QLatin1String(item)));
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window)) {
                read(*window);
                window->hide();
            }
        return findings;
    }
};

// Faults the reader finds in windows not mended yet: none (the walking
// test fails on any finding, and on an entry here the reading no longer
// finds, so the list only shrinks). Each list in the frame takes for its
// columns the room their titles and rows need, and the frame and the main
// window widen to them as far as the screen allows; lists of values show
// one value a line.
const std::vector<UnmendedFinding> kUnmended;

TEST_P(GatehouseWindowsRead, shows_every_caption_and_column_whole_and_its_buttons_in_one_style)
{
    TFormMain& form = Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QStringList findings = OpenAndRead(GetParam());
    EXPECT_EQ(NewOrMendedFindings(QString::fromLatin1(GetParam()), findings, kUnmended), QStringList())
        << form.width() << "×" << form.height();
}

// Items the administrator does not choose on this database: no report
// list, no DOS code page. (The book of payment workplaces and the messages
// are there, and read with the rest.)
const char* const kNotShown[] = {"nVeiwReport", "NDbfDos"};
// Windows not read here: the last starts of programs name the test's own
// program by its whole path; the logins (with the databases each enters),
// the databases and the server's connections list what the whole test
// server holds, which the tests beside this one change while it runs.
const char* const kNotRead[] = {"nglwprograms", "ngSysLogins", "NDatabases", "NProcesses"};

bool Among(const QString& name, const auto& names)
{
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
}

using GatehouseMenu = AdmStartTest;

TEST_F(GatehouseMenu, the_items_the_window_test_passes_by_are_not_there_for_the_administrator)
{
    TFormMain& form = Open();
    for (const char* name : kNotShown) {
        QAction* item = form.Item(QLatin1String(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_FALSE(item->isVisible() && item->isEnabled()) << name;
    }
}

// The items that open windows: every item of the menu with a caption.
std::vector<const char*> ItemNames()
{
    static std::vector<QByteArray> names;
    if (names.empty())
        for (const TAdmMenuEntry& entry : AdmMenuTable())
            if (!entry.Menu.isEmpty() && !entry.Caption.isEmpty() && !Among(entry.Name, kNotShown)
                && !Among(entry.Name, kNotRead))
                names.push_back(entry.Name.toLatin1());
    std::vector<const char*> items;
    for (const QByteArray& name : names)
        items.push_back(name.constData());
    return items;
}

INSTANTIATE_TEST_SUITE_P(Gatehouse, GatehouseWindowsRead, ::testing::ValuesIn(ItemNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
