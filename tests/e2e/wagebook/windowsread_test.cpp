#include "libmain/comp/ilwdbgrid.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwtbitemref.h"
#include "libmain/forms/gridcustomdataset.h"
#include "payroll/core/payrollcommands.h"
#include "payroll/defs/gui/formroleset.h"
#include "payroll/refs/zpplace.h"
#include "tests/e2e/wagebook/wagebookdesk.h"
#include "tests/support/readablewindow.h"
#include "tests/support/unmendedfindings.h"

#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSet>
#include <QTableView>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Wagebook's windows as the clerk with every payroll right reads them over a
// month an organisation really pays (1 234 567,89 in a task and in the
// results): every item of the main menu that opens a window is chosen with
// the main window at the size it opens at, and each window it opens,
// modally or on its own, is read (readablewindow.h).
class WagebookWindowsRead : public WagebookDesk, public ::testing::WithParamInterface<const char*> {
protected:
    void Seed() override
    {
        WagebookDesk::Seed();
        Exec(QStringLiteral(
            "INSERT INTO subdivision (keysbd, shifr, name) VALUES (10, '01', 'Бухгалтерия');"
            "INSERT INTO ZpNu (Code, NuType, Name, Prz, cRound) VALUES"
            " (100, 1, 'Оклад', 257, 2), (200, 2, 'Налог на доходы физических лиц', 256, 2),"
            " (300, 4, 'К выдаче', 256, 2);"
            "INSERT INTO Employee (keyemp, tabnum, family, Name, Patronymic) VALUES"
            " (700, '7001', 'Александрова', 'Екатерина', 'Владимировна'),"
            " (701, '7002', 'Белова', 'Ольга', 'Ивановна');"
            "INSERT INTO ZpEmp (KeyEmp, MainSpr, MainCode, TabNum, Fio, Place, Podr, Clndr, BegDate) VALUES"
            " (1, 3, 700, '7001', 'Александрова Екатерина Владимировна', 1, 10, 1, '2024-03-01'),"
            " (2, 3, 701, '7002', 'Белова Ольга Ивановна', 1, 10, 1, '2024-03-01');"
            "SELECT setval(pg_get_serial_sequence('zpemp', 'keyemp'), 100);"
            "INSERT INTO ZpZdn (EmpCode, NuCode, CalcMY, RepMY, ClcID, pSum, Place, Podr) VALUES"
            " (1, 100, '2024-03-01', '2024-03-01', 1, 1234567.89, 1, 10),"
            " (2, 100, '2024-03-01', '2024-03-01', 1, 30000, 1, 10);"
            "INSERT INTO ZpRez (EmpCode, NuCode, CalcMY, RepMY, ClcID, Rez, Place, Podr) VALUES"
            " (1, 100, '2024-03-01', '2024-03-01', 1, 1234567.89, 1, 10),"
            " (1, 200, '2024-03-01', '2024-03-01', 1, 160494, 1, 10),"
            " (1, 300, '2024-03-01', '2024-03-01', 1, 1074073.89, 1, 10)"));
    }

    // The columns whose format their window gives them, without groups:
    // the results list's results ("#0.00"), the task lists' parameters and
    // sums by hand ("###0.##").
    static QStringList OwnFormats(QWidget& window)
    {
        if (window.objectName() == QLatin1String("GridRes"))
            return {QStringLiteral("Результат")};
        QStringList titles;
        if (!window.objectName().startsWith(QLatin1String("GridZdn")))
            return titles;
        for (auto* view : window.findChildren<TLwDBGrid*>())
            if (ILwDBGrid* grid = SupportsGridView(view))
                for (int i = 0; i < grid->GetColumnCount(); ++i) {
                    TLwGridColumn* column = grid->GetColumn(i);
                    const QString field = grid->GetColumnFieldName(column).toLower();
                    if (field == QLatin1String("pprc") || field == QLatin1String("pdays")
                        || field == QLatin1String("psum") || field == QLatin1String("csum"))
                        titles << grid->GetColumnCaption(column);
                }
        return titles;
    }
    // A list window opens showing a screenful of its rows, not the strip of
    // a few that a window sized by its contents alone shows under its bar
    // (its columns the reader sees in sight or not).
    static QStringList ListRoom(QWidget& window)
    {
        auto* list = qobject_cast<TGridCustomDataSet*>(&window);
        auto* table = list ? qobject_cast<QTableView*>(list->GetGridControl()) : nullptr;
        if (!table || !table->isVisibleTo(&window))
            return {};
        constexpr int kRows = 10;
        const int rows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
        if (rows >= kRows)
            return {};
        return {QStringLiteral("the list shows %1 rows at the window's %2×%3, fewer than %4")
                    .arg(rows)
                    .arg(window.width())
                    .arg(window.height())
                    .arg(kRows)};
    }
    // The lists of codes a settings window shows, typed or chosen
    // ("7812,7814"): codes, no amounts.
    static QStringList CodeLists(QWidget& window)
    {
        QStringList texts;
        if (auto* settings = qobject_cast<TFormRoleSet*>(&window))
            for (auto* box : window.findChildren<QLineEdit*>())
                if (const QString key = box->objectName().mid(1);
                    !box->isReadOnly() && box->objectName().startsWith(u'e') && settings->Button(key))
                    texts << box->text();
        return texts;
    }
    // Reads the window and what the item opened besides it; each finding
    // is one line "<window>: <what>".
    QStringList OpenAndRead(const char* item)
    {
        QStringList findings;
        const auto read = [&findings, item](QWidget& window) {
            QApplication::processEvents();
            Shot(window, QStringLiteral("wagebook-%1-%2").arg(QLatin1String(item), window.objectName()));
            for (const QString& finding :
                 ReadableWindow(window, {}, OwnFormats(window)).NotAmounts(CodeLists(window)).Findings()
                     + ListRoom(window))
                findings << window.objectName() + QStringLiteral(": ") + finding;
        };
        // A list's filter is taken as it stands, so that the list behind it
        // opens; every other window is read and left.
        clerk_.Otherwise([&read](QWidget* window) {
            read(*window);
            if (window->objectName() == QLatin1String("FltForm"))
                Clerk::Click(window, "ButOk");
            // A filter that wants more than it has is left as well.
            if (auto* dialog = qobject_cast<QDialog*>(window)) {
                if (dialog->isVisible())
                    dialog->reject();
            } else {
                Clerk::Key(window, Qt::Key_Escape);
            }
        });
        QSet<QWidget*> before;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before.insert(window);
        Menu(item);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !before.contains(window)) {
                read(*window);
                window->close();
            }
        clerk_.Otherwise(nullptr);
        return findings;
    }
};

// Faults the reader finds in windows not mended yet (the walking test
// fails on any other finding, and on an entry here the reading no longer
// finds, so the list only shrinks): every window of Wagebook's menus is
// mended.
const std::vector<UnmendedFinding> kUnmended;

TEST_P(WagebookWindowsRead, shows_amounts_in_the_money_format_and_every_caption_and_column_whole)
{
    Start();
    const QStringList findings = OpenAndRead(GetParam());
    EXPECT_EQ(NewOrMendedFindings(QString::fromLatin1(GetParam()), findings, kUnmended), QStringList())
        << form_->width() << "×" << form_->height();
}

// The items of the main menu whose windows the program registers or that
// open a book by its number; the books of "Справочники" follow (BookItems).
// clang-format off
const char* const kItems[] = {
    "BtnChgCOU", "NBolReestr", "NDenAtt", "NExportDate", "NFirmCode", "NGStatRep1", "NHTabSet", "NImport",
    "NNUSet", "NOborByEmpOneNu", "NOtpReestr", "NPrintRLst", "NPrzSet", "NRecalcEsn", "NRecalcOsnDox",
    "NRepNalog", "NRepNalogSet", "NRlCfg", "NSvVedByEmp", "NZpDef", "nAllRez", "nAllZdn", "nBankExport",
    "nBol", "nBolSet", "nCalcSet", "nCfgProv", "nChkClc", "nDepByDoc", "nDepByEmp", "nDocs", "nGrpEmpZdn",
    "nLSLst", "nLSSvodSet", "nOtp", "nOtpSet", "nPlatSet", "nProv", "nProvOper", "nRange", "nReeFss",
    "nRestoreSets", "nSLst", "nSaveSets", "nSrSpis", "nZam", "nZpEmp", "nTemplAdmitt", "nTemplDismis",
    "nTemplChar", "nTemplMove", "TBItem1", "nDocAdmittance", "nDocMove", "nDocChar", "nDocDismissal",
    "nOrdInp", "nEmplPrz", "nSbdPrz", "nPlantPrz", "nBuhOperDocs", "nBuhPlan", "nBuhHbo", "nBuhZho",
    "nBuhCosgu", "nBuhOrvZho", "nBuhOrvVed", "nBuhWrp", "nBuhPrvRule", "nBuhPrvInvalid", "nBuhIni",
    "nBuhProvAcc", "nBuhAccObor0", "nBuhAccObor1", "nBuhObor", "nBuhMainBook", "nBuhOrvRep", "nBuhVedRep",
    "nBuhShaRep", "nBuhDayOb", "nBuhJoPril", "nBuhMbZhOp", "nBuhJo0511802", "nBuhMb0511811", "nLstAlimToPost",
    "nLstAlimToBank", "NLstAlimToKas", "NMessages",
    "nLSHdr", "nInpTemplate", "nSvodSet", "nLstNu", "nHTab",
};
// clang-format on

// The books of "Справочники", each an item "NRef<number>": the clerk's,
// and the places with who may work in each, the administrator's.
std::vector<const char*> BookItems()
{
    static std::vector<QByteArray> names;
    if (names.empty())
        for (int number : TMainForm::RefMenuNumbers() + QList<int>{kZpPlaceRefNumber, kCommonPlaceRefNumber})
            if (number != 0)
                names.push_back("NRef" + QByteArray::number(number));
    std::vector<const char*> items;
    for (const QByteArray& name : names)
        items.push_back(name.constData());
    return items;
}

using WagebookMenu = WagebookDesk;

TEST_F(WagebookMenu, every_item_the_clerk_may_choose_for_a_registered_window_or_a_book_is_read)
{
    Start();
    const std::vector<const char*> books = BookItems();
    const auto among = [](const QString& name, const auto& names) {
        return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
    };
    QStringList missing;
    for (QAction* item : form_->findChildren<QAction*>()) {
        const QString name = item->objectName();
        if (name.isEmpty() || !item->isVisible() || !item->isEnabled())
            continue;
        // A book the main menu opens by its number, or a registered window.
        const bool opensWindow = FindPayrollCommand(name) || item->property("refNumber").isValid();
        if ((opensWindow && !among(name, kItems)) || (qobject_cast<TLwTBItemRef*>(item) && !among(name, books)))
            missing << name;
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
}

const auto kItemName = [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); };

INSTANTIATE_TEST_SUITE_P(Wagebook, WagebookWindowsRead, ::testing::ValuesIn(kItems), kItemName);
INSTANTIATE_TEST_SUITE_P(WagebookBooks, WagebookWindowsRead, ::testing::ValuesIn(BookItems()), kItemName);

} // namespace
