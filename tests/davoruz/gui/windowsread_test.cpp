#include "davoruz/certs/gui/formdoc.h"
#include "davoruz/certs/gui/griddocpac.h"
#include "davoruz/certs/gui/gridndfl6.h"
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
#include "libmain/settings/lwinifile.h"
#include "payroll/core/zpcurrent.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/certs/gui/ndfl6clerkfixture.h"
#include "tests/support/readablewindow.h"
#include "tests/support/shots.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <functional>

namespace {

constexpr const char* kAmount = "1234567.89";

// The windows of the program as a clerk of RUZ 5 with every right sees them,
// over figures an organisation really reaches (1 234 567,89): each window is
// opened offscreen at the size it opens at, and read (readablewindow.h).
class WindowsReadTest : public Ndfl6ClerkTest {
public:
    void SetUp() override
    {
        Ndfl6ClerkTest::SetUp();
        ASSERT_TRUE(LoadIncCatalogue());
        ASSERT_TRUE(dir_.isValid());
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
    }
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        windows_.clear();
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
    QWidget* Ndfl6List()
    {
        AddRez(2, 2, 101, "1204567.89");
        CalcNdfl6Month(2026, 2, 5);
        return OpenList<davoruz::TGridNdfl6>();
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
        Exec(QStringLiteral("INSERT INTO IncEsnRptLst (IncCode, LstMY, LstSum, Reg)"
                            " SELECT IncKey, make_date(2009, m, 1), %1, 5 FROM IncTypes, generate_series(1, 3) m"
                            " WHERE Kind=11")
                 .arg(QString::fromLatin1(kAmount)));
        auto form = std::make_unique<davoruz::TFormEsnRptQuarter>();
        form->Period = 1;
        form->Year = 2009;
        form->Reg = 5;
        form->OpenWith(kOpView, nullptr);
        return ShowCard(std::move(form));
    }
    void RsvMonths()
    {
        Exec(QStringLiteral("INSERT INTO IncRsvRptLst (IncCode, LstMY, LstSum, Reg)"
                            " SELECT IncKey, make_date(2026, m, 1), %1, 5 FROM IncTypes, generate_series(1, 2) m"
                            " WHERE Kind=14")
                 .arg(QString::fromLatin1(kAmount)));
    }
    QWidget* RsvList()
    {
        RsvMonths();
        return OpenList<TGridRsvRptMonth>();
    }
    QWidget* EsnMonths() { return OpenList<davoruz::TGridEsnRptMonth>(); }
    QWidget* PfrMonths() { return OpenList<TGridPfrRptMonth>(); }
    // An SZV-M pack of February 2026 of place 1.
    QWidget* SzvmPacks()
    {
        IncMainParams().Place = 1;
        EXPECT_TRUE(LoadPfrSettings());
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
        IncRights().DocsLevel = 3;
        IncMainParams().Place = 7;
        IncMainParams().IsZpPlace = false;
        GrantPlaces({7});
        for (int numReg : {1, 2})
            Exec(QStringLiteral("INSERT INTO IncDocs (FlgDir, iYear, Place, Packet, NumReg, DateReg, iFamily, iName,"
                                " iPatronymic, BasicInc, BasicTaxBase, TaxCalc, Tax) VALUES (0, 2026, 7, 1, %1,"
                                " DATE '2027-02-01', 'Орлов', 'Иван', 'Ильич', 617283.945, 617283.945, 80247, 80247)")
                     .arg(numReg));
        return OpenList<davoruz::TGridDocPac>();
    }
    // A corrective pack of the first quarter of 2026 of place 1.
    QWidget* Szv6Packs()
    {
        SetCurCou(0);
        IncMainParams().Place = 1;
        EXPECT_TRUE(LoadPfrSettings());
        Exec(QStringLiteral("INSERT INTO IncIndSved (CardCode, iYear, Kvart, PackNum, Num, PackType, iFamily, iName,"
                            " iPatronymic, StNom, StrSum, NakSum) VALUES (0, 2026, 1, 1, 1, 1, 'Иванов', 'Иван',"
                            " 'Иванович', '111-222-333 44', %1, %1)")
                 .arg(QString::fromLatin1(kAmount)));
        return OpenList<davoruz::TGridISPac>();
    }
    // An incoming certificate of 1 234 567,89 of income, opened to change.
    QWidget* CertificateEditor()
    {
        IncRights().DocsLevel = 3;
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

    QTemporaryDir dir_;
    std::unique_ptr<TIncDocRec> docRec_;
    std::unique_ptr<TLwIniFile> settings_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};

struct WindowCase {
    const char* name;
    std::function<QWidget*(WindowsReadTest&)> open;
};

void PrintTo(const WindowCase& window, std::ostream* out)
{
    *out << window.name;
}

class WindowsRead : public WindowsReadTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowsRead, shows_amounts_in_the_money_format_and_every_caption_and_column_whole)
{
    QWidget* window = GetParam().open(*this);
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    Shot(*window, QString::fromLatin1(GetParam().name));
    const QStringList findings = ReadableWindow(*window).Findings();
    EXPECT_TRUE(findings.isEmpty()) << window->width() << "×" << window->height() << "\n"
                                    << findings.join(u'\n').toStdString();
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
};

INSTANTIATE_TEST_SUITE_P(Davoruz, WindowsRead, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

} // namespace
