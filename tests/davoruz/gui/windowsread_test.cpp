#include "davoruz/certs/gui/formdoc.h"
#include "davoruz/certs/gui/griddocpac.h"
#include "davoruz/certs/gui/gridndfl6.h"
#include "davoruz/certs/gui/wholedavoruz.h"
#include "davoruz/core/gui/incmainform.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/increcords.h"
#include "davoruz/core/incrights.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/records/gui/gridispac.h"
#include "davoruz/records/gui/gridispacm.h"
#include "davoruz/records/pfrsettings.h"
#include "davoruz/reports/gui/esnrptwindows.h"
#include "davoruz/reports/gui/pfrrptmonth.h"
#include "davoruz/reports/gui/rsvrptgui.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/lwformlist.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/certs/gui/ndfl6clerkfixture.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/programinstall.h"
#include "tests/support/readablewindow.h"
#include "tests/support/shots.h"
#include "tests/support/unmendedfindings.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <vector>

namespace {

constexpr const char* kAmount = "1234567.89";

// What the framework's main window gives every program: the common style,
// the grids' print settings, "О программе" and "Выход"; read with the
// framework's windows, not the program's.
const QStringList kFrameworkItems = {QStringLiteral("NMFFontPrnChg"), QStringLiteral("NMFGridPP"),
                                     QStringLiteral("nAbout"), QStringLiteral("NFtpLoadExe"),
                                     QStringLiteral("NMFExit")};

// The windows of the program as a clerk of RUZ 5 with every right sees them,
// over figures an organisation really reaches (1 234 567,89): each window is
// opened offscreen at the size it opens at, and read (readablewindow.h).
class WindowsReadTest : public Ndfl6ClerkTest {
public:
    // The program as its main installs it.
    void SetUp() override
    {
        ExpectInstalledAsMain(&WholeDavoruzProgram);
        Ndfl6ClerkTest::SetUp();
        ASSERT_TRUE(LoadIncCatalogue());
        for (int level = 0; level < TIncRights::kCount; ++level)
            IncRights().SetLevel(TIncRights::Level(level), 3);
        GrantPlaces({1, 7});
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
    }
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        windows_.clear();
        if (main_ && ApplicationMainForm() == main_.get())
            SetApplicationMainForm(nullptr);
        main_.reset();
        docRec_.reset();
        SetUserSettings(nullptr);
        FreePfrSettings();
        FreeIncCatalogue();
        Ndfl6ClerkTest::TearDown();
    }

    template <class T>
    T* Keep(std::unique_ptr<T> window)
    {
        T* kept = window.get();
        windows_.push_back(std::move(window));
        return kept;
    }
    template <class T>
    T* OpenList()
    {
        auto* list = Keep(std::make_unique<T>());
        list->IsChild = true;
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list;
    }
    static void Click(TGridTools& list, const char* button)
    {
        QTest::mouseClick(list.ButtonBar()->widgetForAction(list.Button(QString::fromLatin1(button))), Qt::LeftButton);
        QApplication::processEvents();
    }
    template <class T>
    static T* Shown()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(window); found && found->isVisible())
                return found;
        return nullptr;
    }
    template <class T>
    T* ShowCard(std::unique_ptr<T> card)
    {
        T* shown = Keep(std::move(card));
        shown->show();
        QApplication::processEvents();
        return shown;
    }

    // February 2026's return of RUZ 5 with 1 234 567,89 of income.
    void SeedNdfl6()
    {
        AddRez(2, 2, 101, "1204567.89");
        CalcNdfl6Month(2026, 2, 5);
    }
    QWidget* Ndfl6List()
    {
        SeedNdfl6();
        return OpenList<davoruz::TGridNdfl6>();
    }
    // The clerk's card of 2026 at the current place, with 1 234 567,89 of
    // income in February.
    void SeedCard()
    {
        Exec(QStringLiteral("UPDATE IncCards SET Place=%1 WHERE CardKey=%2").arg(IncMainParams().Place).arg(card_));
        AddLine(card_, salary_, 2, kAmount);
    }
    // An outgoing or incoming certificate of place 1 with 1 234 567,89 of income.
    void SeedDocs(int direction)
    {
        Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, NumReg, DateReg, CardCode, iFamily, iName,"
                            " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax) VALUES (%1, 2026, %4, 1,"
                            " DATE '2027-02-01', %2, 'Петрова', 'Анна', 'Сергеевна', %3, %3, 160494, 160494)")
                 .arg(direction)
                 .arg(card_)
                 .arg(QString::fromLatin1(kAmount))
                 .arg(IncMainParams().Place));
    }
    // The unified social tax's lines of the year's first quarter at 1 234 567,89.
    void SeedEsnQuarter(int year = 2026)
    {
        Exec(QStringLiteral("INSERT INTO IncEsnRptLst (IncCode, LstMY, LstSum, Reg)"
                            " SELECT IncKey, make_date(%2, m, 1), %1, 5 FROM IncTypes, generate_series(1, 3) m"
                            " WHERE Kind=11")
                 .arg(QString::fromLatin1(kAmount))
                 .arg(year));
    }
    QWidget* Ndfl6Card()
    {
        auto* list = static_cast<davoruz::TGridNdfl6*>(Ndfl6List());
        list->CardsNonModal = true;
        Click(*list, "BtnView");
        return Shown<davoruz::TFormNdfl6>();
    }
    // Every line of the first quarter of 2009 at 1 234 567,89.
    QWidget* EsnQuarter()
    {
        SeedEsnQuarter(2009);
        auto form = std::make_unique<davoruz::TFormEsnRptQuarter>();
        form->Period = 1;
        form->Year = 2009;
        form->Reg = 5;
        form->OpenWith(kOpView, nullptr);
        return ShowCard(std::move(form));
    }
    // Every line of a report's kind at 1 234 567,89 in the months of 2026
    // up to the last, for RUZ 5.
    void SeedReportLines(const char* table, int kind, int lastMonth)
    {
        Exec(QStringLiteral("INSERT INTO %1 (IncCode, LstMY, LstSum, Reg)"
                            " SELECT IncKey, make_date(2026, m, 1), %2, 5 FROM IncTypes, generate_series(1, %4) m"
                            " WHERE Kind=%3")
                 .arg(QString::fromLatin1(table), QString::fromLatin1(kAmount))
                 .arg(kind)
                 .arg(lastMonth));
    }
    void RsvMonths() { SeedReportLines("IncRsvRptLst", kIncKindRsvLine, 2); }
    void SeedPfrMonths() { SeedReportLines("IncPfrRptLst", kIncKindPfrLine, 2); }
    void SeedStrahMonths() { SeedReportLines("IncStrahRptLst", kIncKindStrahLine, 2); }
    // A social payment of February 2026 of 1 234 567,89.
    void SeedSocPay()
    {
        Exec(QStringLiteral("INSERT INTO IncPay (RepMY, RegDate, PaySum, PayType, Comm) VALUES"
                            " (DATE '2026-02-01', DATE '2026-02-10', %1, 1, 'Платежное поручение 15')")
                 .arg(QString::fromLatin1(kAmount)));
    }
    // A record of 2026 of RUZ 5 in each of the older layouts (SZV-6-3 of the
    // year, SZV-6-4 of the first quarter: the records count quarters from 0).
    void SeedOlderRecords()
    {
        Exec(QStringLiteral("INSERT INTO IncIndSved3 (CardCode, iYear, PackNum, Num, PackType, iFamily, iName,"
                            " iPatronymic, StNom, AllSum, StrSum, Reg) VALUES (0, 2026, 1, 1, 1, 'Иванов', 'Иван',"
                            " 'Иванович', '111-222-333 44', %1, %1, 5);"
                            "INSERT INTO IncIndSved4 (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily, iName,"
                            " iPatronymic, StNom, StrSum, NakSum, Reg) VALUES (0, 2026, 0, 1, 1, 1, 'Иванов', 'Иван',"
                            " 'Иванович', '111-222-333 44', %1, %1, 5)")
                 .arg(QString::fromLatin1(kAmount)));
    }
    QWidget* RsvList()
    {
        RsvMonths();
        return OpenList<TGridRsvRptMonth>();
    }
    QWidget* EsnMonths()
    {
        SeedEsnQuarter();
        return OpenList<davoruz::TGridEsnRptMonth>();
    }
    QWidget* PfrMonths()
    {
        SeedPfrMonths();
        return OpenList<TGridPfrRptMonth>();
    }
    // An SZV-M pack of February 2026 of place 1.
    void SeedSzvm()
    {
        IncMainParams().Place = 1;
        EXPECT_TRUE(LoadPfrSettings());
        Exec(QStringLiteral("INSERT INTO IncSvedM (CardCode, iYear, iMonth, PackType, PackNum, Num, iFamily, iName,"
                            " iPatronymic, INN, StNom, Reg) VALUES (0, 2026, 2, 1, 1, 1, 'Иванов', 'Иван', 'Иванович',"
                            " '770512345678', '111-222-333 44', 5)"));
    }
    QWidget* SzvmPacks()
    {
        SeedSzvm();
        return OpenList<davoruz::TGridISPacM>();
    }
    QWidget* RsvMonthCard()
    {
        RsvMonths();
        return ShowCard(std::make_unique<TFormRsvRptMonth>(kOpView, 5, QDate(2026, 2, 1)));
    }
    // Two certificates of packet 1 of place 7 with 617 283,94 of income each.
    QWidget* PacketList()
    {
        SeedPackets();
        return OpenList<davoruz::TGridDocPac>();
    }
    void SeedPackets()
    {
        IncMainParams().Place = 7;
        IncMainParams().IsZpPlace = false;
        for (int numReg : {1, 2})
            Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg, DateReg, iFamily, iName,"
                                " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax) VALUES (0, 2026, 7, 1, %1,"
                                " DATE '2027-02-01', 'Орлов', 'Иван', 'Ильич', 617283.945, 617283.945, 80247, 80247)")
                     .arg(numReg));
    }
    // A corrective pack of the first quarter of 2026 of place 1.
    QWidget* Szv6Packs()
    {
        SeedSzv6Pack();
        return OpenList<davoruz::TGridISPac>();
    }
    void SeedSzv6Pack()
    {
        SetCurCou(0);
        IncMainParams().Place = 1;
        EXPECT_TRUE(LoadPfrSettings());
        Exec(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily, iName,"
                            " iPatronymic, StNom, StrSum, NakSum) VALUES (0, 2026, 0, 1, 1, 1, 'Иванов', 'Иван',"
                            " 'Иванович', '111-222-333 44', %1, %1)")
                 .arg(QString::fromLatin1(kAmount)));
    }
    // An incoming certificate of 1 234 567,89 of income, opened to change.
    QWidget* CertificateEditor()
    {
        const int doc = Int(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, NumReg, CardCode, iFamily, iName,"
                                           " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax) VALUES (1, 2026, 1,"
                                           " %1, 'Петрова', 'Анна', 'Сергеевна', %2, %2, 160494, 160494)"
                                           " RETURNING DocKey")
                                .arg(card_)
                                .arg(QString::fromLatin1(kAmount)));
        docRec_ = std::make_unique<TIncDocRec>();
        EXPECT_TRUE(docRec_->ReadByKey(doc));
        auto card = std::make_unique<davoruz::TFormDoc>();
        card->InitCard(kOpChange, docRec_.get());
        return ShowCard(std::move(card));
    }

    // The fixture's numbers that are codes, not amounts: the tax numbers,
    // the budget classification code, the territory code, a post index.
    static QStringList Codes()
    {
        return {QStringLiteral("7701234567"), QStringLiteral("770101001"),    QStringLiteral("18210102010011000110"),
                QStringLiteral("45382000"),   QStringLiteral("770512345678"), QStringLiteral("125009")};
    }
    // The boxes where 0 is what was set: the correction's number of a
    // first return.
    static QStringList SetZeros() { return {QStringLiteral("EKorr")}; }
    // The program's main window, with the menu items its start registers.
    davoruz::TMainForm& MainForm()
    {
        if (!main_)
            main_ = std::make_unique<davoruz::TMainForm>();
        return *main_;
    }
    // The items of the program's menus that open its windows: every enabled
    // item but the books' (each book is a window of the framework's books),
    // the windows' list and the framework's main window's own items.
    QList<QAction*> MenuItems()
    {
        QList<QAction*> items;
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    walk(action->menu());
                else if (!action->isSeparator() && !action->objectName().isEmpty())
                    items << action;
            }
        };
        davoruz::TMainForm& form = MainForm();
        for (QAction* action : form.menuBar()->actions()) {
            if (!action->menu())
                items << action;
            else if (action->menu() != form.RefMenu() && action->menu() != form.WindowMenu())
                walk(action->menu());
        }
        items.removeIf([](const QAction* action) {
            return !action->isEnabled() || kFrameworkItems.contains(action->objectName());
        });
        return items;
    }
    QAction* MenuItem(const QString& name)
    {
        for (QAction* action : MenuItems())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }
    // Reads what the item of the main menu opens, as the user sees it: a
    // modal window while it runs (then cancelled, or taken with Enter when
    // its class is one of the steps to the window behind it), the others
    // once the item has run. Each finding is prefixed with the window's
    // class; a message the item shows is a finding too, and so is an item
    // that opens nothing.
    // The windows shown but those known; the main window's own windows
    // (its lists and their cards) too.
    QList<QWidget*> NewWindows(const QSet<QWidget*>& known)
    {
        QList<QWidget*> shown;
        const auto take = [&](QWidget* window) {
            if (window->isWindow() && window->isVisible() && window != main_.get() && !known.contains(window)
                && !shown.contains(window))
                shown << window;
        };
        for (QWidget* window : QApplication::topLevelWidgets())
            take(window);
        for (QWidget* child : MainForm().findChildren<QWidget*>())
            take(child);
        return shown;
    }
    QStringList ReadFromMenu(const QString& name, const QString& item, const QStringList& steps)
    {
        const QList<QWidget*> open = NewWindows({});
        QSet<QWidget*> before(open.begin(), open.end());
        QStringList findings;
        int read = 0;
        const auto readWindow = [&](QWidget& window) {
            const QString kind = QString::fromLatin1(window.metaObject()->className());
            Shot(window, name + u'_' + kind.section(QStringLiteral("::"), -1));
            for (const QString& finding :
                 ReadableWindow(window).ReadEveryChoice().NotAmounts(Codes()).ZeroIsSet(SetZeros()).Findings())
                findings << kind + QStringLiteral(": ") + finding;
            ++read;
        };
        const qsizetype messages = dialogs_.MessageTexts().size();
        {
            ModalDriver driver([&](QDialog& dialog) {
                QApplication::processEvents();
                readWindow(dialog);
                if (steps.contains(QString::fromLatin1(dialog.metaObject()->className())))
                    QTest::keyClick(&dialog, Qt::Key_Return);
                else
                    dialog.reject();
            });
            // A list window run modally is read as it shows, then closed.
            const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& list) {
                list.show();
                QApplication::processEvents();
                readWindow(list);
                list.hide();
                return int(QDialog::Rejected);
            });
            const auto restore = qScopeGuard([&] { SetModalRunner(previous); });
            QAction* action = MenuItem(item);
            if (!action)
                return {item + QStringLiteral(": no such item")};
            action->trigger();
            QApplication::processEvents();
            for (QWidget* window : NewWindows(before)) {
                readWindow(*window);
                before.insert(window);
                // The card of a list's current row, as "Просмотр" shows it
                // (beside the list, so that it is read as it stands).
                auto* list = qobject_cast<TGridCustomDataSet*>(window);
                QAction* view = list ? list->Button(QStringLiteral("BtnView")) : nullptr;
                if (!view || !view->isVisible() || !view->isEnabled())
                    continue;
                list->CardsNonModal = true;
                const int readBefore = read;
                QTest::mouseClick(list->ButtonBar()->widgetForAction(view), Qt::LeftButton);
                QApplication::processEvents();
                const QList<QWidget*> cards = NewWindows(before);
                if (cards.isEmpty() && read == readBefore)
                    findings << QString::fromLatin1(list->metaObject()->className())
                                    + QStringLiteral(": \"Просмотр\" shows no card");
                for (QWidget* card : cards) {
                    readWindow(*card);
                    before.insert(card);
                }
            }
        }
        for (const QString& message : dialogs_.MessageTexts().mid(messages))
            findings << item + QStringLiteral(" says: ") + message;
        if (read == 0)
            findings << item + QStringLiteral(" opens no window");
        return findings;
    }

    // The editor's page of the totals (section 5), chosen by its tab.
    QWidget* CertificateTotals()
    {
        auto* editor = static_cast<davoruz::TFormDoc*>(CertificateEditor());
        QTabBar* tabs = editor->Pages()->tabBar();
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->tabText(tab).startsWith(QStringLiteral("5. "))) {
                tabs->setCurrentIndex(tab);
                QApplication::processEvents();
            }
        EXPECT_TRUE(editor->Pages()->tabText(editor->Pages()->currentIndex()).startsWith(QStringLiteral("5. ")));
        return editor;
    }

    QTemporaryDir dir_;
    std::unique_ptr<davoruz::TMainForm> main_;
    std::unique_ptr<TIncDocRec> docRec_;
    std::unique_ptr<TLwIniFile> settings_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};

// A window opened by the test itself (open), or what an item of the main
// menu opens (item, over what seed puts into the database first; steps: the
// classes of the modal windows taken with Enter on the way).
struct WindowCase {
    const char* name;
    std::function<QWidget*(WindowsReadTest&)> open;
    const char* item = nullptr;
    std::function<void(WindowsReadTest&)> seed = nullptr;
    QStringList steps = {};
};

void PrintTo(const WindowCase& window, std::ostream* out)
{
    *out << window.name;
}

class WindowsRead : public WindowsReadTest, public ::testing::WithParamInterface<WindowCase> {};

// Faults the reader finds in windows not mended yet (the walking test
// fails on any other finding, and on an entry here the reading no longer
// finds, so the list only shrinks).
// clang-format off
const std::vector<UnmendedFinding> kUnmended = {
};
// clang-format on

TEST_P(WindowsRead, shows_amounts_in_the_money_format_and_every_caption_and_column_whole)
{
    if (const char* item = GetParam().item) {
        if (GetParam().seed)
            GetParam().seed(*this);
        const QStringList findings =
            ReadFromMenu(QString::fromLatin1(GetParam().name), QString::fromLatin1(item), GetParam().steps);
        EXPECT_EQ(NewOrMendedFindings(QString::fromLatin1(GetParam().name), findings, kUnmended), QStringList());
        return;
    }
    QWidget* window = GetParam().open(*this);
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    Shot(*window, QString::fromLatin1(GetParam().name));
    const QStringList findings =
        ReadableWindow(*window).ReadEveryChoice().NotAmounts(Codes()).ZeroIsSet(SetZeros()).Findings();
    EXPECT_EQ(NewOrMendedFindings(QString::fromLatin1(GetParam().name), findings, kUnmended), QStringList())
        << window->width() << "×" << window->height();
}

const WindowCase kWindows[] = {
    {"ndfl6_list", [](WindowsReadTest& t) { return t.Ndfl6List(); }},
    {"ndfl6_card", [](WindowsReadTest& t) { return t.Ndfl6Card(); }},
    {"esn_months", [](WindowsReadTest& t) { return t.EsnMonths(); }},
    {"esn_quarter", [](WindowsReadTest& t) { return t.EsnQuarter(); }},
    {"pfr_months", [](WindowsReadTest& t) { return t.PfrMonths(); }},
    {"rsv_list", [](WindowsReadTest& t) { return t.RsvList(); }},
    {"rsv_month_card", [](WindowsReadTest& t) { return t.RsvMonthCard(); }},
    {"packet_list", [](WindowsReadTest& t) { return t.PacketList(); }},
    {"szv6_packs", [](WindowsReadTest& t) { return t.Szv6Packs(); }},
    {"szvm_packs", [](WindowsReadTest& t) { return t.SzvmPacks(); }},
    {"certificate_editor", [](WindowsReadTest& t) { return t.CertificateEditor(); }},
    {"certificate_totals", [](WindowsReadTest& t) { return t.CertificateTotals(); }},
    {"menu_cards", nullptr, "nCards", [](WindowsReadTest& t) { t.SeedCard(); }},
    {"menu_esn_cards", nullptr, "nCardsESN", [](WindowsReadTest& t) { t.SeedCard(); }},
    {"menu_docs_out", nullptr, "nDocsOut", [](WindowsReadTest& t) { t.SeedDocs(0); }},
    {"menu_docs_in", nullptr, "nDocsIn", [](WindowsReadTest& t) { t.SeedDocs(1); }},
    {"menu_packets", nullptr, "nPackets", [](WindowsReadTest& t) { t.SeedPackets(); }},
    {"menu_rsv_months", nullptr, "nRsvRptByMonth", [](WindowsReadTest& t) { t.RsvMonths(); }},
    {"menu_pfr_months", nullptr, "nPfrRptByMonth", [](WindowsReadTest& t) { t.SeedPfrMonths(); }},
    {"menu_esn_months", nullptr, "nEsnRptByMonth", [](WindowsReadTest& t) { t.SeedEsnQuarter(); }},
    {"menu_esn_quarter",
     nullptr,
     "nEsnRptByQuarter",
     [](WindowsReadTest& t) { t.SeedEsnQuarter(); },
     {QStringLiteral("TPeriodForm")}},
    {"menu_strah_months", nullptr, "nStrahRptByMonth", [](WindowsReadTest& t) { t.SeedStrahMonths(); }},
    {"menu_soc_pay", nullptr, "nSocPay", [](WindowsReadTest& t) { t.SeedSocPay(); }},
    {"menu_ind_sved", nullptr, "nIndSved", [](WindowsReadTest& t) { t.SeedSzv6Pack(); }},
    {"menu_szv6_packs", nullptr, "nIndSvedPacks", [](WindowsReadTest& t) { t.SeedSzv6Pack(); }},
    {"menu_pfr_requisites", nullptr, "nPfrCfg"},
    {"menu_pfr_export", nullptr, "nPfrExpCfg"},
    {"menu_szv63_packs", nullptr, "nIndSved3", [](WindowsReadTest& t) { t.SeedOlderRecords(); }},
    {"menu_szv64_packs", nullptr, "nIndSv4", [](WindowsReadTest& t) { t.SeedOlderRecords(); }},
    {"menu_szvm_packs", nullptr, "nszvm", [](WindowsReadTest& t) { t.SeedSzvm(); }},
    {"menu_ndfl6", nullptr, "nNdfl6", [](WindowsReadTest& t) { t.SeedNdfl6(); }},
    {"menu_reports", nullptr, "nShowQR"},
    {"menu_change_place", nullptr, "nChangePlace"},
    {"menu_import_check", nullptr, "nChkImp", nullptr, {QStringLiteral("TPeriodForm")}},
    {"menu_payroll_import", nullptr, "nWgbkImport"},
    {"menu_kladr_import", nullptr, "nKlImp"},
    {"menu_workstation", nullptr, "nARMCfg"},
    {"menu_enterprise", nullptr, "nCurFirmCfg"},
};

INSTANTIATE_TEST_SUITE_P(Davoruz, WindowsRead, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

// A fault planted in a window the clerk reads, as a style sheet or a size:
// the reading names it, in a finding of its kind it did not have before.
struct PlantedFault {
    const char* name;
    std::function<QWidget*(WindowsReadTest&)> open;
    const char* styleSheet;
    QSize size;
    const char* finding;
};

void PrintTo(const PlantedFault& planted, std::ostream* out)
{
    *out << planted.name;
}

class WindowsReadPlanted : public WindowsReadTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(WindowsReadPlanted, the_reading_names_the_fault)
{
    QWidget* window = GetParam().open(*this);
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    const QString finding = QString::fromUtf8(GetParam().finding);
    const auto kind = [&finding](const QStringList& findings) { return findings.filter(finding); };
    const QStringList before = kind(ReadableWindow(*window).NotAmounts(Codes()).Findings());
    if (*GetParam().styleSheet)
        window->setStyleSheet(QString::fromUtf8(GetParam().styleSheet));
    if (GetParam().size.isValid())
        window->resize(GetParam().size);
    QApplication::processEvents();
    const QStringList after = kind(ReadableWindow(*window).NotAmounts(Codes()).Findings());
    EXPECT_GT(after.size(), before.size()) << after.join(u'\n').toStdString();
}

const PlantedFault kPlanted[] = {
    {"squeezed_labels", [](WindowsReadTest& t) { return t.Ndfl6Card(); }, "QLabel { max-width: 30px; }", {}, "QLabel"},
    {"squeezed_fields",
     [](WindowsReadTest& t) { return t.Ndfl6Card(); },
     "QLineEdit { max-width: 40px; }",
     {},
     "pixels, has"},
    {"cells_wider_than_their_columns",
     [](WindowsReadTest& t) { return t.Ndfl6List(); },
     "QTableView { font-size: 26px; }",
     {},
     "the column has"},
    {"buttons_of_22_pixels",
     [](WindowsReadTest& t) { return t.CertificateEditor(); },
     "QPushButton, QToolButton { max-width: 22px; }",
     {},
     "the caption needs"},
    {"tabs_of_28_pixels",
     [](WindowsReadTest& t) { return t.CertificateEditor(); },
     "QTabBar::tab { max-width: 28px; }",
     {},
     "the tab's title needs"},
    {"list_of_420_by_220",
     [](WindowsReadTest& t) { return t.Ndfl6List(); },
     "",
     {420, 220},
     "out of sight of the list"},
};

INSTANTIATE_TEST_SUITE_P(Davoruz, WindowsReadPlanted, ::testing::ValuesIn(kPlanted),
                         [](const ::testing::TestParamInfo<PlantedFault>& info) {
                             return std::string(info.param.name);
                         });

// A window the program's menus gain is read as soon as it is there: the
// table names every item of the menus that opens something.
TEST_F(WindowsReadTest, the_table_reads_every_window_the_programs_menus_open)
{
    QStringList tabled;
    for (const WindowCase& window : kWindows)
        if (window.item)
            tabled << QString::fromLatin1(window.item);
    QStringList items;
    for (const QAction* action : MenuItems())
        items << action->objectName();
    items.sort();
    tabled.sort();
    EXPECT_EQ(items, tabled);
}

// The two windows whose columns no window of the test's screen can show
// beside each other: on a screen of 1 280 pixels, as wide as the screen
// lets them open, every page shows every column of its lists.
TEST_F(WindowsReadTest, the_esn_quarter_and_the_6ndfl_card_show_every_column_on_a_screen_of_1280_pixels)
{
    constexpr int kScreen = 1280;
    for (QWidget* window : {EsnQuarter(), Ndfl6Card()}) {
        ASSERT_NE(window, nullptr);
        window->resize(kScreen, window->height());
        QApplication::processEvents();
        Shot(*window, QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1)
                          + QStringLiteral("_1280"));
        auto* pages = window->findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            for (auto* table : pages->currentWidget()->findChildren<QTableView*>()) {
                if (!table->isVisibleTo(window))
                    continue;
                EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width())
                    << window->metaObject()->className() << " page " << page;
            }
        }
    }
}

// The windows are read as the program shows them: installed as its main
// installs it, every list marks rows with its own check boxes.
TEST_F(WindowsReadTest, reads_the_program_installed_as_its_main_installs_it)
{
    ExpectInstalledAsMain(&WholeDavoruzProgram);
    auto* grid = Szv6Packs()->findChild<TLwDBGrid*>();
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->MultiSelected());
    EXPECT_FALSE(grid->RowMarking());
}

} // namespace
