/*
 * Filters a reference book's list through the modal filter window and compares the rows shown with
 * the rows PostgreSQL finds for the same condition. SetUp stores seven records and takes the book
 * of type Tax; a ModalSteps script acts inside the window while the key press that opened it is
 * still running. The script has to be started before that key is sent. Accepting must refilter the
 * list, and cancelling must leave both the rows and the filter field untouched.
 */
#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltfield.h"
#include "libmain/filter/gui/fltform.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltinplace.h"
#include "tests/libmain/refs/gui/refwindowsupport.h"

#include <QPushButton>

namespace {

// A reference book's list filtered through the filter window.
class FilteredBookList : public RefWindows {
protected:
    void SetUp() override
    {
        RefWindows::SetUp();
        AddRow(1, QStringLiteral("Tax"), QStringLiteral("A"), QStringLiteral("Налог с продаж"));
        // The trailing number ends up in del: B is deleted with 1 and G with 2, while the records
        // without it count as del=0.
        AddRow(2, QStringLiteral("Tax"), QStringLiteral("B"), QStringLiteral("Подоходный налог"), 1);
        AddRow(3, QStringLiteral("Tax"), QStringLiteral("C"), QStringLiteral("Земельный НАЛОГ"));
        AddRow(4, QStringLiteral("Fee"), QStringLiteral("D"), QStringLiteral("Налоговый сбор"));
        AddRow(5, QStringLiteral("Tax"), QStringLiteral("E"), QStringLiteral("Пошлина"));
        AddRow(6, QStringLiteral("Tax"), QStringLiteral("F"), QStringLiteral("Акциз"));
        AddRow(7, QStringLiteral("Tax"), QStringLiteral("G"), QStringLiteral("Транспортный налог"), 2);
        book = Book<TSprRef>(QStringLiteral("Tax"), QStringLiteral("Налоги"));
    }
    // The shifrs of the book's rows that the server finds for the condition.
    QStringList ServerRows(const QString& condition)
    {
        // The condition is appended after AND, so one with a bare OR would escape the type='Tax'
        // limit and has to bring its own brackets.
        const PgResult r = admin.Exec(QStringLiteral("SELECT shifr FROM reference WHERE type='Tax' AND ") + condition
                                      + QStringLiteral(" ORDER BY shifr"));
        QStringList rows;
        for (int i = 0; i < r.RowCount(); ++i)
            rows << r.ValueAt(i, 0).toString().trimmed();
        return rows;
    }
    // Row order is not under test here, so the shown shifrs are sorted to match the ORDER BY of
    // ServerRows.
    static QStringList Sorted(QStringList rows)
    {
        rows.sort();
        return rows;
    }
    // What the user does in the filter window: types the text into the value
    // of the field named so and presses the key.
    static ModalSteps::Action TypeAndPress(const QString& fieldName, const QString& text, Qt::Key key)
    {
        // The values are captured by copy because the step runs later, from inside the window's
        // modal loop. The cast relies on the step being registered for the window named FltForm.
        return [fieldName, text, key](QWidget* w) {
            auto* form = static_cast<TFltForm*>(w);
            TFltGrid* grid = form->Grid();
            for (int row = 0; row < grid->VisibleCount(); ++row)
                if (grid->VisibleRow(row)->Field()->Name() == fieldName)
                    grid->SetCurrentLine(row);
            // The editor is taken after the line has been made current, since the text must go
            // into that line's value. The old text is selected and deleted first, or the new one
            // would be added to it.
            TFltInplace* editor = grid->Editor();
            editor->setFocus();
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            TypeText(editor, text);
            QTest::keyClick(editor, key);
        };
    }

    TCustomRef* book = nullptr;
};

} // namespace

TEST_F(FilteredBookList, the_list_shows_exactly_the_rows_the_server_matches_for_the_filter_window)
{
    TGridSpr* l = OpenList(book);
    ASSERT_EQ(Sorted(Shown(l)), ServerRows(QStringLiteral("del=0")));
    ModalSteps user;
    user.Then(QStringLiteral("FltForm"), TypeAndPress(QStringLiteral("Fltname"), QStringLiteral("налог"), Qt::Key_F2));
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_F2, Qt::ShiftModifier);
    // Stops here if the window did not open or the step did not run, as the comparison below would
    // then say nothing about the filter.
    ASSERT_TRUE(user.Finished());
    const QStringList expected = ServerRows(QStringLiteral("del=0 AND name::text COLLATE \"C.utf8\" ILIKE '%налог%'"));
    // The answer is also pinned by hand, so a wrong query cannot agree with an equally wrong list.
    // B and G match by name but are deleted, and D is of type Fee.
    EXPECT_EQ(expected, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(Sorted(Shown(l)), expected);

    // the deleted ones too: "Удален" (del) switched off with F3
    ModalSteps more;
    more.Then(QStringLiteral("FltForm"), [](QWidget* w) {
        auto* form = static_cast<TFltForm*>(w);
        TFltGrid* grid = form->Grid();
        for (int row = 0; row < grid->VisibleCount(); ++row)
            if (grid->VisibleRow(row)->Field()->Name() == QStringLiteral("Fltdel"))
                grid->SetCurrentLine(row);
        QTest::keyClick(grid->Editor(), Qt::Key_F3);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
    });
    more.Start();
    QTest::keyClick(l->Grid(), Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_TRUE(more.Finished());
    // The name typed in the first pass is still in force. With del 0 and 1 allowed, B joins A and
    // C, while G with del 2 stays out.
    EXPECT_EQ(Sorted(Shown(l)),
              ServerRows(QStringLiteral("del IN (0,1) AND name::text COLLATE \"C.utf8\" ILIKE '%налог%'")));
}

TEST_F(FilteredBookList, cancelling_the_filter_window_leaves_the_list_as_it_was)
{
    TGridSpr* l = OpenList(book);
    // Kept unsorted, so a change of order would fail the comparison as well.
    const QStringList before = Shown(l);
    ModalSteps user;
    user.Then(QStringLiteral("FltForm"), TypeAndPress(QStringLiteral("Fltname"), QStringLiteral("акциз"), Qt::Key_F10));
    user.Start();
    QTest::keyClick(l->Grid(), Qt::Key_F2, Qt::ShiftModifier);
    ASSERT_TRUE(user.Finished());
    EXPECT_EQ(Shown(l), before);
    // Unchanged rows could also mean a list that was not read again, so the field itself is
    // checked: the typed text must not have switched it on.
    EXPECT_FALSE(l->GetFilter()->FindFieldByName(QStringLiteral("Fltname"), QStringLiteral("TFltString"))->IsOn());
}
