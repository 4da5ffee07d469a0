/*
 * Drives the monthly СЗВ-M pack list, its records and their card as a clerk would, then checks the
 * windows, the messages and the rows of IncSvedM. The fixture hooks two ways of running modal
 * windows, one for dialogs and one for lists; both write what opened to opened_ and hand the
 * window to step_. A test therefore sets step_ and the prepared message answers before it presses
 * a key or triggers a menu item. Year, place and branch are global to the program, so they are set
 * up for a test and put back after it. A smaller fixture at the end starts the whole program to
 * check the menu entry.
 */
#include "davoruz/core/gui/formgetrenum.h"
#include "davoruz/core/incarm.h"
#include "davoruz/core/incsettings.h"
#include "davoruz/records/gui/formfltmakebase.h"
#include "davoruz/records/gui/formfltmakeism.h"
#include "davoruz/records/gui/gridindsvedm.h"
#include "davoruz/records/gui/gridispacm.h"
#include "davoruz/records/gui/gridpacklist.h"
#include "libmain/comp/dateedit.h"
#include "libmain/comp/fldcombobox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldsqllookup.h"
#include "libmain/data/dataset.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/forms/formdataset.h"
#include "libmain/forms/formdate.h"
#include "libmain/forms/showqueryform.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "tests/davoruz/certs/xmllint.h"
#include "tests/davoruz/core/gui/incstart.h"
#include "tests/davoruz/records/svedmrecords.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/support/docholder.h"
#include "tests/support/fixedtoday.h"
#include "tests/support/modalrunnerfor.h"
#include "tests/support/modalsteps.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

using namespace davoruz;

// The monthly list's windows of 2026 over the real server, for a clerk of
// place 1; the dialogs they run are played by step_ (or closed), the lists
// they open likewise, the cards by the ModalSteps of a test.
class SvedMWindowsTest : public SvedMRecordsTest {
protected:
    void SetUp() override
    {
        SvedMRecordsTest::SetUp();
        // The parameters are global, so they are reset to their defaults first and nothing from an
        // earlier test shows through.
        IncMainParams() = TIncMainPars();
        IncMainParams().Year = 2026;
        IncMainParams().Place = 1;
        // Remembered because some tests change the current branch; TearDown puts it back.
        previousCou_ = CurCou();
        // Plays dialogs. With no step_ set the dialog is rejected, so an unexpected one cannot
        // block the test; with a step_ set, the step itself has to close it. The window is noted
        // in opened_ in either case.
        driver_ = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened_.append(dialog.objectName() + u':' + dialog.windowTitle());
            if (step_)
                step_(dialog);
            else
                dialog.reject();
        });
        // Replaces the modal run of list windows: the window is shown, step_ works on it directly,
        // and it is hidden again without waiting for input. The runner in force before is kept for
        // TearDown.
        previousLists_ = SetModalRunnerFor<TFormDataSet>([this](TFormDataSet& window) {
            opened_.append(window.objectName());
            // Sets the outcome in advance, so a step that closes nothing, or no step at all,
            // counts as a cancelled window.
            window.setResult(QDialog::Rejected);
            window.show();
            if (step_)
                step_(window);
            window.hide();
            return window.result();
        });
        // Employee puts its people at place 71, so the place has to exist first.
        Exec(QStringLiteral("INSERT INTO ZpPlace (KeyPlc, Name, Reg) VALUES (71, 'Первое место', 0)"));
    }
    void TearDown() override
    {
        // The windows go first, while the hooks and the database they may use are still there. The
        // hooks and globals follow, and the base class is torn down last.
        packs_.reset();
        records_.reset();
        SetModalRunner(previousLists_);
        driver_.reset();
        SetCurCou(previousCou_);
        IncMainParams() = TIncMainPars();
        SvedMRecordsTest::TearDown();
    }
    // A person employed in 2026 at place 71: payroll account and card.
    int Employee(int code, const QString& family, const QString& inn)
    {
        // The account and the card are tied together by MainSpr 1 and the same code. There is no
        // end date, so the person counts as employed from February 2024 until a test sets one.
        Exec(QStringLiteral("INSERT INTO ZpEmp (MainSpr, MainCode, Place, Fio, BegDate) VALUES (1, %1, 71, %2,"
                            " '2024-02-01')")
                 .arg(code)
                 .arg(SqlQuoteStr(family)));
        // The code serves as both MainCode and CardNum. An empty INN is written as NULL rather
        // than as an empty string, which gives a test a card without an INN.
        return Int(QStringLiteral("INSERT INTO IncCards (iYear, MainSpr, MainCode, CardNum, iFamily, iName, StNom,"
                                  " INN, BegDate, Place) VALUES (2026, 1, %1, %1, %2, 'Анна', '111-222-333 44', %3,"
                                  " '2024-02-01', 71) RETURNING CardKey")
                       .arg(code)
                       .arg(SqlQuoteStr(family), inn.isEmpty() ? QStringLiteral("NULL") : SqlQuoteStr(inn)));
    }
    TGridISPacM* OpenPacks()
    {
        // The fixture owns the window and the caller gets a bare pointer, valid until packs_ is
        // reset or this is called again. IsChild is set before Execute.
        packs_ = std::make_unique<TGridISPacM>();
        packs_->IsChild = true;
        packs_->Execute();
        packs_->show();
        QApplication::processEvents();
        packs_->Grid()->setFocus();
        return packs_.get();
    }
    TGridIndSvedM* OpenRecords()
    {
        // Works like OpenPacks, with the window held in records_.
        records_ = std::make_unique<TGridIndSvedM>();
        records_->IsChild = true;
        records_->Execute();
        records_->show();
        QApplication::processEvents();
        records_->Grid()->setFocus();
        return records_.get();
    }
    // The month chosen as a clerk does: the box, then the keys.
    void ChooseMonth(int month)
    {
        // Uses packs_, so OpenPacks has to come first.
        QComboBox* box = packs_->EMonth();
        box->setFocus();
        // Home goes to January whatever was chosen before, and month - 1 presses of Down follow:
        // May takes four and ends at index 4, January takes none.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 1; i < month; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        QApplication::processEvents();
    }
    static QString Cell(TGridTools* list, int row, const QString& title)
    {
        // Finds the column by its heading, so a changed column order does not matter. No-break
        // spaces become plain ones, and an unknown heading gives a text naming it, which makes the
        // failed comparison explain itself.
        QAbstractItemModel* model = list->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == title)
                return model->data(model->index(row, c)).toString().replace(QChar(0xA0), u' ');
        return QStringLiteral("<нет колонки %1>").arg(title);
    }
    static void Run(TGridTools* list, const char* item)
    {
        QAction* action = list->MenuItem(QString::fromLatin1(item));
        // The ASSERT leaves this helper alone; the test that called it goes on with the failure
        // recorded.
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        QApplication::processEvents();
    }
    static void GoToRow(TGridTools* list, int row)
    {
        TLwDBGrid* grid = list->Grid();
        // The cell's rectangle is in the coordinates of the viewport, so the click is sent there
        // and not to the grid itself.
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
    }
    static void Retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // Selecting and deleting first means that an empty text clears the field, which the card
        // test relies on.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        TypeText(edit, text);
    }
    static void PressInsert(TGridTools* list)
    {
        list->Grid()->setFocus();
        QTest::keyClick(list->Grid(), Qt::Key_Insert);
        QApplication::processEvents();
    }
    static void ClickSaveXml(TGridISPacM* list)
    {
        // The action is pressed through its button on the bar, so the test also fails if the
        // action has no button there.
        QWidget* button = list->ButtonBar()->widgetForAction(list->SaveXmlItem());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    int previousCou_ = 0;
    std::unique_ptr<ModalDriver> driver_;
    TModalRunner previousLists_;
    // Stays in force for every window opened until it is replaced, so a test that opens different
    // kinds has to tell them apart inside the step.
    std::function<void(QDialog&)> step_;
    QStringList opened_;
    std::unique_ptr<TGridISPacM> packs_;
    std::unique_ptr<TGridIndSvedM> records_;
};

// ---- the pack list ---------------------------------------------------------------------

TEST_F(SvedMWindowsTest, the_pack_list_shows_packs_by_month_and_kind_and_opens_a_packs_records)
{
    // After the family come the month, the pack, the number within the pack and, if given, the
    // kind. The first two records share April's pack 1, so four records make three packs.
    SvedMRecord(QStringLiteral("Андреев"), 4, 1, 1);
    SvedMRecord(QStringLiteral("Борисов"), 4, 1, 2);
    SvedMRecord(QStringLiteral("Васильев"), 5, 2, 1, 2);
    SvedMRecord(QStringLiteral("Григорьев"), 5, 3, 1);
    TGridISPacM* list = OpenPacks();
    ASSERT_NE(qobject_cast<TGridISPacM*>(list), nullptr);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-M"));
    ASSERT_EQ(list->Grid()->model()->rowCount(), 3);
    // No month chosen: the box says the list is of every month.
    EXPECT_EQ(list->EMonth()->currentIndex(), -1);
    EXPECT_EQ(list->EMonth()->placeholderText(), QStringLiteral("все месяцы"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Количество")), QStringLiteral("2"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Месяц")), QStringLiteral("Апрель"));
    EXPECT_EQ(Cell(list, 1, QStringLiteral("Тип пачки")), QStringLiteral("ОТМЕНЯЮЩАЯ"));
    // Positions count from zero: saving to XML is the second action on the bar.
    EXPECT_EQ(list->ButtonBar()->actions().indexOf(list->SaveXmlItem()), 1);
    QAction* protocol = list->MenuItem(QStringLiteral("TBItem3"));
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->parent(), list->findChild<QMenu*>(QStringLiteral("nPrintsMenu")));
    Shot(*list, "gridispacm");

    // May alone: a period of the pack lists' base reopens the list.
    auto* packs = qobject_cast<TGridPackList*>(list);
    ASSERT_EQ(packs, list);
    EXPECT_EQ(packs->Year(), 2026);
    ChooseMonth(5);
    EXPECT_EQ(list->Month(), 5);
    ASSERT_EQ(packs->Grid()->model()->rowCount(), 2);

    QStringList families;
    QString caption, kinds;
    // The records list opens through the list runner, and the step copies what it needs into local
    // variables, since the window is gone once the key press returns.
    step_ = [&](QDialog& dialog) {
        auto* records = qobject_cast<TGridIndSvedM*>(&dialog);
        ASSERT_NE(records, nullptr) << dialog.objectName().toStdString();
        caption = records->windowTitle();
        const TLwDataSet* rows = records->GetDataSet();
        for (int r = 0; r < rows->RowCount(); ++r)
            families << rows->RowValue(r, rows->FieldIndex(QStringLiteral("iFamily"))).toString();
        kinds = Cell(records, 0, QStringLiteral("ТипПачки")) + u'/' + Cell(records, 0, QStringLiteral("Взносов")) + u'/'
                + Cell(records, 0, QStringLiteral("Дата увольнения"));
        Shot(*records, "gridindsvedm");
        dialog.reject();
    };
    // With May chosen, the first row is pack 2. Its single record is Васильев, so Григорьев from
    // pack 3 must not appear.
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(families, QStringList{QStringLiteral("Васильев")});
    EXPECT_EQ(caption, QStringLiteral("Индивидуальные сведения для ПФР СЗВ-M за 2026 год"));
    EXPECT_EQ(kinds, QStringLiteral("ОТМЕНЯЮЩАЯ/1 234 567,89/03.05.2026"));
}

TEST_F(SvedMWindowsTest, a_pack_needs_a_month_and_for_the_regional_head_a_branch)
{
    SvedMRecord(QStringLiteral("Андреев"), 5, 1, 1);
    TGridISPacM* list = OpenPacks();
    PressInsert(list);
    ClickSaveXml(list);
    EXPECT_EQ(dialogs_.MessageTexts(),
              (QStringList{QStringLiteral("Выберите месяц"), QStringLiteral("Выберите месяц")}));
    // Nothing was opened, so both refusals came before the generation or date dialog was shown.
    EXPECT_TRUE(opened_.isEmpty()) << opened_.join(u'|').toStdString();

    // A year before 2010 has no month to choose.
    ChooseMonth(3);
    // March is chosen beforehand, so the -1 below shows that a year before 2010 also discards a
    // month already picked.
    list->YearEdit()->setFocus();
    list->YearEdit()->selectAll();
    QTest::keyClicks(list->YearEdit(), QStringLiteral("2009"));
    QApplication::processEvents();
    EXPECT_FALSE(list->EMonth()->isEnabled());
    EXPECT_EQ(list->Month(), -1);
    // The old list is destroyed before the branch changes. From here on the pointer is dead, and
    // it is taken anew from OpenPacks.
    packs_.reset();

    SetCurCou(kRegionHeadCou);
    dialogs_.Clear();
    list = OpenPacks();
    // With the month chosen, the branch is the one thing still lacking, so its message has to come
    // alone.
    ChooseMonth(5);
    PressInsert(list);
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Выберите филиал")});
    EXPECT_TRUE(opened_.isEmpty()) << opened_.join(u'|').toStdString();
}

TEST_F(SvedMWindowsTest, adding_asks_first_then_generates_the_months_pack_and_shows_the_warnings)
{
    // The two are entered against the alphabet, and the numbering below puts Алексеева first. She
    // has no INN, which is what the first warning reports.
    Employee(1, QStringLiteral("Яковлева"), QStringLiteral("165000000001"));
    Employee(2, QStringLiteral("Алексеева"), QString());
    TGridISPacM* list = OpenPacks();
    ChooseMonth(5);
    // The clerk answers "No" first: nothing happens.
    dialogs_.AnswerMessage(mrNo);
    PressInsert(list);
    ASSERT_EQ(dialogs_.Calls().size(), 1);
    EXPECT_EQ(dialogs_.Calls().at(0).text,
              QStringLiteral("Перед формированием пачки обязательно сделать\r\n Импорт данных из Вагебук!Продолжить?"));
    EXPECT_TRUE(opened_.isEmpty());

    QStringList reports;
    // Sees three windows in turn: the generation dialog, which is confirmed, and then the two
    // warning reports, whose titles are collected before they are closed.
    step_ = [&](QDialog& dialog) {
        if (auto* form = qobject_cast<TFormFltMakeISM*>(&dialog)) {
            EXPECT_EQ(form->windowTitle(), QStringLiteral("Генерация индивидуальных сведений для ПФР СЗВ-M"));
            Shot(*form, "formfltmakeism");
            QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
            return;
        }
        auto* report = qobject_cast<TShowQueryForm*>(&dialog);
        ASSERT_NE(report, nullptr) << dialog.objectName().toStdString();
        reports << report->windowTitle();
        dialog.reject();
    };
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrYes);
    PressInsert(list);
    // The second report applies because Employee writes neither contributions nor an end date for
    // these people.
    EXPECT_EQ(reports, (QStringList{QStringLiteral(" Не заполнены страховой номер или ИНН"),
                                    QStringLiteral(" Нужно проверить, у людей нет страховых взносов и нет даты"
                                                   " увольнения")}));
    EXPECT_EQ(Numbers(QStringLiteral("IncSvedM")), QStringLiteral("1/1 Алексеева, 1/2 Яковлева"));
    ASSERT_EQ(list->Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Количество")), QStringLiteral("2"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Тип пачки")), QStringLiteral("ИСХОДНАЯ"));

    // June finds nobody once everyone has left.
    Exec(QStringLiteral("UPDATE ZpEmp SET EndDate='2026-05-31'"));
    // With the end date on 31 May nobody is left for June. The question is still answered with Yes
    // first, so the notice is the last message and the two May records stay.
    ChooseMonth(6);
    dialogs_.Clear();
    dialogs_.AnswerMessage(mrYes);
    reports.clear();
    PressInsert(list);
    EXPECT_EQ(dialogs_.MessageTexts().last(), QStringLiteral("Отсутствуют карточки в выбранном периоде."));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncSvedM")), 2);
}

TEST_F(SvedMWindowsTest, while_another_clerk_holds_the_years_packs_the_dialog_names_him_and_writes_nothing)
{
    Employee(1, QStringLiteral("Яковлева"), QStringLiteral("165000000001"));
    // The test's own session takes the lock inside an open transaction, so the name to expect is
    // its session_user. The employee is entered before BEGIN, because rows of an open transaction
    // are invisible to other sessions.
    const QString holder = Scalar(QStringLiteral("SELECT session_user"));
    Exec(QStringLiteral("BEGIN"));
    Exec(QStringLiteral("SELECT LwWorkLock('IncSvedMPacks', 2026)"));
    TGridISPacM* list = OpenPacks();
    ChooseMonth(5);
    bool stayedOpen = false;
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormFltMakeISM*>(&dialog);
        ASSERT_NE(form, nullptr) << dialog.objectName().toStdString();
        // Refused, the generation dialogs' base stays open.
        auto* base = qobject_cast<TFormFltMakeBase*>(&dialog);
        ASSERT_EQ(base, form);
        // The click is refused because of the lock. The dialog stays open, which is noted, and it
        // then has to be rejected for the key press to return.
        QTest::mouseClick(base->BtnOk(), Qt::LeftButton);
        stayedOpen = base->isVisible();
        dialog.reject();
    };
    dialogs_.AnswerMessage(mrYes);
    PressInsert(list);
    // Ends the transaction opened above, before the table is counted.
    Exec(QStringLiteral("COMMIT"));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(holder))
        << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM IncSvedM")), 0);
    EXPECT_EQ(list->Grid()->model()->rowCount(), 0);
}

TEST_F(SvedMWindowsTest, saving_xml_asks_the_fill_date_and_writes_the_current_pack)
{
    // The settings have to be loaded before the enterprise's parameters are fetched, and
    // SetSzvmPars then fills in what the export needs.
    ASSERT_TRUE(LoadIncSettings());
    TIncSqlTStrings* pars = CurrentEnterprisePars();
    ASSERT_NE(pars, nullptr);
    SetSzvmPars(*pars);
    SvedMRecord(QStringLiteral("Андреев"), 5, 7, 1, 1);
    SvedMRecord(QStringLiteral("Борисов"), 5, 7, 2, 1);
    // Sets today to 3 June 2026, which is the date the dialog is expected to offer. The typed date
    // is 1 June, so the file shows which of the two was used.
    const FixedToday clock(TDateTime::FromQDateTime(QDateTime(QDate(2026, 6, 3), QTime(10, 0, 0))));
    QTemporaryDir dir;
    TGridISPacM* list = OpenPacks();
    ChooseMonth(5);
    QString offered;
    step_ = [&](QDialog& dialog) {
        auto* date = qobject_cast<TFormDate*>(&dialog);
        ASSERT_NE(date, nullptr) << dialog.objectName().toStdString();
        offered = date->EDate()->text();
        Retype(date->EDate(), QStringLiteral("01.06.2026"));
        QTest::mouseClick(date->BtnOk(), Qt::LeftButton);
    };
    const QString path = dir.filePath(QStringLiteral("сзвм.XML"));
    // The answer to the file dialog is laid out before the button is pressed, as the dialog is
    // asked for during the click.
    dialogs_.AnswerFile(path);
    ClickSaveXml(list);
    EXPECT_EQ(offered, QStringLiteral("03.06.2026"));
    EXPECT_EQ(dialogs_.MessageTexts(), QStringList{QStringLiteral("Экспорт произведен")});
    const QString text = QString::fromUtf8(ReadFileBytes(path));
    // The space after the tag name keeps longer tag names that begin with the same letters out of
    // the count. Pack 7 has two people.
    EXPECT_EQ(text.count(QStringLiteral("<ЗЛ ")), 2);
    // The records were written with kind 1, and the file gives it as form type 2.
    EXPECT_TRUE(text.contains(QStringLiteral("<ТипФормы>2</ТипФормы>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<ДатаЗаполнения>2026-06-01</ДатаЗаполнения>")));
    EXPECT_EQ(LintAgainstSchema(path, QStringLiteral("szvm-2016-01-01.xsd")), QString());
    // Looks for the name proposed in the save dialog. Its date part is the typed 1 June, not
    // today's 3 June, and what follows the prefix is left open.
    bool proposedOk = false;
    for (const DialogCall& call : dialogs_.Calls())
        if (call.kind == DialogCall::Kind::SaveFile)
            proposedOk = QFileInfo(call.value).fileName().startsWith(QStringLiteral("ПФР-000007_СЗВ-М_20260601_"));
    EXPECT_TRUE(proposedOk);
}

TEST_F(SvedMWindowsTest, duplicates_block_renumbering_which_then_numbers_each_month_apart)
{
    // Двойник is twice in May's pack 4, which is what blocks the renumbering. Борисов is also in a
    // pack 4, but in April.
    SvedMRecord(QStringLiteral("Двойник"), 5, 4, 1);
    const int twin = SvedMRecord(QStringLiteral("Двойник"), 5, 4, 2);
    SvedMRecord(QStringLiteral("Андреев"), 5, 4, 3);
    SvedMRecord(QStringLiteral("Борисов"), 4, 4, 1);
    TGridISPacM* list = OpenPacks();
    step_ = [](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TShowQueryForm*>(&dialog), nullptr) << dialog.objectName().toStdString();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Список дублирующихся записей"));
        dialog.reject();
    };
    // The duplicates are listed in a report, then the message refuses, and the places must read
    // exactly as they were entered.
    Run(list, "nChangeNum");
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("Нельзя перенумеровать при наличии дублирующихся записей")});
    EXPECT_EQ(Places(), QStringLiteral("4:4/1 Борисов, 5:4/1 Двойник, 5:4/2 Двойник, 5:4/3 Андреев"));

    Exec(QStringLiteral("DELETE FROM IncSvedM WHERE ID=%1").arg(twin));
    // The next run opens a different window, so the step is replaced. Numbering is told to start
    // at 1.
    step_ = [&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormGetRenum*>(&dialog), nullptr) << dialog.objectName().toStdString();
        auto* start = dialog.findChild<QLineEdit*>(QStringLiteral("eStart"));
        ModalDriver::Retype(start, QStringLiteral("1"));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    };
    Run(list, "nChangeNum");
    // No month chosen: April and May each get packs of their own.
    EXPECT_EQ(Places(), QStringLiteral("4:1/1 Борисов, 5:2/1 Андреев, 5:2/2 Двойник"));
    // Two packs remain, April's 1 and May's 2. Within May the records are numbered by name:
    // Андреев moves from 3 to 1 and the remaining Двойник from 1 to 2.
    EXPECT_EQ(list->Grid()->model()->rowCount(), 2);
}

// ---- the records and their card --------------------------------------------------------

TEST_F(SvedMWindowsTest, the_records_change_the_pack_kind_of_the_marked_ones_and_filter_by_month)
{
    SvedMRecord(QStringLiteral("Андреев"), 5, 1, 1);
    SvedMRecord(QStringLiteral("Борисов"), 5, 1, 2);
    SvedMRecord(QStringLiteral("Васильев"), 5, 1, 3);
    SvedMRecord(QStringLiteral("Григорьев"), 6, 2, 1);
    TGridIndSvedM* list = OpenRecords();
    ASSERT_EQ(list->GetDataSet()->RowCount(), 4);
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Дата устройства")), QStringLiteral("10.01.2020"));
    // The mark applies to the current row, so each row is clicked before it is marked. Row 3,
    // Григорьев, is left out on purpose.
    for (int row : {0, 1, 2}) {
        GoToRow(list, row);
        list->Grid()->SetCurrentRowMarked(true);
    }
    QStringList offered;
    step_ = [&](QDialog& dialog) {
        auto* form = qobject_cast<TFormISChg*>(&dialog);
        ASSERT_NE(form, nullptr);
        for (int i = 0; i < form->EPackType()->count(); ++i)
            offered << form->EPackType()->itemText(i);
        form->EPackType()->setFocus();
        // The box starts at ИСХОДНАЯ, so one press of Down gives ДОПОЛНЯЮЩАЯ, stored as 1.
        QTest::keyClick(form->EPackType(), Qt::Key_Down);
        QTest::mouseClick(form->BtnOk(), Qt::LeftButton);
    };
    Run(list, "nChgSel");
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("ИСХОДНАЯ"), QStringLiteral("ДОПОЛНЯЮЩАЯ"), QStringLiteral("ОТМЕНЯЮЩАЯ")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(iFamily || PackType, ',' ORDER BY iMonth, Num) FROM IncSvedM")),
              QStringLiteral("Андреев1,Борисов1,Васильев1,Григорьев0"));
    EXPECT_EQ(Cell(list, 0, QStringLiteral("ТипПачки")), QStringLiteral("ДОПОЛНЯЮЩАЯ"));

    // The month narrows the list.
    list->FltMonth()->SetBoundValue(0, 6);
    list->FltMonth()->SetIsOn(true);
    list->Reopen();
    ASSERT_EQ(list->GetDataSet()->RowCount(), 1);
    EXPECT_EQ(Cell(list, 0, QStringLiteral("Фамилия")), QStringLiteral("Григорьев"));
}

TEST_F(SvedMWindowsTest, the_card_saves_what_the_clerk_types_and_requires_the_key_fields)
{
    const int id = SvedMRecord(QStringLiteral("Андреев"), 5, 1, 1);
    TGridIndSvedM* list = OpenRecords();
    QString shown;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSvedM"), [&](QWidget* w) {
        auto* card = qobject_cast<TFormIndSvedM*>(w);
        ASSERT_NE(card, nullptr);
        // Read before anything is typed, to show how the stored values appear: the sum with
        // no-break spaces, the kind as a word and the date with dots.
        shown = card->Edit(QStringLiteral("LstSum"))->text() + u'/' + card->EPackType()->currentText() + u'/'
                + card->EEndDate()->text();
        EXPECT_FALSE(card->ECard()->isEnabled());
        Shot(*card, "formindsvedm");
        Retype(card->Edit(QStringLiteral("iName")), QString());
        // This save is refused because the first name is empty. The card stays open, and the same
        // step goes on to fill it in.
        QTest::keyClick(card, Qt::Key_F2);
        Retype(card->Edit(QStringLiteral("iName")), QStringLiteral("Пётр"));
        Retype(card->Edit(QStringLiteral("iFamily")), QStringLiteral("О'Нил \\ Фамилия; --"));
        Retype(card->Edit(QStringLiteral("INN")), QStringLiteral("770000000002"));
        // Clearing the end date has to store NULL, which the query below turns into a dash.
        Retype(card->EEndDate(), QString());
        card->EPackType()->setFocus();
        QTest::keyClick(card->EPackType(), Qt::Key_End);
        QTest::keyClick(card, Qt::Key_F2);
    });
    steps.Start();
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(steps.Finished());
    EXPECT_EQ(shown, QStringLiteral("1\u00A0234\u00A0567,89/ИСХОДНАЯ/03.05.2026"));
    // Exactly one message: the first save was refused and the second one passed without complaint.
    EXPECT_EQ(dialogs_.MessageTexts().size(), 1) << dialogs_.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT iFamily || '/' || iName || '/' || INN || '/' || PackType || '/' ||"
                                    " COALESCE(EndDate::text, '-') FROM IncSvedM WHERE ID=%1")
                         .arg(id)),
              QStringLiteral("О'Нил \\ Фамилия; --/Пётр/770000000002/2/-"));
}

// The lock is on this record's ID and is taken before the card opens, so the card has to come up
// in view mode and tell who holds it.
TEST_F(SvedMWindowsTest, a_record_another_clerk_holds_opens_for_viewing_and_names_him)
{
    const int id = SvedMRecord(QStringLiteral("Андреев"), 5, 1, 1);
    DocHolder holder(db_.Connection(), db_.Params(), QStringLiteral("Петрова"));
    holder.Lock(QStringLiteral("IncSvedM"), QString::number(id), QStringLiteral("БУХ2"),
                QStringLiteral("Индивидуальные сведения для ПФР СЗВ-M"));
    TGridIndSvedM* list = OpenRecords();
    int mode = 0;
    ModalSteps steps;
    steps.Then(QStringLiteral("FormIndSvedM"), [&](QWidget* w) {
        mode = qobject_cast<TFormIndSvedM*>(w)->Mode();
        // Leaves the card with F10, so that the modal call ends.
        QTest::keyClick(w, Qt::Key_F10);
    });
    steps.Start();
    list->Grid()->setFocus();
    QTest::keyClick(list->Grid(), Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mode, kOpView);
    EXPECT_TRUE(dialogs_.MessageTexts().join(u'|').contains(QStringLiteral("Петрова")))
        << dialogs_.MessageTexts().join(u'|').toStdString();
}

} // namespace

namespace {

// The program started: "Отчеты" > "Индивидуальные сведения СЗВ-М" opens the
// one pack list of the monthly list, and a second choice brings it forward.
class SvedMMenuTest : public IncStartTest {
protected:
    void SetUp() override
    {
        IncStartTest::SetUp();
        // Answers the dialogs of the program's start with Return. It is a local object, so it is
        // gone before the test body runs, and it must exist before Open is called.
        ModalDriver choice([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so form_ is not used
        // unless the program has opened.
        ASSERT_TRUE(Open());
    }
};

TEST_F(SvedMMenuTest, the_reports_menu_opens_the_monthly_lists_pack_list_once)
{
    QAction* item = form_->Item(QStringLiteral("nszvm"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Индивидуальные сведения СЗВ-М"));
    item->trigger();
    QApplication::processEvents();
    // The lists are searched for below the main form, so this also proves that the window belongs
    // to it.
    const QList<davoruz::TGridISPacM*> lists = form_->findChildren<davoruz::TGridISPacM*>();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.front()->windowTitle(), QStringLiteral("Список пачек индивидуальных сведений для ПФР СЗВ-M"));
    item->trigger();
    QApplication::processEvents();
    // Still one list after the second choice, so the menu did not create another.
    EXPECT_EQ(form_->findChildren<davoruz::TGridISPacM*>().size(), 1);
}

} // namespace
