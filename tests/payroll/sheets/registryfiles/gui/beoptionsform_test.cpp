/*
 * Drives the options form for bank export with mouse and keyboard and checks what it shows and
 * what reaches the ZpIniFile table. The fixture's helpers turn grid cells into clicks and typed
 * edits, and Stored reads a saved option back. The tests change columns, file options or title
 * lines, press btnOk and then query the database, since the saved rows are what counts. The last
 * one opens two forms at once to check that a later save does not overwrite an earlier one.
 */
#include "payroll/sheets/gui/registryfiles/beoptionsform.h"
#include "tests/payroll/paydatabase.h"
#include "tests/support/findchild.h"
#include "tests/support/shots.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

class BEOptionsEditor : public PayrollDatabaseTest {
protected:
    // The rectangle is in the coordinates of the grid's viewport, so mouse events built from it go
    // to the viewport and not to the grid itself.
    static QRect Cell(QTableWidget* grid, int row, int column)
    {
        return grid->visualRect(grid->model()->index(row, column));
    }
    static void Click(QTableWidget* grid, int row, int column)
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Cell(grid, row, column).center());
    }
    static QLineEdit* OpenEditor(QTableWidget* grid)
    {
        // A cell's editor is a child of the viewport. A closed one may linger there hidden until
        // its deferred deletion, so visibility decides which is open.
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                return e;
        }
        return nullptr;
    }
    // Types text into a cell as a clerk does: a double click, the new text,
    // then a click on the first column, which ends the edit.
    static void TypeInCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        Click(grid, row, column);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, Cell(grid, row, column).center());
        QLineEdit* editor = OpenEditor(grid);
        // A failure leaves this helper but not the test that called it, which goes on with its
        // next line.
        ASSERT_NE(editor, nullptr);
        // With the old text selected, typing replaces it instead of adding to it.
        editor->selectAll();
        TypeText(editor, text);
        // Column 0 is used because a click on column 1 would toggle the row's mark.
        Click(grid, row, 0);
    }
    QString Stored(const char* section, const char* name)
    {
        return Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='%1' AND Name='%2'")
                          .arg(QString::fromUtf8(section), QString::fromUtf8(name)));
    }
};

TEST_F(BEOptionsEditor, a_clerk_lays_out_the_columns_and_the_file_options_reach_the_database)
{
    // Just two parts are stored here, the visible flag and the width 33; the form still takes them
    // and saves the full four parts later.
    Exec(QStringLiteral("INSERT INTO ZpIniFile (Section, Name, Value) VALUES ('BEColumns', 'FIO', 'true;33')"));
    TBEOptionsForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* pages = Find<QTabWidget>(form, "PageControl");
    EXPECT_EQ(pages->currentWidget()->objectName(), QStringLiteral("tsColumns"));
    auto* grid = Find<QTableWidget>(form, "GridBEColsOpt");
    auto* mark = Find<QPushButton>(form, "btnMark");
    // Fatal, because the rows are indexed below and item() returns null for a row that does not
    // exist.
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("ФИО"));
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("*"));

    // The account cannot be hidden: its mark button is off and a click on
    // its mark cell changes nothing.
    Click(grid, 3, 0);
    EXPECT_FALSE(mark->isEnabled());
    Click(grid, 3, 1);
    EXPECT_EQ(grid->item(3, 1)->text(), QStringLiteral("*"));

    // The running number is shown and moved to the end.
    Click(grid, 0, 0);
    EXPECT_EQ(mark->text(), QStringLiteral("Показать"));
    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_EQ(mark->text(), QStringLiteral("Убрать"));
    EXPECT_EQ(mark->toolTip(), QStringLiteral("Убрать колонку"));
    // Four steps take the row from index 0 to 4, the last of five. The current row has to move
    // along with the column for repeated presses to work. The columns below it shift up by one, so
    // ФИО is now in row 1.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(Find<QPushButton>(form, "btnDown"), Qt::LeftButton);
    EXPECT_EQ(grid->item(4, 0)->text(), QStringLiteral("№"));

    // A width of 1000 is refused and the old width kept.
    TypeInCell(grid, 1, 3, QStringLiteral("1000"));
    // value(0) gives an empty string if no message came, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(dialogs_.MessageTexts().value(0), QStringLiteral("Ширина должна быть между 0 и 1000"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("33"));
    // The refused edit may still be open; Escape closes it so that the next double click starts a
    // new one.
    if (QLineEdit* editor = OpenEditor(grid))
        QTest::keyClick(editor, Qt::Key_Escape);
    TypeInCell(grid, 1, 3, QStringLiteral("40"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("40"));
    Shot(form, "beoptionsform_columns.png");

    // The file options are on another tab, and their fields must be visible before they can be
    // clicked.
    pages->setCurrentIndex(0);
    auto* thousands = Find<QLineEdit>(form, "eThousandSeparator");
    QTest::mouseClick(thousands, Qt::LeftButton);
    TypeText(thousands, QStringLiteral(" "));
    auto* total = Find<QLineEdit>(form, "eTotalStr");
    QTest::mouseClick(total, Qt::LeftButton);
    // The quote, backslash, semicolon and dashes have a meaning in SQL or in the
    // semicolon-separated column values, so the text must come back unchanged.
    TypeText(total, QStringLiteral("ИТОГО ' \\ ; --"));
    auto* totalProp = Find<QCheckBox>(form, "cbTotalProp");
    // A check box reacts to clicks on its box and label, so the click aims near the left edge; the
    // widget's centre could fall on empty space.
    QTest::mouseClick(totalProp, Qt::LeftButton, {}, QPoint(6, totalProp->height() / 2));
    Shot(form, "beoptionsform.png");

    QTest::mouseClick(Find<QPushButton>(form, "btnOk"), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The last part is the column's position from 0. After the move the personnel number is at 0,
    // ФИО at 1 with its new width 40, and the running number at 4, now visible.
    EXPECT_EQ(Stored("BEColumns", "TabNum"), QStringLiteral("false;10;7;0"));
    EXPECT_EQ(Stored("BEColumns", "FIO"), QStringLiteral("true;40;17;1"));
    EXPECT_EQ(Stored("BEColumns", "RecNo"), QStringLiteral("true;6;1;4"));
    EXPECT_EQ(Stored("BEOptions", "TotalStr"), QStringLiteral("ИТОГО ' \\ ; --"));
    EXPECT_EQ(Stored("BEOptions", "TotalProp"), QStringLiteral("1"));
    // Reading through a fresh TBEOptions shows that a separator of one space survives both saving
    // and loading.
    TBEOptions back;
    back.Load();
    EXPECT_EQ(back.ThousandSeparator, QStringLiteral(" "));
}

TEST_F(BEOptionsEditor, the_last_visible_column_cannot_be_hidden_and_show_all_shows_every_one)
{
    TBEOptionsForm form;
    form.show();
    auto* grid = Find<QTableWidget>(form, "GridBEColsOpt");
    QTest::mouseClick(Find<QPushButton>(form, "btnShowAll"), Qt::LeftButton);
    for (int r = 0; r < grid->rowCount(); ++r)
        EXPECT_EQ(grid->item(r, 1)->text(), QStringLiteral("*"));
    // Stops before row 3, the account, whose mark does not react to a click.
    for (int r = 0; r < 3; ++r)
        Click(grid, r, 1);
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(grid->item(r, 1)->text().isEmpty());
}

TEST_F(BEOptionsEditor, title_lines_are_added_through_their_card_and_kept_in_order)
{
    TBEOptionsForm form;
    form.show();
    Find<QTabWidget>(form, "PageControl")->setCurrentIndex(2);
    for (const auto& [line, value] : {std::pair{QStringLiteral("Реестр №"), QStringLiteral("7")},
                                      std::pair{QStringLiteral("Банк"), QStringLiteral("O'Neil; --")}}) {
        QTest::mouseClick(Find<QPushButton>(form, "btnTitAdd"), Qt::LeftButton);
        // The card opens without blocking, so the click above returns and the card can be found as
        // a child of the form.
        auto* card = form.findChild<TBETitStrForm*>();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->windowTitle(), QStringLiteral("Строка заголовка"));
        TypeText(card->LineEdit(), line);
        TypeText(card->ValueEdit(), value);
        QTest::mouseClick(Find<QPushButton>(*card, "btnOk"), Qt::LeftButton);
        // The card is gone once closed, so the next one found is new.
        QPointer<TBETitStrForm> closed(card);
        // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
        // hand. Otherwise findChild could return the old card in the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(closed.isNull());
    }
    auto* titles = Find<QTableWidget>(form, "GridBETitStr");
    ASSERT_EQ(titles->rowCount(), 2);
    // The second line, Банк, is made current and moved up, so it should be saved ahead of the one
    // added first.
    Click(titles, 1, 0);
    QTest::mouseClick(Find<QPushButton>(form, "btnTitUp"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(form, "btnOk"), Qt::LeftButton);
    // Joined in the order of IntVal, so one comparison checks the texts and their saved order
    // together.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT string_agg(Name || '=' || Value, '|' ORDER BY IntVal) FROM ZpIniFile"
                                    " WHERE Section='BETitStr'")),
              QStringLiteral("Банк=O'Neil; --|Реестр №=7"));
}

TEST_F(BEOptionsEditor, a_second_user_saving_over_a_change_made_meanwhile_is_refused)
{
    TBEOptionsForm first;
    // Both forms are open before either one saves, so the second still works from the settings as
    // they were before the first save.
    TBEOptionsForm second;
    first.show();
    second.show();
    auto* total1 = Find<QLineEdit>(first, "eTotalStr");
    total1->setText(QStringLiteral("ИТОГО"));
    QTest::mouseClick(Find<QPushButton>(first, "btnOk"), Qt::LeftButton);
    ASSERT_EQ(first.result(), QDialog::Accepted);

    Find<QLineEdit>(second, "eTotalStr")->setText(QStringLiteral("ВСЕГО"));
    QTest::mouseClick(Find<QPushButton>(second, "btnOk"), Qt::LeftButton);
    // The refused form stays open, so what the user typed is still there.
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(dialogs_.MessageTexts().last().startsWith(QStringLiteral("Настройки сохранения изменены")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Value FROM ZpIniFile WHERE Section='BEOptions' AND Name='TotalStr'")),
              QStringLiteral("ИТОГО"));
}

} // namespace
