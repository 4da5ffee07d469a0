/*
 * Plays a clerk working through the insurance contribution report of February 2009 and compares
 * the lines that end up in IncStrahRptLst with sums worked out from three seeded cards. A test
 * clicks a button of the month list; that click does not return until the modal windows it opens
 * are closed, so the answers are installed beforehand. Ordinary dialogs go to a ModalDriver, while
 * TFormDataSet windows go to the runner set by SetModalRunnerFor. What the callbacks read is kept
 * in locals or in protocol_ and mostly checked after the click returns.
 */
#include "davoruz/cards/gui/formperiod.h"
#include "davoruz/core/gui/numericgrid.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/inccatalogue.h"
#include "davoruz/core/incrights.h"
#include "davoruz/reports/gui/strahrptwindows.h"
#include "davoruz/reports/rptlst.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridview.h"
#include "libmain/forms/formlog.h"
#include "libmain/records/operationcodes.h"
#include "libmain/settings/lwinifile.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/incdatabase.h"
#include "tests/davoruz/reports/gui/rptmonthclerk.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/libmain/forms/programwindows.h"
#include "tests/support/listclicks.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// The clerk of branch 5 with every right; cards of 2009 of two age groups
// and one without a birth date, on a place of the branch.
class StrahWindowsTest : public IncDatabaseTest {
protected:
    // The order matters: the branch and income rows go into the database first, then the catalogue
    // is loaded, and the cards come last because they need the keys gathered in lines_ and the key
    // of the place.
    void SetUp() override
    {
        IncDatabaseTest::SetUp();
        // Rows with these keys may already be there, so a conflict is passed over instead of
        // failing the setup.
        Exec(QStringLiteral(
            "INSERT INTO LwReg (Id, Name) VALUES (1, 'Управление'), (5, 'Школы') ON CONFLICT DO NOTHING"));
        ResetCouNames();
        SetCurCou(5);
        IncMainParams().Year = 2009;
        IncMainParams().Month = 2;
        IncRights().EsnRptLevel = 3;
        // Keeps the database key of each income code, because Card writes IncLst rows by key and
        // not by code.
        for (const char* shifr : {"08", "18", "19"})
            lines_.insert(QString::fromLatin1(shifr), SeededType(10, shifr));
        ASSERT_TRUE(LoadIncCatalogue());
        ASSERT_TRUE(dir_.isValid());
        // The settings live in a temporary directory, so whatever the windows write there vanishes
        // with the fixture. SetUserSettings gets a bare pointer; settings_ keeps the ownership.
        settings_ = std::make_unique<TLwIniFile>(dir_.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings_.get());
        const int place =
            Int(QStringLiteral("INSERT INTO ZpPlace (Shifr, Name, Reg) VALUES ('1', 'Школа', 5) RETURNING KeyPlc"));
        // These sums explain the expected figures below. The person born in 1950 fills the "66"
        // lines with 1000 and 140, the one born in 1980 the "67" lines with 2000, 160 and 120. The
        // 500 of the person without a birth date must appear in no total.
        Card(place, "Старов", "1950-01-01", "1000", "140", "0");
        Card(place, "Молодцов", "1980-01-01", "2000", "160", "120");
        Card(place, "Безгодов", nullptr, "500", "0", "0");
    }
    // The list window goes first, while the settings, the catalogue and the database it may use
    // still exist. The rights, parameters and settings pointer are global to the process, so they
    // are put back for the tests that follow.
    void TearDown() override
    {
        list_.reset();
        IncRights() = TIncRights();
        IncMainParams() = TIncMainPars();
        ResetCouNames();
        SetUserSettings(nullptr);
        FreeIncCatalogue();
        IncDatabaseTest::TearDown();
    }
    // The clerk before the program's modal windows: the protocol it shows is
    // read into protocol_ and closed with its "Выход"; any other window goes
    // to other.
    ModalDriver::Drive ReadingProtocol(ModalDriver::Drive other)
    {
        // The returned function runs long after this call has ended, so it owns its copy of other.
        // It also captures this, so it must not outlive the fixture. With an empty other, an
        // unexpected dialog is rejected, which keeps the modal loop from waiting forever.
        return [this, other = std::move(other)](QDialog& dialog) {
            if (auto* log = qobject_cast<TFormLog*>(&dialog)) {
                // The lines are copied before the window is closed, and they are appended, so a
                // test that shows two protocols would find both here.
                protocol_ << log->Lines();
                ReadProgramWindow(dialog);
            } else if (other) {
                other(dialog);
            } else {
                dialog.reject();
            }
        };
    }
    void Card(int place, const char* family, const char* birth, const char* base, const char* strah, const char* nakop)
    {
        // The three persons share the number '1', first name and patronymic and differ by family
        // name. A null birth becomes SQL NULL, which is the case the protocol reports.
        const int card =
            Int(QStringLiteral("INSERT INTO IncCards (iYear, TabNum, iFamily, iName, iPatronymic,"
                               " BirthDay, Place) VALUES (2009, '1', %1, 'Иван', 'Петрович', %2, %3)"
                               " RETURNING CardKey")
                    .arg(SqlStr(QString::fromUtf8(family)),
                         birth ? SqlStr(QString::fromLatin1(birth)) : QStringLiteral("NULL"), SqlInt(place)));
        // Writes the February lines of the card, zero sums included: the oldest person really has
        // a "19" line of 0, and the report still stores nothing for it.
        for (const auto& [shifr, sum] : {std::pair{"08", base}, std::pair{"18", strah}, std::pair{"19", nakop}})
            Exec(QStringLiteral("INSERT INTO IncLst (IncCode, CardCode, iMonth, LstSum) VALUES (%1, %2, 2, %3)")
                     .arg(SqlInt(lines_.value(QString::fromLatin1(shifr))), SqlInt(card),
                          SqlCurr(Currency::Parse(QString::fromLatin1(sum)))));
    }
    void Click(const char* name)
    {
        // The click goes to the real toolbar widget of the action, so a disabled button would not
        // react. A failed assertion here leaves only this helper; the calling test runs on.
        QWidget* button = list_->ButtonBar()->widgetForAction(list_->Button(QString::fromLatin1(name)));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }
    // Types into a cell of a numeric grid as a clerk does, then Enter.
    static void TypeInto(TNumericGrid* grid, int column, int row, const QString& text)
    {
        // The cell's rectangle is in viewport coordinates, which is why the click is sent to the
        // viewport and not to the grid itself.
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // Keys go where the focus is, as the clerk's keyboard sends them.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        // The focus is looked up again, since typing may have moved it from the grid to a cell
        // editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }

    // Must come before Click and ClickMonth, which both use list_. Months stored before this call
    // are the ones a test expects to see in the list.
    void Open()
    {
        list_ = std::make_unique<davoruz::TGridStrahRptMonth>();
        list_->IsChild = true;
        list_->Execute();
        list_->show();
        QApplication::processEvents();
    }
    // "key=sum" of the stored lines of February 2009 of branch 5.
    QString Stored()
    {
        // Sorting by code inside string_agg gives a stable text to compare, and the float8 cast
        // drops trailing zeros, so 150.50 reads as "150.5".
        return Scalar(QStringLiteral("SELECT string_agg(t.Shifr || '=' || l.LstSum::float8, ' ' ORDER BY t.Shifr)"
                                     " FROM IncStrahRptLst l JOIN IncTypes t ON t.IncKey=l.IncCode"
                                     " WHERE l.LstMY='2009-02-01' AND l.Reg=5"));
    }
    // Writes past the windows straight into the table, so it can play both a month saved earlier
    // and another user's save. The keys are padded with underscores to ten characters, as in
    // "Base66____".
    void Store(const char* key, const char* sum)
    {
        Exec(QStringLiteral("INSERT INTO IncStrahRptLst (IncCode, LstMY, LstSum, Reg) VALUES (%1, '2009-02-01', %2, 5)")
                 .arg(SqlInt(SeededType(12, key)), SqlCurr(Currency::Parse(QString::fromLatin1(sum)))));
    }
    // Clicks the month of the list (its one column).
    void ClickMonth(int row)
    {
        // The click makes the month current, which BtnChange needs in order to know what to open.
        auto* grid = list_->Grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualRect(grid->model()->index(row, 0)).center());
        QApplication::processEvents();
    }
    static QString GridText(TNumericGrid* grid, int column, int row)
    {
        // Thousands are separated by a no-break space in the grid; it becomes a plain one so that
        // expected texts can be typed as "1 000,00".
        return grid->Cell(column, row).replace(QChar(0xA0), u' ');
    }

    // Members are destroyed in reverse order, so the list window goes before the settings object,
    // and that goes before the directory holding its file.
    QTemporaryDir dir_;
    std::unique_ptr<TLwIniFile> settings_;
    std::unique_ptr<davoruz::TGridStrahRptMonth> list_;
    QMap<QString, int> lines_;
    QStringList protocol_;
};

TEST_F(StrahWindowsTest, adding_a_month_stores_it_names_the_undated_and_the_page_takes_only_the_payments)
{
    list_ = std::make_unique<davoruz::TGridStrahRptMonth>();
    ASSERT_NE(qobject_cast<davoruz::TGridStrahRptMonth*>(list_.get()), nullptr);
    list_->IsChild = true;
    list_->Execute();
    list_->show();
    QApplication::processEvents();
    EXPECT_EQ(list_->windowTitle(), QStringLiteral("Расчет по авансовым платежам по страховым взносам"));
    // Filled inside the modal callback and compared after Click returns.
    QStringList gridTexts;
    bool gridEditable = true;
    QList<bool> payOpen;
    QString distributionTitle;
    // Has to exist before the click on BtnAdd, because that call blocks until the period form, the
    // protocol and the card have been answered.
    ModalDriver clerk(ReadingProtocol([&](QDialog& dialog) {
        // Return accepts the period the form offers. SetUp set the program's month to February
        // 2009, and the card is then expected to show that month.
        if (qobject_cast<TPeriodForm*>(&dialog)) {
            QTest::keyClick(&dialog, Qt::Key_Return);
            return;
        }
        auto* card = qobject_cast<davoruz::TFormStrahRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr) << dialog.metaObject()->className();
        auto* month = qobject_cast<davoruz::TRptMonthCard*>(&dialog);
        ASSERT_EQ(month, card) << "the month cards' base";
        EXPECT_EQ(month->Month()->currentText(), QStringLiteral("Февраль"));
        EXPECT_EQ(month->Reg, 5);
        TGridSRptMonth* page = card->Page();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->BtnClc()->isVisible());
        // Columns 2 to 4 of the first row hold the older person's base, the younger one's and
        // their total: 1000, 2000 and 3000. A total of 3500 would mean the undated person was
        // counted.
        for (int column = 2; column <= 4; ++column)
            gridTexts << page->Grid()->Cell(column, 1).replace(QChar(0xA0), u' ');
        gridEditable = page->Grid()->Editing;
        // The cells are read column by column, two rows each, so the expected list false, false,
        // true, false, true, false says that just (3,1) and (4,1) are open.
        for (int column = 2; column <= 4; ++column)
            for (int row = 1; row <= 2; ++row)
                payOpen << !page->GridPay()->IsClosedCell(column, row);
        // The decimal comma is taken as typed and stored as PayStrah__=150.5. The word in the next
        // cell is no number, and the stored lines accordingly hold no second payment.
        TypeInto(page->GridPay(), 3, 1, QStringLiteral("150,5"));
        TypeInto(page->GridPay(), 4, 1, QStringLiteral("сто"));
        Shot(*card, "strah-month-card");
        // The distribution window is a TFormDataSet, so the driver does not answer it. The runner
        // notes its title and rejects it without showing it, which leaves the card's figures as
        // they were; the previous runner is restored right after.
        const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) {
            distributionTitle = window.windowTitle();
            return int(QDialog::Rejected);
        });
        page->Calc();
        SetModalRunner(previous);
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    }));
    Click("BtnAdd");
    EXPECT_EQ(gridTexts,
              (QStringList{QStringLiteral("1 000,00"), QStringLiteral("2 000,00"), QStringLiteral("3 000,00")}))
        << "amounts as accountants read them";
    EXPECT_FALSE(gridEditable);
    EXPECT_EQ(payOpen, (QList<bool>{false, false, true, false, true, false})) << "only the two right cells of line 10";
    EXPECT_TRUE(distributionTitle.contains(QStringLiteral("для заполнения строк 0100, 0300 и 0400")))
        << distributionTitle.toStdString();
    EXPECT_EQ(protocol_, QStringList{QStringLiteral(
                             "Безгодов Иван Петрович (таб.№ 1): не указана дата рождения, в расчет не включен")});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(t.Shifr || '=' || l.LstSum::float8, ' ' ORDER BY t.Shifr)"
                                    " FROM IncStrahRptLst l JOIN IncTypes t ON t.IncKey=l.IncCode"
                                    " WHERE l.LstMY='2009-02-01' AND l.Reg=5")),
              QStringLiteral("Base66____=1000 Base67____=2000 Count66___=1 Count67___=1 Nakop67___=120 "
                             "PayStrah__=150.5 Strah66___=140 Strah67___=160"));
    EXPECT_EQ(ListRowTexts(*list_), QStringList{QStringLiteral("февраль")});
}

TEST_F(StrahWindowsTest, in_view_mode_the_page_offers_no_calculation)
{
    davoruz::TFormStrahRptMonth card;
    card.Reg = 5;
    card.SetPeriodDate(QDate(2009, 2, 1));
    card.OpenWith(kOpView, nullptr);
    // The card has to be on screen first: isVisible is false for every child of a hidden window,
    // and the check below would then prove nothing.
    card.show();
    QApplication::processEvents();
    ASSERT_NE(card.Page(), nullptr);
    EXPECT_FALSE(card.Page()->BtnClc()->isVisible());
}

TEST_F(StrahWindowsTest, the_clerk_recalculates_a_stored_month_from_the_persons_he_applies)
{
    // The stored 5 differs from the computed 1000, so each later check can tell old figures from
    // new ones.
    Store("Base66____", "5");
    Open();
    ASSERT_EQ(ListRowTexts(*list_), QStringList{QStringLiteral("февраль")});
    ClickMonth(0);
    // Queued in advance, since the question comes up while the modal windows are already running
    // and the test cannot step in.
    dialogs_.AnswerMessage(mrYes);
    QString recalcTitle;
    QString applyCaption;
    bool recalcFits = false;
    QStringList persons;
    QStringList before;
    QStringList after;
    // This runner is entered twice, one call inside the other. Pressing BtnRecalc in the
    // distribution window opens the persons' window, which comes back here and is applied with
    // BtnSelect; only then does the outer call go on to read the new rows.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) -> int {
        // The size the window is made with (the test's small screen would
        // trim a larger one as it is shown).
        const QSize made = window.size();
        // Sets the outcome to rejected up front, so a window counts as accepted only if one of its
        // buttons says so.
        window.setResult(QDialog::Rejected);
        window.show();
        window.resize(made);
        QApplication::processEvents();
        if (auto* recalc = qobject_cast<TGridRecalcStrah*>(&window)) {
            // The persons' table, its "Применить" and its size are the
            // recalculation windows' base.
            TGridRecalcRpt* base = recalc;
            EXPECT_EQ(qobject_cast<TGridRecalcRpt*>(&window), base);
            recalcTitle = base->windowTitle();
            applyCaption = base->Button(QStringLiteral("BtnSelect"))->text();
            persons = ListRowTexts(*base);
            // The right edge of the last column, its position plus its width, must lie within the
            // viewport, otherwise the clerk would have to scroll sideways.
            const int last = base->Grid()->model()->columnCount() - 1;
            recalcFits = base->Grid()->columnViewportPosition(last) + base->Grid()->columnWidth(last)
                         <= base->Grid()->viewport()->width();
            Shot(*recalc, "strah-recalc-persons");
            PressListButton(*recalc, "BtnSelect");
        } else if (auto* clc = qobject_cast<TGridStrRptClc*>(&window)) {
            before = ListRowTexts(*clc);
            PressListButton(*clc, "BtnRecalc");
            after = ListRowTexts(*clc);
            Shot(*clc, "strah-distribution");
            // Saving here hands the new figures to the page of the card; the table itself is
            // checked after the card's own OK.
            PressListButton(*clc, "BtnSave");
        } else {
            ADD_FAILURE() << window.metaObject()->className();
        }
        window.hide();
        return window.result();
    });
    QStringList page;
    ModalDriver clerk(ReadingProtocol([&](QDialog& dialog) {
        auto* card = qobject_cast<davoruz::TFormStrahRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr) << dialog.metaObject()->className();
        TGridSRptMonth* month = card->Page();
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(GridText(month->Grid(), 2, 1), QStringLiteral("5,00")) << "the stored month first";
        // Returns only after the distribution window and the recalculation inside it are done, so
        // the cells read next already hold the new sums.
        QTest::mouseClick(month->BtnClc(), Qt::LeftButton);
        for (int column = 2; column <= 4; ++column)
            page << GridText(month->Grid(), column, 1);
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
    }));
    Click("BtnChange");
    SetModalRunner(previous);
    EXPECT_EQ(recalcTitle, QStringLiteral("Данные перерасчета за Февраль 2009"));
    EXPECT_EQ(applyCaption, QStringLiteral("Применить"));
    EXPECT_TRUE(recalcFits) << "every contribution column on screen at the window's size";
    // The persons come sorted by name, so the undated one is first, with an empty birth date, and
    // the one born in 1950 is last. The undated person is listed although he is left out of the
    // sums.
    ASSERT_EQ(persons.size(), 3);
    EXPECT_TRUE(persons.at(0).startsWith(QStringLiteral("1|Безгодов Иван Петрович||"))) << persons.at(0).toStdString();
    EXPECT_TRUE(persons.at(2).startsWith(QStringLiteral("1|Старов Иван Петрович||01.01.1950|")))
        << persons.at(2).toStdString();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_TRUE(before.at(0).contains(QStringLiteral("|100|5,00|"))) << before.at(0).toStdString();
    ASSERT_FALSE(after.isEmpty());
    // The row reads base, contributions and count of the older person (1000, 140, 1), then base,
    // two contributions and count of the younger one (2000, 160, 120, 1).
    EXPECT_TRUE(after.at(0).contains(QStringLiteral("|100|1\u00A0000,00|140,00|1|2\u00A0000,00|160,00|120,00|1")))
        << after.at(0).toStdString();
    EXPECT_EQ(page, (QStringList{QStringLiteral("1 000,00"), QStringLiteral("2 000,00"), QStringLiteral("3 000,00")}));
    EXPECT_EQ(protocol_, QStringList{QStringLiteral(
                             "Безгодов Иван Петрович (таб.№ 1): не указана дата рождения, в расчет не включен")});
    EXPECT_EQ(Stored(), QStringLiteral("Base66____=1000 Base67____=2000 Count66___=1 Count67___=1 Nakop67___=120 "
                                       "Strah66___=140 Strah67___=160"));
}

TEST_F(StrahWindowsTest, a_recalculation_the_clerk_does_not_apply_changes_nothing)
{
    Store("Base66____", "5");
    TGridStrRptClc clc;
    // The distribution window is used directly here, without the list or the card. Branch and
    // period have to be set before Load, which reads the month they name.
    clc.SetAllowEdit(true);
    clc.List().Reg = 5;
    clc.List().SetPeriod(QDate(2009, 2, 1));
    ASSERT_TRUE(clc.List().Load());
    bool recalcShown = false;
    const ModalDriver clerk(ReadingProtocol(nullptr));
    // Again nested: the outer call is for clc, whose BtnRecalc opens the persons' window handled
    // in the first branch. Leaving that one with BtnExit must not touch the figures.
    const TModalRunner previous = SetModalRunnerFor<TFormDataSet>([&](TFormDataSet& window) -> int {
        if (auto* recalc = qobject_cast<TGridRecalcStrah*>(&window)) {
            recalcShown = true;
            recalc->show();
            PressListButton(*recalc, "BtnExit");
            recalc->hide();
            return recalc->result();
        }
        window.show();
        dialogs_.AnswerMessage(mrYes);
        PressListButton(clc, "BtnRecalc");
        window.hide();
        return QDialog::Rejected;
    });
    EXPECT_EQ(clc.Execute(), 0);
    SetModalRunner(previous);
    EXPECT_TRUE(recalcShown);
    // Looks at the list in memory, where a recalculation would show first: Base66____ is still 5
    // and not 1000.
    EXPECT_EQ(clc.List().Value(QStringLiteral("Base66____")), Currency::FromInt(5));
    EXPECT_TRUE(protocol_.isEmpty()) << "nothing computed, nothing to tell";
}

TEST_F(StrahWindowsTest, a_save_over_a_month_another_user_changed_meanwhile_is_refused_and_keeps_his_lines)
{
    Store("Base66____", "5");
    Open();
    ClickMonth(0);
    bool stayedOpen = false;
    ModalDriver clerk([&](QDialog& dialog) {
        auto* card = qobject_cast<davoruz::TFormStrahRptMonth*>(&dialog);
        ASSERT_NE(card, nullptr) << dialog.metaObject()->className();
        // The payment of 150 goes to the cell stored as PayStrah__, while the other user writes
        // PayNakop__. The two saves touch different lines, so the refusal concerns the month as a
        // whole.
        TypeInto(card->Page()->GridPay(), 3, 1, QStringLiteral("150"));
        // Another user stores the month while this card is open.
        Store("PayNakop__", "7");
        QTest::mouseClick(card->BtnOk(), Qt::LeftButton);
        // Read straight after the click, before reject closes the card; without that reject the
        // click on BtnChange would never return.
        stayedOpen = card->isVisible();
        dialog.reject();
    });
    Click("BtnChange");
    EXPECT_TRUE(stayedOpen) << "a refused save keeps the card";
    ASSERT_FALSE(dialogs_.MessageTexts().isEmpty());
    EXPECT_TRUE(dialogs_.MessageTexts().last().contains(QStringLiteral("другой пользователь")))
        << dialogs_.MessageTexts().last().toStdString();
    EXPECT_EQ(Stored(), QStringLiteral("Base66____=5 PayNakop__=7")) << "nothing of the refused card";
}

TEST_F(StrahWindowsTest, a_computed_month_whose_last_line_the_server_refuses_leaves_the_stored_month_as_it_was)
{
    // One payment is stored and seven lines are computed: base, count and contributions for both
    // ages, plus Nakop67___. That makes eight, so a failure at the eighth comes after seven lines
    // have been written and shows whether they are undone.
    Store("PayStrah__", "50");
    // The payment stays and seven figures come: the eighth line written is
    // the last statement of the save.
    Exec(RefuseRptLineSql(QStringLiteral("IncStrahRptLst"), 8));
    Open();
    QStringList shown;
    int cards = 0;
    const ModalDriver::Drive clerkSteps = RptMonthClerk<davoruz::TFormStrahRptMonth>(shown);
    // Counts the month cards by their base class and then passes the dialog on to the shared
    // steps, which close it.
    ModalDriver clerk([&](QDialog& dialog) {
        cards += qobject_cast<davoruz::TRptMonthCard*>(&dialog) ? 1 : 0;
        clerkSteps(dialog);
    });
    Click("BtnAdd");
    EXPECT_EQ(Stored(), QStringLiteral("PayStrah__=50")) << "nothing half-written";
    EXPECT_TRUE(shown.size() > 1 || !dialogs_.MessageTexts().isEmpty()) << "the clerk is told";
    EXPECT_EQ(cards, 0) << "no card over a computation that failed: " << shown.join(u' ').toStdString();

    // Without the trigger the same click succeeds, which shows that the refused line was the sole
    // cause. The typed payment of 50 survives the computation.
    Exec(QStringLiteral("DROP TRIGGER RefuseRptLine ON IncStrahRptLst"));
    Click("BtnAdd");
    EXPECT_EQ(Stored(), QStringLiteral("Base66____=1000 Base67____=2000 Count66___=1 Count67___=1 Nakop67___=120 "
                                       "PayStrah__=50 Strah66___=140 Strah67___=160"));
    // The counter runs over both attempts, so 1 means none in the first and one in the second.
    EXPECT_EQ(cards, 1) << "the month computed, its card";
}

} // namespace
