/*
 * Drives the formula card through key presses and mouse clicks and checks its widgets, the
 * messages shown and the rows in ZpFrms. Open builds a record and a card over it, TypeFormula and
 * CaretTo prepare the editor, and Save presses F2, which closes the card when the formula is
 * accepted. The tests go through saving and refusal, the editor's colours, completion and hints,
 * and the dialogs opened from the card. Search options and hint data outlive a single card, so
 * tests restore or free them.
 */
#include "libmain/comp/bracketmatcher.h"
#include "libmain/db/runquery.h"
#include "libmain/records/fldrec.h"
#include "libmain/settings/gui/fontsettings.h"
#include "libmain/sqlmon/gui/searchdialogs.h"
#include "libmain/sqlmon/gui/synsearch.h"
#include "payroll/calc/gui/formcalc.h"
#include "payroll/calc/zpinisettings.h"
#include "payroll/defs/gui/formforml.h"
#include "payroll/defs/gui/formwgbkset.h"
#include "payroll/defs/gui/gridrange.h"
#include "payroll/defs/zpfrmsrec.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/calc/calculatorfixture.h"
#include "tests/support/typetext.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

// The card of the calculator's formulas (codes 100, 200, 300 with one
// formula each), as the accountant opens it on user A's connection.
class FormulaCard : public CalculatorFixture {
protected:
    void TearDown() override
    {
        // The card works on the record through a plain pointer, so it goes first. The hint data
        // and the calculation form are shared by the cards of a test and are dropped here, so the
        // next test builds its own.
        card.reset();
        rec.reset();
        FreeHintData();
        FreeCalcForm();
        CalculatorFixture::TearDown();
    }

    TFormForml& Open(int mode, int code, int id = 0)
    {
        // With an id the stored row is read and code is ignored; without one, code and type 0
        // describe a new formula. The old record is destroyed here, so a test that opens a second
        // card resets the first one beforehand. The returned reference lasts until then.
        rec = std::make_unique<TFrmsRec>(QStringLiteral("A"));
        if (id) {
            rec->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            EXPECT_TRUE(rec->Read());
        } else {
            rec->FieldByName(QStringLiteral("NuCode"))->SetAsInteger(code);
            rec->FieldByName(QStringLiteral("cType"))->SetAsInteger(0);
        }
        card = std::make_unique<TFormForml>();
        card->InitCard(mode, rec.get());
        card->show();
        return *card;
    }
    // The lowest ID picks one row when a code has several formulas.
    int FormulaId(int code) { return Count(QStringLiteral("SELECT MIN(ID) FROM ZpFrms WHERE NuCode=%1").arg(code)); }
    void TypeFormula(const QString& text)
    {
        // The text is replaced by key presses, as a user would do it, so the card notices the
        // change. The caret ends up behind the last character, which the hint tests rely on.
        card->Editor()->selectAll();
        QTest::keyClick(card->Editor(), Qt::Key_Delete);
        TypeText(card->Editor(), text);
    }
    // F2 goes to the card itself. A refused formula leaves the card visible, so tests read the
    // result from isVisible.
    void Save() { QTest::keyClick(card.get(), Qt::Key_F2); }
    int Formulas(int code) { return Count(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=%1").arg(code)); }
    // The text format the editor shows at a position of line 0.
    QTextCharFormat FormatAt(int column)
    {
        // A highlighter puts its colours into the layout of the block and leaves the document's
        // own character formats alone, so the layout is what has to be read. A column outside
        // every range gives a default format.
        const QTextBlock block = card->Editor()->document()->firstBlock();
        for (const QTextLayout::FormatRange& r : block.layout()->formats())
            if (column >= r.start && column < r.start + r.length)
                return r.format;
        return {};
    }
    void CaretTo(int position)
    {
        // textCursor returns a copy; the caret moves once the copy is set back.
        QTextCursor cursor = card->Editor()->textCursor();
        cursor.setPosition(position);
        card->Editor()->setTextCursor(cursor);
    }

    // Declared before the card, so that the card is destroyed first.
    std::unique_ptr<TFrmsRec> rec;
    std::unique_ptr<TFormForml> card;
};

} // namespace

TEST_F(FormulaCard, a_new_formula_opens_with_the_template_and_is_saved_once_completed)
{
    // Code 400 starts without a formula, so the counts below see just what this card writes.
    TFormForml& c = Open(kOpAdd, 400);
    EXPECT_EQ(c.Editor()->toPlainText(), QStringLiteral("{\nРез=;\n}"));
    EXPECT_EQ(c.StatusPanel(1)->text(), QString());
    EXPECT_EQ(c.StatusPanel(2)->text(), QStringLiteral("Вставка"));
    EXPECT_EQ(c.CaptionLine()->text(), QStringLiteral("Подр.: ВСЕ Группа кат.: ВСЕ Груп.: ВСЕРасч.: ВСЕ, Опл.: ВСЕ"));
    EXPECT_EQ(Formulas(400), 0) << "nothing reaches the table before the card is saved";
    Save();
    EXPECT_EQ(dialogs.MessageTexts(),
              QStringList{QStringLiteral("Ошибка в строке 2: Ожидается число,переменная или функция.")});
    EXPECT_EQ(Formulas(400), 0);
    // The refusal is cleared so that the check for no messages speaks of the second save alone.
    dialogs.Clear();
    // The accountant writes the expression where the template leaves it.
    QTextCursor cursor = c.Editor()->textCursor();
    // Position 6, between "=" and ";" on the second line: typing 1 there completes the expression
    // that the first save missed.
    cursor.setPosition(QStringLiteral("{\nРез=").size());
    c.Editor()->setTextCursor(cursor);
    TypeText(c.Editor(), QStringLiteral("1"));
    Save();
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body, Podr, Kat, ClcID, GrpCode, VidOpl FROM ZpFrms WHERE NuCode=400"))
                  .RowCount(),
              1);
    // The editor separates lines with LF, the table receives CR LF.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=400")).TextAt(0, 0),
              QStringLiteral("{\r\nРез=1;\r\n}"));
    // Selectors left blank are stored as 0, not as NULL.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=400 AND Podr=0 AND Kat=0 AND ClcID=0"
                                   " AND GrpCode=0 AND VidOpl=0")),
              1);
}

TEST_F(FormulaCard, a_formula_that_does_not_read_is_refused_with_the_caret_at_the_error)
{
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    // The ";" before КОНЕЦ is left out.
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 1 КОНЕЦ"));
    EXPECT_EQ(c.StatusPanel(1)->text(), QStringLiteral("Изменено"));
    Save();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Ошибка в строке 1: Пропущен оператор или \";\".")});
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(c.StatusPanel(3)->text().startsWith(QStringLiteral("Строка 1: Пропущен оператор")))
        << c.StatusPanel(3)->text().toStdString();
    // Page 0 holds the text; a clash of selectors leads to page 1 instead.
    EXPECT_EQ(c.Pages()->currentIndex(), 0);
    // The parser stops at the word after the missing ";".
    EXPECT_EQ(c.Editor()->textCursor().position(), QStringLiteral("НАЧАЛО РЕЗ = 1 К").size());
    // The refused text has not reached the table.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=200")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = _100 * 0.13; КОНЕЦ"));

    // Mended, the same card saves.
    QTest::keyClick(c.Editor(), Qt::Key_Left);
    // Two steps left take the caret from 16 to 14, right behind the 1, where the ";" belongs.
    QTest::keyClick(c.Editor(), Qt::Key_Left);
    TypeText(c.Editor(), QStringLiteral(";"));
    Save();
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=200")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = 1; КОНЕЦ"));
}

TEST_F(FormulaCard, ctrl_s_writes_the_formula_and_keeps_the_card_open)
{
    TFormForml& c = Open(kOpAdd, 400);
    // Shortcuts reach the active window only.
    c.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 1; КОНЕЦ"));
    QTest::keyClick(c.Editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    // The "Изменено" mark is gone, so the card counts the text as saved.
    EXPECT_EQ(c.StatusPanel(1)->text(), QString());
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=400")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = 1; КОНЕЦ"));

    // Saved again, and then closed, the same row takes the text.
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 2; КОНЕЦ"));
    QTest::keyClick(c.Editor(), Qt::Key_S, Qt::ControlModifier);
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 3; КОНЕЦ"));
    // The card was opened to add, but its first save created the row. The two later saves must
    // update that row, which the count of 1 confirms.
    Save();
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_EQ(Formulas(400), 1);
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=400")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = 3; КОНЕЦ"));
}

TEST_F(FormulaCard, a_second_formula_for_the_same_selectors_is_refused_even_with_other_dates)
{
    // The existing formula ends on 29 February and the new one begins on 1 March. The periods do
    // not overlap, and the selectors alone still make it a duplicate.
    admin.Exec(QStringLiteral("UPDATE ZpFrms SET BegDate='2024-01-01', EndDate='2024-02-29' WHERE NuCode=200"));
    TFormForml& c = Open(kOpAdd, 200);
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 2; КОНЕЦ"));
    TypeText(c.BegDateEdit(), QStringLiteral("01.03.2024"));
    Save();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{DuplicateFormulaMessage()});
    // The wording is fixed here as well, since comparing the message with its own function would
    // accept any text.
    EXPECT_EQ(DuplicateFormulaMessage(), QStringLiteral("Уже есть формула для такой комбинации признаков\r\n"
                                                        "(подразделение,категория,расчет,группа)."));
    EXPECT_TRUE(c.isVisible());
    // The card turns to the page with the selectors, where the clash can be resolved.
    EXPECT_EQ(c.Pages()->currentIndex(), 1);
    EXPECT_EQ(Formulas(200), 1);

    // Another subdivision is another combination.
    TypeText(c.SelectorEdit(QStringLiteral("Podr")), QStringLiteral("10"));
    // The begin date typed before the refusal is still in the card and is saved now; the empty end
    // date becomes NULL.
    Save();
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ZpFrms WHERE NuCode=200 AND Podr=10"
                                   " AND BegDate='2024-03-01' AND EndDate IS NULL")),
              1);
}

TEST_F(FormulaCard, a_combination_another_user_saved_meanwhile_is_refused)
{
    // When the card opens, the combination with category 20 is still free.
    TFormForml& c = Open(kOpAdd, 200);
    TypeText(c.SelectorEdit(QStringLiteral("Kat")), QStringLiteral("20"));
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 2; КОНЕЦ"));
    // User B saves a formula of code 200 for category 20 while A types.
    RunQueryLines(
        qb.get(), false,
        {QStringLiteral("INSERT INTO ZpFrms(NuCode,cType,Kat,Body) VALUES(200,0,20,'НАЧАЛО РЕЗ = 3; КОНЕЦ')")});
    // The check has to look at the table at the moment of saving; one made on opening would miss
    // user B's row.
    Save();
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{DuplicateFormulaMessage()});
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=200 AND Kat=20")).TextAt(0, 0),
              QStringLiteral("НАЧАЛО РЕЗ = 3; КОНЕЦ"));
    // The formula that code 200 had from the start and the one user B saved; user A's is not among
    // them.
    EXPECT_EQ(Formulas(200), 2);
}

TEST_F(FormulaCard, the_next_calculation_uses_the_formula_saved_in_the_card)
{
    // The same calculator serves both runs, so the second one shows whether it takes up the
    // changed formula or keeps the one it has read.
    TZpCalculator& calc = GetCalculator();
    calc.CalcMonth = March;
    calc.Place = 1;
    calc.Workers = 1;
    AddEmployee(7);
    AddTask({.emp = 7, .code = 100, .pSum = 1000});
    EXPECT_EQ(RunCalcForKeys({7}, 1), 1);
    // The formula of code 200 takes 13 percent: 1000 * 0.13 = 130, and code 300 comes to the
    // remaining 870.
    EXPECT_EQ(Results(7), (QStringList{"100=1000.00", "200=130.00", "300=870.00"}));

    Open(kOpChange, 0, FormulaId(200));
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = _100 * 0.5; КОНЕЦ"));
    Save();
    // The second run means something just when the card has really saved.
    ASSERT_FALSE(card->isVisible()) << dialogs.MessageTexts().join(u'|').toStdString();

    EXPECT_EQ(RunCalcForKeys({7}, 1), 1);
    // Now 1000 * 0.5 = 500, with 500 left for code 300, which follows although its own formula was
    // not touched.
    EXPECT_EQ(Results(7), (QStringList{"100=1000.00", "200=500.00", "300=500.00"}));
}

TEST_F(FormulaCard, the_editor_colours_the_language_with_the_words_of_the_dictionaries)
{
    // A user global variable named like a built-in function.
    ASSERT_TRUE(SaveGlobalVariables(QList<TGlbVarDef>{{QStringLiteral("День"), QStringLiteral("день года")}}));
    // The characteristic is stored before the card opens, so that the card's vocabulary can
    // contain it.
    admin.Exec(QStringLiteral("INSERT INTO ZpDefPrz(Shifr,Name) VALUES('СТАЖ','Стаж работы')"));
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    TypeFormula(QStringLiteral("если _10 > 1.5 то РЕЗ = День(СТАЖ) // x"));
    const TSynWgbkSyn& h = *c.Highlighter();
    EXPECT_EQ(h.Keywords().KindOf(u"день"), TWgbkTokenKind::Procedure) << "a function before a variable";
    struct Case {
        int column;
        TWgbkTokenKind kind;
    };
    // Columns within the typed line: _10 begins at 5, 1.5 at 11, РЕЗ at 18, День at 24 and СТАЖ at
    // 29. Column 36 is the second slash of the comment.
    const Case cases[] = {{0, TWgbkTokenKind::Keyword},    {5, TWgbkTokenKind::CodeRef},
                          {11, TWgbkTokenKind::Number},    {18, TWgbkTokenKind::Variable},
                          {24, TWgbkTokenKind::Procedure}, {29, TWgbkTokenKind::External},
                          {36, TWgbkTokenKind::Comment}};
    for (const Case& k : cases)
        EXPECT_EQ(FormatAt(k.column), h.AttributeOf(k.kind)->Format()) << k.column;
    EXPECT_TRUE(FormatAt(0).font().bold()) << "keywords are bold";
    EXPECT_EQ(FormatAt(11).foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(FormatAt(36).font().italic());
    EXPECT_TRUE(FormatAt(24).font().bold()) << "procedures are bold in the card";
    // Line numbers of three digits stand left of the text.
    const QWidget* gutter = c.Editor()->findChild<QWidget*>(QStringLiteral("Gutter"));
    ASSERT_NE(gutter, nullptr);
    EXPECT_TRUE(gutter->isVisible());
    EXPECT_GE(gutter->width(), QFontMetrics(c.Editor()->font()).horizontalAdvance(QStringLiteral("999")));

    // The bracket at the caret and its partner are marked; one in a comment
    // is not.
    CaretTo(QStringLiteral("если _10 > 1.5 то РЕЗ = День").size());
    // The caret stands at 28, in front of "(", and the partner is the ")" at 33.
    EXPECT_EQ(c.BracketMatcher()->Current().Partner, QStringLiteral("если _10 > 1.5 то РЕЗ = День(СТАЖ").size());
    TypeFormula(QStringLiteral("РЕЗ = 1; // (x"));
    CaretTo(QStringLiteral("РЕЗ = 1; // ").size());
    // The caret is right at the bracket in the comment, and -1 means that none is marked.
    EXPECT_EQ(c.BracketMatcher()->Current().Bracket, -1);
}

TEST_F(FormulaCard, ctrl_space_completes_local_variables_and_the_words_of_the_language)
{
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    c.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
    c.Editor()->setPlainText(QStringLiteral("сумма_а;\n{\n"));
    // setPlainText leaves the caret at the start, while the word has to be typed on the last line.
    c.Editor()->moveCursor(QTextCursor::End);
    TypeText(c.Editor(), QStringLiteral("су"));
    QTest::keyClick(c.Editor(), Qt::Key_Space, Qt::ControlModifier);
    QAbstractItemView* popup = c.Completer()->popup();
    ASSERT_TRUE(popup->isVisible());
    // Column 0 of the list tells the kind of word, which shows that the name was picked up from
    // the text of the formula.
    EXPECT_EQ(popup->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Локальная переменная"));
    QTest::keyClick(popup, Qt::Key_Return);
    // The completion replaces the typed "су"; it is not appended to it.
    EXPECT_EQ(c.Editor()->toPlainText(), QStringLiteral("сумма_а;\n{\nсумма_а"));

    // A function comes with its arguments.
    TypeText(c.Editor(), QStringLiteral(" = ЧисД"));
    QTest::keyClick(c.Editor(), Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->currentIndex().siblingAtColumn(0).data().toString(), QStringLiteral("Процедура"));
    // The open list has the keyboard, so Return is sent to it and not to the editor.
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_TRUE(c.Editor()->toPlainText().endsWith(QStringLiteral("сумма_а = ЧисДней(Дата1, Дата2)")))
        << c.Editor()->toPlainText().toStdString();
}

TEST_F(FormulaCard, the_argument_hint_marks_the_argument_at_the_caret)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpDefPrz(Shifr,Name) VALUES('СТАЖ','Стаж работы')"));
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    c.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
    struct Case {
        const char* text;
        QString hint; // empty: none shown
    };
    // A comma counts for the bracket it stands in. In "ЧисДней(неизв(1, 2" the inner comma belongs
    // to the unknown function, which has no hint, so the hint of ЧисДней appears with its first
    // argument marked. With "1, " in front of the unknown function, the second is marked. A closed
    // pair such as (2+3) is passed over, and a bracket without a name before it brings no hint.
    const Case cases[] = {
        {"РЕЗ = ЧисДней(_1", "<b>Дата1</b>,Дата2"},
        {"РЕЗ = ЧисДней(_1, (2+3)", "Дата1,<b>Дата2</b>"},
        {"РЕЗ = ЧисДней(неизв(1, 2", "<b>Дата1</b>,Дата2"},
        {"РЕЗ = ЧисДней(1, неизв(1, 2", "Дата1,<b>Дата2</b>"},
        {"РЕЗ = СТАЖ(", "<b>Дата</b>"},
        {"РЕЗ = (1 + 2", ""},
    };
    for (const Case& k : cases) {
        TypeFormula(QString::fromUtf8(k.text));
        // The caret is still at the end of the typed text, inside the last open bracket.
        QTest::keyClick(c.Editor(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
        // The hint of the case before may still be showing, so the last case also proves that it
        // gets hidden.
        EXPECT_EQ(c.ArgumentHint()->isVisible(), !k.hint.isEmpty()) << k.text;
        if (!k.hint.isEmpty()) {
            EXPECT_EQ(c.ArgumentHint()->text(), k.hint) << k.text;
        }
    }
    // Typing "(" brings the hint after a moment.
    TypeFormula(QStringLiteral("РЕЗ = ЧисМес"));
    TypeText(c.Editor(), QStringLiteral("("));
    // The hint waits for a timer, so the test polls for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.ArgumentHint()->isVisible(); }));
    EXPECT_EQ(c.ArgumentHint()->text(), QStringLiteral("<b>Дата1</b>,Дата2"));
}

TEST_F(FormulaCard, a_click_on_a_word_tells_what_it_is_and_the_hints_are_rebuilt_only_after_a_change)
{
    admin.Exec(QStringLiteral("INSERT INTO ZpDefPrz(Shifr,Name) VALUES('СТАЖ','Стаж работы')"));
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    TypeFormula(QStringLiteral("РЕЗ = СТАЖ + СоздатьДату(1,2,3) + ПО + _5"));
    struct Case {
        const char* word;
        QString hint;
    };
    // One word for each source of hints; the code reference _5 has none, so nothing may appear for
    // it.
    const Case cases[] = {
        {"РЕЗ", "Системная переменная"},
        {"СТАЖ", "Дополнительный признак   Стаж работы"},
        {"СоздатьДату", "Процедура   "},
        {"ПО", "Параметр задания  (Перечисления) Сумма ограничения"},
        {"_5", ""},
    };
    const QString text = c.Editor()->toPlainText();
    for (const Case& k : cases) {
        // A hint left from the word before would otherwise pass for the new one.
        c.WordHint()->hide();
        // One character into the word, so that the click at the caret's rectangle lands on the
        // word and not on its edge.
        const int at = text.indexOf(QString::fromUtf8(k.word)) + 1;
        CaretTo(at);
        QTest::mouseClick(c.Editor()->viewport(), Qt::LeftButton, {}, c.Editor()->cursorRect().center());
        // The click asks for the hint once the caret has moved: a posted call.
        QApplication::processEvents();
        EXPECT_EQ(c.WordHint()->isVisible(), !k.hint.isEmpty()) << k.word;
        if (!k.hint.isEmpty()) {
            // Just the beginning is compared, since more text may follow the kind and the name.
            EXPECT_TRUE(c.WordHint()->text().startsWith(k.hint)) << k.word << " " << c.WordHint()->text().toStdString();
        }
    }
    // The hint goes at the first mouse move once it has stood a moment.
    CaretTo(1);
    QTest::mouseClick(c.Editor()->viewport(), Qt::LeftButton, {}, c.Editor()->cursorRect().center());
    QApplication::processEvents();
    ASSERT_TRUE(c.WordHint()->isVisible());
    // The pointer moves over the text, back and forth, until the hint goes.
    int moves = 0;
    // The hint ignores moves until it has stood for a while, so moving goes on until it
    // disappears. The pointer alternates between x = 6 and x = 5, which makes each step a real
    // change of position.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QTest::mouseMove(c.Editor()->viewport(), QPoint(5 + ++moves % 2, 5));
        return !c.WordHint()->isVisible();
    }));

    // A second card over unchanged definitions keeps the hints; a new
    // characteristic makes the next card rebuild them.
    const qint64 mark = GetHintData().ChangeMark;
    const qsizetype items = GetHintData().Items().size();
    // The old card is released before Open replaces the record under it.
    card.reset();
    Open(kOpChange, 0, FormulaId(100));
    EXPECT_EQ(GetHintData().ChangeMark, mark);
    EXPECT_EQ(GetHintData().Items().size(), items);
    // The insert is made behind the cards' back, so the change must be noticed from the database
    // when the next card opens.
    admin.Exec(QStringLiteral("INSERT INTO ZpDefPrz(Shifr,Name) VALUES('РАЗР','Разряд')"));
    card.reset();
    Open(kOpChange, 0, FormulaId(100));
    EXPECT_NE(GetHintData().ChangeMark, mark);
    // The lower-case word finds the characteristic stored as РАЗР.
    EXPECT_EQ(GetHintData().FindHint(QStringLiteral("разр")), QStringLiteral("Дополнительный признак   Разряд"));
}

TEST_F(FormulaCard, the_editor_settings_apply_to_the_card_on_apply_only)
{
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    // Makes numbers bold in the settings dialog and checks the sample there; whoever calls it then
    // decides between Cancel and OK. A failed ASSERT leaves this function alone, and the caller
    // still closes the dialog.
    const auto boldNumbers = [](QDialog& d) {
        auto& form = static_cast<TFormWgbkSet&>(d);
        EXPECT_EQ(form.Sample()->toPlainText(), TFormWgbkSet::SampleText());
        auto* params = form.findChild<QListWidget*>(QStringLiteral("eParams"));
        const QList<QListWidgetItem*> found = params->findItems(QStringLiteral("Числа"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // Selecting the entry first matters: the bold box applies to the element chosen in the
        // list.
        QTest::mouseClick(params->viewport(), Qt::LeftButton, {}, params->visualItemRect(found[0]).center());
        QTest::mouseClick(form.findChild<QCheckBox*>(QStringLiteral("cbBold")), Qt::LeftButton);
        EXPECT_EQ(form.SampleHighlighter()->AttributeOf(TWgbkTokenKind::Number)->Style, fsBold)
            << "the sample shows the change at once";
        EXPECT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("cbHint"))->isEnabled());
    };
    {
        // The driver must exist before the menu action is triggered, as the action does not return
        // until the dialog is closed. The block ends this driver before the second one is made.
        ModalDriver driver([&](QDialog& d) {
            boldNumbers(d);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnCancel")), Qt::LeftButton);
        });
        c.MenuAction(QStringLiteral("nEditorSettings"))->trigger();
        EXPECT_EQ(driver.Runs(), 1);
        EXPECT_EQ(c.Highlighter()->AttributeOf(TWgbkTokenKind::Number)->Style, 0) << "Отказ changes nothing";
    }
    ModalDriver driver([&](QDialog& d) {
        boldNumbers(d);
        // The box starts out checked, so one click switches the hint off.
        QTest::mouseClick(d.findChild<QCheckBox*>(QStringLiteral("cbHint")), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
    });
    c.MenuAction(QStringLiteral("nEditorSettings"))->trigger();
    EXPECT_EQ(c.Highlighter()->AttributeOf(TWgbkTokenKind::Number)->Style, fsBold);
    EXPECT_FALSE(c.EditorSettings().Hint);
    // With the hint on click off, a click on a known word shows nothing.
    CaretTo(QStringLiteral("НАЧАЛО Р").size());
    // The caret is inside РЕЗ, a word that does bring a hint while the setting is on.
    QTest::mouseClick(c.Editor()->viewport(), Qt::LeftButton, {}, c.Editor()->cursorRect().center());
    QApplication::processEvents();
    // The posted call has been processed by now, so a hint that was coming would already be
    // visible.
    EXPECT_FALSE(c.WordHint()->isVisible());
}

TEST_F(FormulaCard, the_calculation_order_opens_on_the_formulas_code_from_a_saved_formula_only)
{
    TFormForml& added = Open(kOpAdd, 200);
    // Code 200 has a formula in the table, but the one on this card is not saved yet, and that is
    // what counts.
    EXPECT_FALSE(added.BtnRange()->isEnabled());
    card.reset();
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    ASSERT_TRUE(c.BtnRange()->isEnabled());
    int currentCode = 0;
    // The dialog is read while it is open, as its grid is gone afterwards. Column 1 of the current
    // row holds the code; the starting value 0 would betray a dialog that was not reached.
    ModalDriver driver([&](QDialog& d) {
        auto& order = static_cast<TGridRange&>(d);
        currentCode = order.Grid()->item(order.Grid()->currentRow(), 1)->text().toInt();
        d.reject();
    });
    QTest::mouseClick(c.BtnRange(), Qt::LeftButton);
    EXPECT_EQ(driver.Runs(), 1);
    EXPECT_EQ(currentCode, 200);
}

TEST_F(FormulaCard, f3_repeats_the_last_search_in_the_text)
{
    // The search options are shared by the whole program; they are put back at the end so that
    // other tests do not inherit them.
    const TSynSearchOptions saved = SynSearchOptions();
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    c.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c));
    SynSearchOptions() = TSynSearchOptions();
    // Setting the text directly stands in for an earlier search, so F3 has something to repeat
    // without opening the dialog.
    SynSearchOptions().SearchText = QStringLiteral("_100");
    QTest::keyClick(c.Editor(), Qt::Key_F3);
    EXPECT_EQ(c.Editor()->textCursor().selectedText(), QStringLiteral("_100"));
    SynSearchOptions() = saved;
}

TEST_F(FormulaCard, replacing_asks_only_about_hits_that_differ_from_the_replacement)
{
    const TSynSearchOptions saved = SynSearchOptions();
    SynSearchOptions() = TSynSearchOptions();
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    TypeFormula(QStringLiteral("РЕЗ = рез + РЕЗ;"));
    QStringList asked;
    // The driver is called for both dialogs in turn: first the one that takes the search and
    // replacement texts, then the question about a hit. In the second the hit is selected in the
    // editor, which is how the test learns what was asked about.
    ModalDriver driver([&](QDialog& d) {
        if (auto* replace = qobject_cast<TTextReplaceDialog*>(&d)) {
            replace->SetSearchText(QStringLiteral("рез"));
            replace->SetReplaceText(QStringLiteral("РЕЗ"));
            replace->accept();
            return;
        }
        asked << c.Editor()->textCursor().selectedText();
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnReplace")), Qt::LeftButton);
    });
    c.MenuAction(QStringLiteral("nReplace"))->trigger();
    // The first and third words already equal the replacement, so the middle one alone leads to a
    // question.
    EXPECT_EQ(asked, QStringList{QStringLiteral("рез")});
    EXPECT_EQ(c.Editor()->toPlainText(), QStringLiteral("РЕЗ = РЕЗ + РЕЗ;"));
    SynSearchOptions() = saved;
}

TEST_F(FormulaCard, a_write_is_stamped_when_the_text_selectors_or_dates_changed)
{
    // A stamp is recognised by ChgDate no longer being empty.
    const auto stamped = [this](int code) {
        return !admin.Exec(QStringLiteral("SELECT ChgDate FROM ZpFrms WHERE NuCode=%1").arg(code))
                    .TextAt(0, 0)
                    .isEmpty();
    };
    struct Case {
        const char* what;
        std::function<void(TFormForml&)> edit;
        bool stamped;
    };
    // Each edit touches one field, so a field forgotten in the comparison fails under its own
    // name. The added blank leaves the formula readable, so the save goes through.
    const Case cases[] = {
        {"nothing changed", [](TFormForml&) {}, false},
        {"only the group",
         [](TFormForml& c) { TypeText(c.SelectorEdit(QStringLiteral("GrpCode")), QStringLiteral("30")); }, true},
        {"only the payment system",
         [](TFormForml& c) { TypeText(c.SelectorEdit(QStringLiteral("VidOpl")), QStringLiteral("40")); }, true},
        {"only the end date", [](TFormForml& c) { TypeText(c.EndDateEdit(), QStringLiteral("31.12.2024")); }, true},
        {"only the text", [](TFormForml& c) { TypeText(c.Editor(), QStringLiteral(" ")); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears the stamp and the selectors and dates the cases change, so that a result cannot
        // come from the case before.
        admin.Exec(
            QStringLiteral("UPDATE ZpFrms SET ChgDate=NULL, GrpCode=0, VidOpl=0, EndDate=NULL WHERE NuCode=200"));
        TFormForml& c = Open(kOpChange, 0, FormulaId(200));
        k.edit(c);
        Save();
        // A card that refused to save would leave ChgDate empty and look like "nothing changed".
        ASSERT_FALSE(c.isVisible()) << dialogs.MessageTexts().join(u'|').toStdString();
        EXPECT_EQ(stamped(200), k.stamped);
        card.reset();
    }
    Open(kOpAdd, 400);
    TypeFormula(QStringLiteral("НАЧАЛО РЕЗ = 1; КОНЕЦ"));
    Save();
    EXPECT_TRUE(stamped(400)) << "a new formula is always stamped";
}

TEST_F(FormulaCard, a_line_of_a_hundred_thousand_nested_brackets_is_refused_and_the_editor_goes_on)
{
    // The syntax check refuses such a text at once; the editor must follow
    // the caret over it as fast (each bracket matched without reading the
    // line again for every bracket it passes).
    const int depth = 100000;
    const QString prefix = QStringLiteral("РЕЗ = ");
    // The text has 6 + 100000 + 1 + 100000 + 1 = 200008 characters on one line.
    const QString body = prefix + QString(depth, u'(') + u'1' + QString(depth, u')') + u';';
    // Written straight to the table, since typing it key by key would follow the caret through
    // each step.
    admin.Exec(QStringLiteral("UPDATE ZpFrms SET Body=%1 WHERE NuCode=200").arg(SqlStr(body)));
    TFormForml& c = Open(kOpChange, 0, FormulaId(200));
    Save();
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << dialogs.MessageTexts().join(u'|').toStdString();
    EXPECT_TRUE(c.isVisible());

    CaretTo(prefix.size());
    const TBracketMatch outer = c.BracketMatcher()->Current();
    EXPECT_EQ(outer.Bracket, prefix.size());
    // The last character is ";", so the outermost ")" stands at 200006, two less than the length.
    EXPECT_EQ(outer.Partner, body.size() - 2);
    QTest::keyClick(c.Editor(), Qt::Key_End);
    // One step left of the end the caret is between the last ")" and ";". The bracket in front of
    // the caret is matched as well, and its partner is the first "(" at 6.
    QTest::keyClick(c.Editor(), Qt::Key_Left);
    EXPECT_EQ(c.BracketMatcher()->Current().Partner, prefix.size());
    // Asking for the argument hint makes the editor look back through the brackets too, and Home
    // brings the caret to the start once more.
    QTest::keyClick(c.Editor(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(c.Editor(), Qt::Key_Home);
    // The refused save has left the stored text as it was.
    EXPECT_EQ(admin.Exec(QStringLiteral("SELECT Body FROM ZpFrms WHERE NuCode=200")).TextAt(0, 0), body);
}
