/*
 * Checks the properties window on reference lines, where the options offered depend on how the
 * field selects its records. One test walks through kinds of selection and compares the visible
 * panels; the others change wildcard and group options in the window and run the filter again
 * through Ids(), so a change counts only if it alters the records found.
 */
#include "libmain/filter/gui/formfltrow.h"

#include "tests/libmain/filter/gui/fltbookfixture.h"
#include "tests/libmain/filter/gui/formfltrowdriver.h"

#include <QLineEdit>

#include <functional>

namespace {

// The properties window over the reference lines of FltBookGrid.
class FormFltRowSelect : public FltBookGrid, public FormFltRowDriver {
protected:
    void Open(const QString& title)
    {
        GoTo(title);
        OpenProperties(grid.get());
    }
    // Replaces an edit's text by typing, as the user does.
    static void Retype(QLineEdit* edit, const QString& text)
    {
        // The text is typed and not set, because setText() does not emit textEdited, and a window
        // listening for it would miss the change.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
};

} // namespace

TEST_F(FormFltRowSelect, shows_the_asterisk_group_and_list_options_by_the_kind_of_selection)
{
    struct Case {
        const char* what;
        QString title;
        std::function<void()> setup;
        bool asterisk, byPath, list;
    };
    // The cases run in order on the same fields and build on each other. The third turns UsrByPath
    // off, so the fourth turns it on again, leaving ByShifr as the reason the group panel is
    // hidden; the last one closes the selection made in the fifth.
    const Case cases[] = {
        {"shifr patterns", QStringLiteral("Шифр"), nullptr, true, false, false},
        {"several goods chosen", QStringLiteral("Товар..."), [this] { goods->SetRowText(0, QStringLiteral("A1,C")); },
         false, true, true},
        {"goods whose group option is not the user's", QStringLiteral("Товар..."), [this] { goods->UsrByPath = false; },
         false, false, true},
        {"goods typed as shifr patterns", QStringLiteral("Товар..."),
         [this] {
             goods->UsrByPath = true;
             goods->ByShifr = true;
         },
         true, false, true},
        {"taxes, a book without groups, chosen", QStringLiteral("Налог..."),
         [this] { tax->SetRowText(0, QStringLiteral("B")); }, false, false, true},
        {"nothing chosen yet", QStringLiteral("Налог..."), [this] { tax->Selection()->Close(); }, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup)
            c.setup();
        Open(c.title);
        EXPECT_EQ(PanelShown("PAsterisk"), c.asterisk);
        EXPECT_EQ(PanelShown("PByPath"), c.byPath);
        EXPECT_EQ(PanelShown("PGridRef"), c.list);
        EXPECT_FALSE(PanelShown("PStr"));
    }

    Open(QStringLiteral("Шифр"));
    EXPECT_TRUE(Control<QCheckBox>("ERightAsteriskAdd")->isChecked());
    EXPECT_FALSE(Control<QCheckBox>("ELeftAsteriskAdd")->isChecked());
    // The labels speak of an asterisk, but the text stored is the SQL wildcard "%", which matches
    // any run of characters.
    EXPECT_EQ(Control<QLineEdit>("ERightAsterisk")->text(), QStringLiteral("%"));
    EXPECT_EQ(Control<QLineEdit>("ELeftAsterisk")->text(), QStringLiteral("%"));
    EXPECT_EQ(Control<QCheckBox>("ERightAsteriskAdd")->text(), QStringLiteral("Добавлять правую звездочку (*)"));
}

TEST_F(FormFltRowSelect, asterisk_options_decide_which_shifrs_the_server_matches)
{
    // With the right wildcard the pattern is "1%", so it finds shifrs that begin with 1.
    shifr->SetRowText(0, QStringLiteral("1"));
    ASSERT_TRUE(shifr->IsOn());
    EXPECT_EQ(Ids(), (QList<int>{1, 2, 3, 4, 6})) << "a right wildcard by default";

    Open(QStringLiteral("Шифр"));
    Tick("ERightAsteriskAdd");
    EXPECT_FALSE(shifr->RightAsteriskAdd);
    // Without a wildcard the shifr must equal "1", which leaves record 6 alone.
    EXPECT_EQ(Ids(), (QList<int>{6}));

    Tick("ERightAsteriskAdd");
    Retype(Control<QLineEdit>("ERightAsterisk"), QStringLiteral("_"));
    EXPECT_EQ(shifr->RightAsterisk, QStringLiteral("_"));
    // Record 2 is gone although its shifr begins with 1: it has more than one further character.
    EXPECT_EQ(Ids(), (QList<int>{1, 3, 4, 6})) << "the shifr itself or one more character";

    shifr->SetRowText(0, QStringLiteral("5"));
    // One side goes off and the other on, turning the search round from a prefix to the suffix
    // pattern "%5".
    Tick("ERightAsteriskAdd");
    Tick("ELeftAsteriskAdd");
    EXPECT_TRUE(shifr->LeftAsteriskAdd);
    EXPECT_EQ(Ids(), (QList<int>{2, 3})) << "ends with 5";

    // A quote that reached the SQL text unescaped would break the statement; an empty result shows
    // that it was compared as plain text.
    Retype(Control<QLineEdit>("ELeftAsterisk"), QStringLiteral("'"));
    EXPECT_EQ(Ids(), QList<int>{}) << "a quote typed as the wildcard stays a character of the pattern";
}

TEST_F(FormFltRowSelect, choosing_group_members_takes_in_the_subtree_of_a_chosen_group)
{
    // Chooses the group itself. While ByPath is off, only a record that refers directly to the
    // group matches, here record 6.
    goods->SetValue(3);
    ASSERT_EQ(goods->SelectedName(), QStringLiteral("(B)Группа Б"));
    EXPECT_EQ(Ids(), QList<int>{6});

    Open(QStringLiteral("Товар..."));
    auto* byPath = Control<QCheckBox>("EByPath");
    EXPECT_EQ(byPath->text(), QStringLiteral("Выбирать элементы группы"));
    EXPECT_FALSE(byPath->isChecked());
    Tick("EByPath");
    EXPECT_TRUE(goods->ByPath);
    EXPECT_EQ(Ids(), (QList<int>{2, 6})) << "B1 lies in group B";
    // Clearing the box must bring back the narrow result, so the subtree is not left behind in the
    // selection.
    Tick("EByPath");
    EXPECT_EQ(Ids(), QList<int>{6});
}
