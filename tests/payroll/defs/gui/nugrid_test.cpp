/*
 * Exercises the list of accrual and deduction codes as a user would: type toggles, filters,
 * adding, styles, and the windows opened from its buttons. The fixture seeds seven codes and their
 * formulas, and a list window is then opened over one shared reference object. After a change of
 * filter, Shown() reopens the data and returns the codes left. Modal windows are answered by a
 * driver that must be in place before the action is triggered.
 */
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltselectvalue.h"
#include "libmain/filter/fltstring.h"
#include "libmain/refs/reflist.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/defs/formulaexport.h"
#include "payroll/defs/gui/defscommands.h"
#include "payroll/defs/gui/formnu.h"
#include "payroll/defs/gui/formnuinslst.h"
#include "payroll/defs/gui/gridrange.h"
#include "payroll/defs/gui/nugrid.h"
#include "payroll/defs/gui/nustyles.h"
#include "payroll/refs/gui/gridstyleform.h"
#include "payroll/refs/nuref.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/colorpick.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Codes of every type with flags, formulas and a calculation order.
class CodeList : public PayrollDatabaseTest {
protected:
    void SetUp() override
    {
        PayrollDatabaseTest::SetUp();
        // The seven codes cover types 1 to 5. Doubled quotes are SQL escapes, so code 2 holds
        // Т('А') in a formula of cType 0 and code 4 holds the same text in one of cType 11; the
        // fragment filter is tested on that difference.
        Exec(QStringLiteral(
            "INSERT INTO ZpNu(Code,NuType,Name,Prz) VALUES (1,1,'Оклад',5),(2,1,'Премия',1),(3,2,'Налог',4),"
            "(4,2,'Взнос',13),(5,3,'Банк',0),(6,4,'Прочее',0),(7,5,'Итог',0);"
            "INSERT INTO ZpFrms(NuCode,cType,Body) VALUES (1,0,'Р := ОКЛАД;'),(2,0,'Р := Т(''А'') * 0.5;'),"
            "(4,11,'Р := Т(''А'');');"
            "INSERT INTO ZpRange(Num,RzCode,ZdCodes) VALUES (1,3,'1'),(2,4,'12,2')"));
        list_ = std::make_unique<TRefListClass>(&database_);
        ref_ = CreateRef<TNURef>(list_.get(), QStringLiteral("zpnu"), QStringLiteral("Виды начислений/удержаний"));
    }
    // Taken down in reverse order of creation: the window uses ref_, ref_ was created in list_,
    // and list_ points at the base's database.
    void TearDown() override
    {
        grid.reset();
        delete ref_;
        list_.reset();
        PayrollDatabaseTest::TearDown();
    }
    // Opens the list either for choosing or for changing, not both. Operations and IsChild are set
    // before Execute(), which works from them. The returned reference is good until grid is reset
    // or Open() is called again.
    TNUGrid& Open(bool select = false)
    {
        grid = std::make_unique<TNUGrid>();
        grid->SetRef(ref_);
        TActionSet ops;
        ops.set(kOpView);
        ops.set(kOpFilter);
        if (select)
            ops.set(kOpSelect);
        else
            ops.set(kOpChange);
        grid->SetOperations(ops);
        grid->IsChild = true;
        grid->Execute();
        grid->show();
        QApplication::processEvents();
        return *grid;
    }
    // Reopens the data first, so that filter settings changed since the last read take effect. The
    // codes are sorted because the tests ask which rows are shown, not in what order. The cell
    // text is trimmed before it is read as a number.
    QList<int> Shown()
    {
        grid->Reopen();
        QApplication::processEvents();
        QList<int> codes;
        QAbstractItemModel* model = grid->Grid()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            codes << model->data(model->index(row, 0)).toString().trimmed().toInt();
        std::sort(codes.begin(), codes.end());
        return codes;
    }
    // Clicks the button the tool bar made for the action, so a toggle that is disabled or absent
    // from the bar would not pass unnoticed.
    void ClickToggle(int nuType)
    {
        QToolBar* bar = grid->TypeBar();
        QTest::mouseClick(bar->widgetForAction(grid->TypeToggle(nuType)), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<TRefListClass> list_;
    // A plain pointer that the fixture owns: TearDown() deletes it after the window and before the
    // list.
    TNURef* ref_ = nullptr;
    std::unique_ptr<TNUGrid> grid;
};

} // namespace

// Hiding types 1 and 5 removes codes 1, 2 and 7. Turning type 1 on again brings back 1 and 2 while
// 7 stays hidden, so the toggles work independently of each other.
TEST_F(CodeList, the_type_toggles_show_and_hide_the_codes_of_their_type)
{
    TNUGrid& g = Open();
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    ClickToggle(NuType::Accrual);
    ClickToggle(NuType::System);
    EXPECT_EQ(Shown(), (QList<int>{3, 4, 5, 6}));
    ClickToggle(NuType::Accrual);
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6}));
    QAbstractItemModel* model = g.Grid()->model();
    QStringList types;
    for (int row = 0; row < model->rowCount(); ++row)
        types << model->data(model->index(row, 2)).toString().trimmed();
    EXPECT_TRUE(types.contains(QStringLiteral("Начисление")));
    EXPECT_TRUE(types.contains(QStringLiteral("Удержание")));
}

// The preset types go into the reference before the window opens. Types count from 1, with
// accruals as 1 and deductions as 2, so the comparison with 2 picks out the toggles that stay
// enabled.
TEST_F(CodeList, opened_for_a_choice_of_accruals_and_deductions_only_those_toggles_are_enabled)
{
    ref_->PresetTypes = NuTypeBit(NuType::Accrual) | NuTypeBit(NuType::Deduction);
    TNUGrid& g = Open(true);
    for (int type = 1; type <= NuType::kCount; ++type)
        EXPECT_EQ(g.TypeToggle(type)->isEnabled(), type <= 2) << type;
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4}));
    ref_->ClearSelection();
}

// The filters are tried in turn on one window, and each is switched off, by the test or by its own
// refusal, before the next is tested. A condition left on would narrow the later results.
TEST_F(CodeList, the_filter_selects_by_flags_triggering_codes_and_formula_fragments)
{
    TNUGrid& g = Open();
    // Checked flags must be present together: Prz 5 and 13 contain both 1 and 4, while code 2 has
    // just 1 and code 3 just 4. Checking an item is enough to turn this field on.
    g.FlagsField()->SetItemChecked(1, true);
    g.FlagsField()->SetItemChecked(4, true);
    EXPECT_EQ(Shown(), (QList<int>{1, 4}));
    g.FlagsField()->SetIsOn(false);

    // The calculation order stores the list '1' for code 3 and '12,2' for code 4, so code 2
    // triggers code 4 alone.
    g.TriggerField()->SetRowText(0, QStringLiteral("2"));
    g.TriggerField()->SetIsOn(true);
    EXPECT_EQ(Shown(), (QList<int>{4}));
    g.TriggerField()->SetRowText(0, QStringLiteral("1;2"));
    // A malformed list gives one message and switches the field off, so the whole list is shown
    // instead of an empty one.
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(dialogs_.MessageTexts(),
              QStringList{QStringLiteral("\"Считаются от кода\": Перечисление кодов должно быть через запятую!")});
    EXPECT_FALSE(g.TriggerField()->IsOn());

    // A fragment with a quote finds the formulas that hold it, and only
    // calculation formulas count.
    g.FragmentField()->SetRowText(0, QStringLiteral("Т('А')"));
    // Codes 2 and 4 both hold this text, but the formula of code 4 has another cType and is passed
    // over.
    g.FragmentField()->SetIsOn(true);
    EXPECT_EQ(Shown(), (QList<int>{2}));
}

// The card windows are registered before the list needs one, and cards are made non-modal so that
// trigger() returns and the open card can be examined.
TEST_F(CodeList, adding_through_a_type_item_opens_a_card_of_that_type)
{
    RegisterDefinitionWindows();
    TNUGrid& g = Open();
    g.CardsNonModal = true;
    // The window was opened for changing; here its operations are replaced by viewing and adding,
    // with the full set of rights granted.
    TActionSet ops;
    ops.set(kOpView);
    ops.set(kOpAdd);
    TActionSet all;
    all.set();
    g.SetRights(all);
    g.SetOperations(ops);
    g.AddItem(NuType::Transfer)->trigger();
    QApplication::processEvents();
    auto* card = qobject_cast<TFormNU*>(g.CardForm());
    ASSERT_NE(card, nullptr);
    // The card's type index counts from 0 and NuType from 1, hence the difference of one.
    EXPECT_EQ(card->TypeIndex(), NuType::Transfer - 1);
    EXPECT_EQ(card->Flags(), 1345);
    EXPECT_EQ(card->ERound()->value(), 2);
    // Closes the card and lets its events run while the list that opened it still exists.
    card->close();
    QApplication::processEvents();
}

// Two rights are involved. RightCalcSettings decides whether the button is enabled, and takes
// effect through CheckCanOpen(); RightLists decides whether the table opened by it shows its save
// button.
TEST_F(CodeList, the_inclusion_button_opens_the_table_of_the_current_code_for_changing_only_with_the_right)
{
    Exec(QStringLiteral("INSERT INTO ZpSLst(Shifr,Name,Codes) VALUES ('ОТП','Отпускные','1')"));
    TNUGrid& g = Open();
    g.RightCalcSettings = true;
    g.RightLists = false;
    g.CheckCanOpen();
    ASSERT_TRUE(g.BtnInSLst()->isEnabled());
    // Starts as true, so the later false can come only from the driver having looked at the table.
    bool saveShown = true;
    QString title;
    ModalDriver driver([&](QDialog& dialog) {
        auto* table = qobject_cast<TFormNuInSLst*>(&dialog);
        ASSERT_NE(table, nullptr);
        title = dialog.windowTitle();
        saveShown = table->BtnSave()->isVisible();
        dialog.reject();
    });
    g.Grid()->setFocus();
    // Ctrl+Home puts the list on its first row, code 1, which is the code named in the expected
    // title.
    QTest::keyClick(g.Grid(), Qt::Key_Home, Qt::ControlModifier);
    QTest::mouseClick(g.ButtonBar()->widgetForAction(g.BtnInSLst()), Qt::LeftButton);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(title, QStringLiteral("Таблица входимости кода 1 (Оклад)"));
    EXPECT_FALSE(saveShown);

    g.RightLists = true;
    // RightLists was changed without another CheckCanOpen(), so the table must take its value at
    // the moment it is opened.
    g.BtnInSLst()->trigger();
    EXPECT_TRUE(saveShown);

    g.RightCalcSettings = false;
    g.CheckCanOpen();
    EXPECT_FALSE(g.BtnInSLst()->isEnabled());
}

namespace {

// Puts the list on the row of the code, with the keyboard.
void GoToCode(TNUGrid& g, int code)
{
    // Starts from the top and steps down, comparing the current record of the data set and not a
    // model row, so the cursor itself is known to be on the code. The row count bounds the loop. A
    // code that is not found is recorded as a failure, but the calling test goes on.
    g.Grid()->setFocus();
    QTest::keyClick(g.Grid(), Qt::Key_Home, Qt::ControlModifier);
    QAbstractItemModel* model = g.Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (g.GetDataSet()->FieldValue(QStringLiteral("Code")).toInt() == code)
            return;
        QTest::keyClick(g.Grid(), Qt::Key_Down);
    }
    ADD_FAILURE() << "no row of code " << code;
}

QByteArray FileText(const QString& path)
{
    // A file that cannot be opened reads as empty, so two missing files would compare equal. The
    // caller therefore also checks that the text is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Code 4 is the second step of the seeded order, so the order window must open on that step and
// not on its first one.
TEST_F(CodeList, the_order_button_opens_the_calculation_order_on_the_current_code_with_the_right_only)
{
    TNUGrid& g = Open();
    g.RightCalcSettings = true;
    g.CheckCanOpen();
    ASSERT_TRUE(g.BtnRange()->isEnabled());
    EXPECT_EQ(g.BtnRange()->toolTip(), QStringLiteral("Порядок вычисления"));
    // Zero is not among the seeded codes, so a driver that never ran cannot be taken for a match.
    int current = 0;
    ModalDriver driver([&](QDialog& dialog) {
        auto* order = qobject_cast<TGridRange*>(&dialog);
        ASSERT_NE(order, nullptr);
        current = order->Order().Items().at(order->CurrentIndex()).RzCode;
        dialog.reject();
    });
    GoToCode(g, 4);
    QTest::mouseClick(g.ButtonBar()->widgetForAction(g.BtnRange()), Qt::LeftButton);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(current, 4);

    g.RightCalcSettings = false;
    g.CheckCanOpen();
    EXPECT_FALSE(g.BtnRange()->isEnabled());
}

// The expected script is written by ExportFormulas() itself. The test thus checks which codes the
// menu item passes on, not how the script is worded.
TEST_F(CodeList, the_formulas_of_the_marked_codes_or_else_of_the_current_one_are_saved_as_a_script)
{
    TNUGrid& g = Open();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formulas.sql"));
    const QString expected = dir.filePath(QStringLiteral("expected.sql"));
    ASSERT_TRUE(g.SaveFormulasItem()->isEnabled());
    EXPECT_EQ(g.SaveFormulasItem()->text(), QStringLiteral("Сохранить формулы по выделенным..."));

    // Nothing is marked yet, so the code of the current row is exported.
    GoToCode(g, 2);
    dialogs_.AnswerFile(path);
    g.SaveFormulasItem()->trigger();
    ASSERT_TRUE(ExportFormulas({2}, expected));
    EXPECT_EQ(FileText(path), FileText(expected));
    EXPECT_EQ(dialogs_.Calls().last().caption, QStringLiteral("Сохранить формулы"));

    // Two rows marked with the keyboard: both codes, whatever the current row.
    GoToCode(g, 1);
    const int first = g.GetDataSet()->FieldValue(QStringLiteral("Code")).toInt();
    // Shift+Down marks the row it leaves and moves on. Two presses mark two rows and leave the
    // cursor on a third, which must not be exported.
    QTest::keyClick(g.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    const int second = g.GetDataSet()->FieldValue(QStringLiteral("Code")).toInt();
    QTest::keyClick(g.Grid(), Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(g.SelectedCodes().size(), 2u);
    dialogs_.AnswerFile(path);
    g.SaveFormulasItem()->trigger();
    // The list's own sorting is not assumed, so the two codes read from it are put in ascending
    // order for the expected script.
    ASSERT_TRUE(ExportFormulas({std::min(first, second), std::max(first, second)}, expected));
    EXPECT_EQ(FileText(path), FileText(expected));
    EXPECT_FALSE(FileText(path).isEmpty());
}

// Codes 1, 2 and 3 get the parameter triples 1,1,1, then 1,0,1, then 0,0,1, while the other codes
// keep their default format. Chosen parameters narrow the list together.
TEST_F(CodeList, the_task_format_filter_selects_by_each_chosen_parameter_or_by_the_whole_format)
{
    Exec(QStringLiteral("UPDATE ZpNu SET ZdFmt=%1 WHERE Code=1; UPDATE ZpNu SET ZdFmt=%2 WHERE Code=2;"
                        "UPDATE ZpNu SET ZdFmt=%3 WHERE Code=3")
             .arg(MakeZdFmt(1, 1, 1))
             .arg(MakeZdFmt(1, 0, 1))
             .arg(MakeZdFmt(0, 0, 1)));
    TNUGrid& g = Open();
    EXPECT_EQ(g.FormatField()->Title(), QStringLiteral("Формат задания"));
    EXPECT_EQ(g.ParamField(0)->Title(), QStringLiteral("Параметр №1"));
    // Setting the text alone is not relied on to switch the field on. The index counts from 0,
    // while the field's title counts from 1.
    const auto choose = [&g](int parNum, const QString& caption) {
        g.ParamField(parNum)->SetRowText(0, caption);
        g.ParamField(parNum)->SetIsOn(true);
    };
    g.FormatField()->SetIsOn(true);
    choose(0, QStringLiteral("%"));
    EXPECT_EQ(Shown(), (QList<int>{1, 2}));
    choose(1, QStringLiteral("-"));
    EXPECT_EQ(Shown(), (QList<int>{2}));
    g.ParamField(0)->SetIsOn(false);
    // With the first parameter released, the second one alone decides. Codes 4 to 7 match as well,
    // through their default format.
    EXPECT_EQ(Shown(), (QList<int>{2, 3, 4, 5, 6, 7}));
    // All three chosen: the whole format.
    choose(0, QStringLiteral("%"));
    choose(2, QStringLiteral("сумма"));
    EXPECT_EQ(Shown(), (QList<int>{2}));
    // The format field governs the parameter fields: with it off they have no effect, although
    // they are still switched on themselves.
    g.FormatField()->SetIsOn(false);
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
}

namespace {

// The text colour and boldness a row of the code is drawn with.
QString Look(TNUGrid& g, int code)
{
    // Asks the styles for the row's look and does not read pixels. Colour and font start as black
    // and regular, so a style that sets neither gives "#000000"; blue and bold gives "#0000ff
    // bold". A code that is not listed gives "no row", which matches none of the expected looks.
    QAbstractItemModel* model = g.Grid()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0)).toString().trimmed().toInt() != code)
            continue;
        QFont font;
        QColor color(Qt::black);
        g.Styles().ApplyRowStyle(*g.Grid(), row, false, false, font, color);
        return color.name() + (font.bold() ? QStringLiteral(" bold") : QString());
    }
    return QStringLiteral("no row");
}

// In "Выделение": the first kind is given a colour of the chooser, bold
// when asked, and the dialog is closed with OK.
void Restyle(QDialog& d, bool bold, QString* caption)
{
    // Runs inside the modal driver. The caption is handed back through the pointer so that the
    // test can check which kind the dialog was opened for.
    auto* form = qobject_cast<TDistTypeCfgForm*>(&d);
    ASSERT_NE(form, nullptr);
    TGridStyleFrame* frame = form->Frame(0);
    *caption = frame->findChild<QLabel*>(QStringLiteral("lblCaption"))->text();
    auto* type = frame->findChild<QComboBox*>(QStringLiteral("cbType"));
    // The End key goes to the widget with the focus and picks the last entry of the combo box, so
    // the focus has to be set first.
    type->setFocus();
    ModalDriver::Key(Qt::Key_End);
    // Opens the colour chooser, which the ColorPicks object of the calling test answers.
    QTest::mouseClick(frame->findChild<QPushButton*>(QStringLiteral("btnColor")), Qt::LeftButton);
    if (bold)
        QTest::mouseClick(frame->findChild<QCheckBox*>(QStringLiteral("cbBold")), Qt::LeftButton);
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
}

} // namespace

// Three layers are checked: the built-in look by type, a changed default for a type, and a code's
// own look, which wins over both. The window is then opened anew to see that the choices were
// kept.
TEST_F(CodeList, rows_take_their_types_look_a_code_may_have_its_own_and_the_defaults_carry_the_rest)
{
    QTemporaryDir dir;
    TLwIniFile settings(dir.filePath(QStringLiteral("wagebook.usr")));
    TLwIniFile* previousSettings = UserSettings();
    SetUserSettings(&settings);
    // Also runs when an ASSERT leaves the test early. It is declared after settings and so runs
    // before settings is destroyed: the window goes first, then the previous settings are put
    // back.
    const auto restore = qScopeGuard([&] {
        grid.reset();
        SetUserSettings(previousSettings);
    });
    {
        TNUGrid& g = Open();
        // Accruals black, deductions and transfers red, others navy.
        EXPECT_EQ(Look(g, 1), QStringLiteral("#000000"));
        EXPECT_EQ(Look(g, 3), QStringLiteral("#ff0000"));
        EXPECT_EQ(Look(g, 5), QStringLiteral("#ff0000"));
        EXPECT_EQ(Look(g, 6), QStringLiteral("#000080"));

        // Code 2 gets a look of its own.
        QString caption;
        ModalDriver driver([&](QDialog& d) { Restyle(d, true, &caption); });
        // The colour dialogs opened from the style dialog.
        ColorPicks picks(QColor(Qt::blue));
        GoToCode(g, 2);
        ASSERT_TRUE(g.CodeStyleItem()->isEnabled());
        g.CodeStyleItem()->trigger();
        EXPECT_EQ(caption, QStringLiteral("Премия"));
        EXPECT_EQ(Look(g, 2), QStringLiteral("#0000ff bold"));
        // Code 1 shares the type of code 2, so this shows that the new look stayed with the one
        // code.
        EXPECT_EQ(Look(g, 1), QStringLiteral("#000000"));

        // Accruals turn green by default: code 1 follows, code 2 keeps its own.
        picks.SetColor(QColor(Qt::green));
        // The second dialog is for the type and leaves bold alone, so bold on code 2 afterwards
        // comes from its own look.
        driver.SetDrive([&](QDialog& d) { Restyle(d, false, &caption); });
        g.DefaultStyleItem()->trigger();
        EXPECT_EQ(caption, QStringLiteral("Начисление"));
        EXPECT_EQ(Look(g, 1), QStringLiteral("#00ff00"));
        EXPECT_EQ(Look(g, 2), QStringLiteral("#0000ff bold"));
        EXPECT_EQ(Look(g, 3), QStringLiteral("#ff0000"));
        // Open() builds the new window before it releases the old one, so the old one is closed
        // here first.
        grid.reset();
    }
    // The next opening shows what was chosen.
    TNUGrid& again = Open();
    EXPECT_EQ(Look(again, 1), QStringLiteral("#00ff00"));
    EXPECT_EQ(Look(again, 2), QStringLiteral("#0000ff bold"));
}

// The filter on deleted codes is on from the start. Switching it off adds code 7 to the others
// instead of showing deleted codes alone.
TEST_F(CodeList, the_list_first_hides_deleted_codes_and_filters_by_the_code_itself)
{
    Exec(QStringLiteral("UPDATE ZpNu SET Del=1 WHERE Code=7"));
    TNUGrid& g = Open();
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6}));
    // The field is found by its object name, so renaming it in the window would make this lookup
    // return null.
    auto* deleted = g.findChild<TFltField*>(QStringLiteral("FltDel"));
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->Title(), QStringLiteral("Удаленные"));
    deleted->SetIsOn(false);
    EXPECT_EQ(Shown(), (QList<int>{1, 2, 3, 4, 5, 6, 7}));

    auto* code = g.findChild<TFltField*>(QStringLiteral("FltCode"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->Title(), QStringLiteral("Код"));
    code->SetRowText(0, QStringLiteral("4"));
    code->SetIsOn(true);
    EXPECT_EQ(Shown(), (QList<int>{4}));
}
