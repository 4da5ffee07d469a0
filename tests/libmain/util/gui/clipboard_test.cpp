/*
 * Checks that copying from an edit takes the selection, or the whole text when nothing is
 * selected, and that an empty edit leaves the clipboard as it was.
 */
#include "libmain/util/gui/clipboard.h"

#include <QLineEdit>
#include <gtest/gtest.h>

TEST(Clipboard, copies_the_selection_or_the_whole_edit_text)
{
    ClipboardSetText("Начало");
    EXPECT_EQ(ClipboardGetText(), "Начало");

    QLineEdit edit;
    edit.setText("Иванов Иван");
    EditCopyText(&edit);
    EXPECT_EQ(ClipboardGetText(), "Иванов Иван");

    edit.setSelection(0, 6);
    EditCopyText(&edit);
    EXPECT_EQ(ClipboardGetText(), "Иванов");

    edit.clear();
    EditCopyText(&edit);
    EXPECT_EQ(ClipboardGetText(), "Иванов");
}
