/*
 * Resolves what a user types into a reference field, a cipher or a part of a name, to a row of the
 * book. Lookup and ResolveValue take code, shifr and name by reference and rewrite them when a row
 * is settled on; when the text does not settle it, the choice window opens. The fixture's
 * windowCalls records such openings, and chooseCode stands for the row picked in the window. A
 * second fixture repeats the search on a book with groups, where paths and names contain
 * backslashes.
 */
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/refs/customref.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/variants.h"
#include "platform/exception.h"
#include "tests/libmain/refs/refsupport.h"

#include <memory>

namespace {

class RefLookup : public RefsTest {
protected:
    // The rows are chosen to collide: MSK and MSL share the start of both cipher and name, TVR
    // also exists in the book Streets, OLD is marked deleted with del 1, and the last row holds
    // the SQL wildcards _ and % as plain text.
    void SetUp() override
    {
        RefsTest::SetUp();
        AddRow(1, QStringLiteral("Cities"), QStringLiteral("MSK"), QStringLiteral("Москва"));
        AddRow(2, QStringLiteral("Cities"), QStringLiteral("MSL"), QStringLiteral("Мосальск"));
        AddRow(3, QStringLiteral("Cities"), QStringLiteral("TVR"), QStringLiteral("Тверь"));
        AddRow(4, QStringLiteral("Cities"), QStringLiteral("OLD"), QStringLiteral("Старгород"), 1);
        AddRow(5, QStringLiteral("Streets"), QStringLiteral("TVR"), QStringLiteral("Тверская"));
        AddRow(6, QStringLiteral("Cities"), QStringLiteral("a_%"), QStringLiteral("Проценты 100%"));
        book.reset(CreateRef<TTestSprRef>(a->RefList, QStringLiteral("Cities"), QStringLiteral("Города")));
    }

    // Puts the values first and gives the flags defaults; note that the book's own Lookup takes
    // the flags before the values.
    bool Lookup(bool byName, QVariant& code, QString& shifr, QString& name, bool required = true, bool anyText = false,
                bool force = false)
    {
        return book->Lookup(byName, required, anyText, force, code, shifr, name);
    }

    std::unique_ptr<TCustomRef> book;
};

} // namespace

TEST_F(RefLookup, a_cipher_typed_in_another_case_finds_its_row_of_its_own_book_only)
{
    QVariant code;
    QString shifr = QStringLiteral("tvr"), name;
    // Streets has a TVR too; if the search crossed books there would be two matches and no direct
    // answer. The typed "tvr" is replaced by the spelling stored in the row.
    ASSERT_TRUE(Lookup(false, code, shifr, name));
    EXPECT_EQ(code.toInt(), 3);
    EXPECT_EQ(shifr, QStringLiteral("TVR"));
    EXPECT_EQ(name, QStringLiteral("Тверь"));
    EXPECT_TRUE(windowCalls.isEmpty());
    // FindByShifr returns the number of matches and leaves the book on the found row, which is why
    // GetRecName can be read next.
    EXPECT_EQ(book->FindByShifr(QStringLiteral("msk"), false), 1);
    EXPECT_EQ(book->GetRecName(), QStringLiteral("Москва"));
    EXPECT_TRUE(book->LocateShifr(QStringLiteral("Msl"), false));
    EXPECT_FALSE(book->LocateShifr(QStringLiteral("XYZ"), false));
}

TEST_F(RefLookup, wildcard_characters_of_a_typed_value_are_matched_as_themselves)
{
    // As a LIKE pattern "a__" would match the stored "a_%", and "*1_0*" would match "100%"; both
    // must find nothing. The asterisk is the mask character here, so "*100%*" means a name
    // containing "100%". The text with a quote is searched for as it stands and matches no name.
    EXPECT_EQ(book->FindByShifr(QStringLiteral("A_%"), false), 1);
    EXPECT_EQ(book->FindByShifr(QStringLiteral("a__"), false), 0);
    EXPECT_EQ(book->FindByName(QStringLiteral("*100%*"), false), 1);
    EXPECT_EQ(book->FindByName(QStringLiteral("*1_0*"), false), 0);
    EXPECT_EQ(book->FindByName(QStringLiteral("*'; DROP TABLE reference; --*"), false), 0);
}

TEST_F(RefLookup, a_name_part_matching_several_rows_opens_the_choice_on_the_incoming_code)
{
    // "мос" fits both Москва and Мосальск, so the text alone cannot decide. The window opens on
    // the code the field came in with, 3, although that row does not match the text.
    QVariant code = 3;
    QString shifr = QStringLiteral("TVR"), name = QStringLiteral("мос");
    EXPECT_FALSE(Lookup(true, code, shifr, name));
    ASSERT_EQ(windowCalls.size(), 1);
    EXPECT_EQ(windowCalls[0].code.toInt(), 3);
    EXPECT_FALSE(windowCalls[0].full);
    EXPECT_EQ(code.toInt(), 3); // closed without a choice: the field is unchanged

    // With a row picked, code, shifr and name are all replaced by the values of row 2, including
    // the TVR left from before.
    chooseCode = 2;
    ASSERT_TRUE(Lookup(true, code, shifr, name));
    EXPECT_EQ(code.toInt(), 2);
    EXPECT_EQ(shifr, QStringLiteral("MSL"));
    EXPECT_EQ(name, QStringLiteral("Мосальск"));
}

TEST_F(RefLookup, a_name_part_matching_one_row_resolves_without_a_window)
{
    QVariant code;
    // The text is a part of the name in mixed case. Тверская would match as well but belongs to
    // Streets.
    QString shifr, name = QStringLiteral("тВеР");
    ASSERT_TRUE(Lookup(true, code, shifr, name));
    EXPECT_EQ(code.toInt(), 3);
    EXPECT_EQ(name, QStringLiteral("Тверь"));
    EXPECT_TRUE(windowCalls.isEmpty());
}

TEST_F(RefLookup, the_unchanged_text_of_the_current_code_keeps_it_and_an_edited_one_is_resolved_anew)
{
    QVariant code = 1;
    QString shifr, name = QStringLiteral("Москва");
    // The new row also contains "Москва", so a search by text would now find two rows. Code 1 is
    // kept because the text is exactly its name.
    AddRow(7, QStringLiteral("Cities"), QStringLiteral("MS2"), QStringLiteral("Новая Москва"));
    ASSERT_TRUE(Lookup(true, code, shifr, name));
    EXPECT_EQ(code.toInt(), 1);
    EXPECT_TRUE(windowCalls.isEmpty());

    // "Москв" is no longer the name of code 1, so it is searched for afresh, fits rows 1 and 7 and
    // ends in the window.
    name = QStringLiteral("Москв");
    EXPECT_FALSE(Lookup(true, code, shifr, name));
    EXPECT_EQ(windowCalls.size(), 1);
}

TEST_F(RefLookup, a_deleted_row_is_not_offered_by_a_typed_text_but_forcing_the_window_shows_it)
{
    QVariant code;
    QString shifr = QStringLiteral("old"), name;
    // A deleted row does not count as a match, so the window opens as for an unknown cipher and is
    // not placed on row 4.
    EXPECT_FALSE(Lookup(false, code, shifr, name));
    ASSERT_EQ(windowCalls.size(), 1);
    EXPECT_FALSE(windowCalls[0].code.toInt() == 4);

    windowCalls.clear();
    // The last flag forces the window. It then opens in full mode, placed on the deleted row that
    // the text names.
    EXPECT_FALSE(Lookup(false, code, shifr, name, true, false, true));
    ASSERT_EQ(windowCalls.size(), 1);
    EXPECT_EQ(windowCalls[0].code.toInt(), 4);
    EXPECT_TRUE(windowCalls[0].full);

    // The second argument decides whether deleted rows are searched: 0 matches without them, 1
    // with them.
    EXPECT_EQ(book->FindByShifr(QStringLiteral("OLD"), false), 0);
    EXPECT_EQ(book->FindByShifr(QStringLiteral("OLD"), true), 1);
}

TEST_F(RefLookup, empty_and_wildcard_texts_follow_the_required_and_any_text_flags)
{
    QVariant code = 3;
    QString shifr, name;
    // An empty text in a field that is not required is a valid answer: the call succeeds and the
    // code is cleared from 3 to nothing. The same text in a required field leads to the window.
    EXPECT_TRUE(Lookup(false, code, shifr, name, false));
    EXPECT_EQ(code.toInt(), 0);
    EXPECT_TRUE(windowCalls.isEmpty());
    EXPECT_FALSE(Lookup(false, code, shifr, name, true));
    EXPECT_EQ(windowCalls.size(), 1);

    windowCalls.clear();
    code = 3;
    shifr = QStringLiteral("MS*");
    // When any text is allowed, "MS*" is accepted as typed and the code keeps its 3. Without that
    // flag the mask has to give one row, but it fits MSK and MSL, so the window opens.
    EXPECT_TRUE(Lookup(false, code, shifr, name, true, true));
    EXPECT_EQ(shifr, QStringLiteral("MS*"));
    EXPECT_EQ(code.toInt(), 3);
    EXPECT_TRUE(windowCalls.isEmpty());
    EXPECT_FALSE(Lookup(false, code, shifr, name, true, false));
    EXPECT_EQ(windowCalls.size(), 1);
}

TEST_F(RefLookup, the_select_question_is_asked_once_and_no_ends_the_lookup)
{
    book->SelectQuestion = QStringLiteral("Выбрать из списка?");
    // One answer is prepared for one question. The lookup empties SelectQuestion once it has been
    // asked, so the second call goes straight to the window.
    dialogs.AnswerMessage(mrNo);
    QVariant code;
    QString shifr = QStringLiteral("ZZZ"), name;
    EXPECT_FALSE(Lookup(false, code, shifr, name));
    EXPECT_TRUE(windowCalls.isEmpty());
    EXPECT_EQ(dialogs.MessageTexts(), QStringList{QStringLiteral("Выбрать из списка?")});
    EXPECT_TRUE(book->SelectQuestion.isEmpty());
    EXPECT_FALSE(Lookup(false, code, shifr, name));
    EXPECT_EQ(windowCalls.size(), 1);
}

TEST_F(RefLookup, a_list_of_ciphers_fills_the_selection_and_writes_both_back)
{
    book->MultiSelect = true;
    TLwMultiSelect selection;
    QVariant code;
    QString shifr = QStringLiteral("msk, tvr"), name;
    // The blank after the comma and the lower case are gone from the text written back. Two rows
    // have no common code, so code is blank.
    ASSERT_TRUE(book->ResolveValue(code, shifr, name, false, false, true, false, 0, &selection, true, {}));
    EXPECT_EQ(selection.RecordCount(), 2);
    EXPECT_EQ(shifr, QStringLiteral("MSK,TVR"));
    EXPECT_TRUE(VarIsBlank(code));
    EXPECT_FALSE(selection.FieldByName(QStringLiteral("code")).Visible());

    // A list of one behaves like an ordinary lookup and fills code and name.
    shifr = QStringLiteral("TVR");
    ASSERT_TRUE(book->ResolveValue(code, shifr, name, false, false, true, false, 0, &selection, true, {}));
    EXPECT_EQ(code.toInt(), 3);
    EXPECT_EQ(name, QStringLiteral("Тверь"));

    // With SingleMatch a list of two is no longer an answer. The window gets the selection, and as
    // nothing is chosen the texts must come back as they were; "было" would reveal an overwritten
    // name.
    book->SingleMatch = true;
    shifr = QStringLiteral("MSK,TVR");
    name = QStringLiteral("было");
    EXPECT_FALSE(book->ResolveValue(code, shifr, name, false, false, true, false, 0, &selection, true, {}));
    EXPECT_EQ(shifr, QStringLiteral("MSK,TVR"));
    EXPECT_EQ(name, QStringLiteral("было"));
    ASSERT_EQ(windowCalls.size(), 1);
    EXPECT_TRUE(windowCalls[0].selection);
}

TEST_F(RefLookup, the_duplicate_check_ignores_the_record_itself_and_deleted_rows)
{
    book->SetAllowDuplicates(false);
    ASSERT_TRUE(book->LocateCode(1));
    // Record 1 holds MSK and finds itself, which does not count. Changed to "tvr" it collides with
    // row 3, and changed to OLD it meets just a deleted row.
    EXPECT_FALSE(book->ValueExists(book->Rec.get()));
    book->FieldByRole(QStringLiteral("shifr"))->SetAsString(QStringLiteral("tvr"));
    EXPECT_TRUE(book->ValueExists(book->Rec.get()));
    book->FieldByRole(QStringLiteral("shifr"))->SetAsString(QStringLiteral("OLD"));
    EXPECT_FALSE(book->ValueExists(book->Rec.get()));
    // Without a code the record is a new one, so there is no row of its own to leave out and MSK
    // of row 1 is now a duplicate.
    book->FieldByRole(QStringLiteral("code"))->SetNull();
    book->FieldByRole(QStringLiteral("shifr"))->SetAsString(QStringLiteral("MSK"));
    EXPECT_TRUE(book->ValueExists(book->Rec.get()));
    book->SetAllowDuplicates(true);
    EXPECT_FALSE(book->ValueExists(book->Rec.get()));
}

TEST_F(RefLookup, the_found_handler_gets_the_record_and_its_exception_is_swallowed)
{
    QVariant code;
    QString shifr = QStringLiteral("MSK"), name;
    QString seen;
    // The handler runs after the row is found. Its exception must not turn the successful lookup
    // into a failure.
    EXPECT_TRUE(book->Lookup(false, true, false, false, code, shifr, name, [&](TTableRec& rec) {
        seen = rec.FieldByName(QStringLiteral("name"))->GetAsString();
        throw Exception(QStringLiteral("boom"));
    }));
    EXPECT_EQ(seen, QStringLiteral("Москва"));
}

namespace {

class GroupLookup : public RefsTest {
protected:
    void SetUp() override
    {
        RefsTest::SetUp();
        admin.Exec(QStringLiteral(
            "CREATE TABLE grpbook (code int PRIMARY KEY, shifr varchar(20) COLLATE ci,"
            " name varchar(60) COLLATE ci, del smallint, path varchar(100) COLLATE ci, flggrp char(1) COLLATE ci);"
            "INSERT INTO grpbook VALUES"
            " (1,'A','Группа A',0,'\\','*'),"
            " (2,'B','Группа A\\B',0,'\\A\\','*'),"
            " (3,'X1','Изделие один',0,'\\A\\B\\',' '),"
            " (4,'X2','Изделие два',0,'\\A\\',' '),"
            " (5,'X3','Изделие три',0,'\\C\\',' ')"));
        book.reset(CreateRef<TTestGrpRef>(a->RefList, QStringLiteral("Goods"), QStringLiteral("Товары")));
    }
    std::unique_ptr<TCustomRef> book;
};

} // namespace

TEST_F(GroupLookup, names_holding_backslashes_and_group_paths_are_matched_literally)
{
    // Were the backslash taken as an escape character of LIKE, the mask would look for "AB" and
    // miss the name "Группа A\B".
    EXPECT_EQ(book->FindByName(QStringLiteral("*A\\B*"), false), 1);
    EXPECT_EQ(book->GetValue(QStringLiteral("shifr")).toString(), QStringLiteral("B"));
    ASSERT_TRUE(book->LocateCode(book->GetValue(QStringLiteral("code"))));
    EXPECT_EQ(book->GetValue(QStringLiteral("path")).toString(), QStringLiteral("\\A\\"));

    // FixedWhere narrows the searches that follow. The mask \A\* takes in X1 and X2 and leaves out
    // X3, hence 2; with \A\B\* just X1 remains, and the same word resolves to one row.
    book->FixedWhere = SqlMaskCond(QStringLiteral("G.path"), QStringLiteral("\\A\\*"), false);
    EXPECT_EQ(book->FindByName(QStringLiteral("*Изделие*"), false), 2);
    book->FixedWhere = SqlMaskCond(QStringLiteral("G.path"), QStringLiteral("\\A\\B\\*"), false);
    QVariant code;
    QString shifr, name = QStringLiteral("изделие");
    ASSERT_TRUE(book->Lookup(true, true, false, false, code, shifr, name));
    EXPECT_EQ(code.toInt(), 3);
    EXPECT_EQ(shifr, QStringLiteral("X1"));
}

TEST_F(GroupLookup, the_selection_carries_group_mark_and_path)
{
    book->MultiSelect = true;
    TLwMultiSelect selection;
    QVariant code;
    QString shifr = QStringLiteral("X*"), name;
    ASSERT_TRUE(book->ResolveValue(code, shifr, name, false, false, true, false, 0, &selection, true, {}));
    // Unlike a list of ciphers, a mask is written back unchanged, while the selection receives the
    // three rows it fits.
    EXPECT_EQ(shifr, QStringLiteral("X*"));
    ASSERT_EQ(selection.RecordCount(), 3);
    selection.First();
    EXPECT_EQ(selection.FieldByName(QStringLiteral("path")).AsString(), QStringLiteral("\\A\\B\\"));
    EXPECT_EQ(selection.FieldByName(QStringLiteral("path")).DisplayLabel(), QStringLiteral("Путь"));
    EXPECT_EQ(selection.FieldByName(QStringLiteral("flggrp")).DisplayWidth(), 3);
    EXPECT_TRUE(selection.FieldByName(QStringLiteral("code")).Visible() == false);
}
