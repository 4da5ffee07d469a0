#pragma once

#include "libmain/comp/lwfldreflookup.h"
#include "tests/libmain/refs/gui/reflistwindows.h"

#include <QAbstractItemModel>

// A clerk at the books of session A: opens a book's list in the window
// class the book names, opens its cards with keys and fills their look-ups.
class BookClerk : public RefListWindows {
protected:
    TGridSpr* OpenBook(int number)
    {
        TCustomRef* book = a->RefList->RefByNumber(number);
        EXPECT_NE(book, nullptr) << number;
        auto* made = static_cast<TGridSpr*>(RefListClass(book->GetListFormClass())(nullptr));
        return OpenList(book, nullptr, std::unique_ptr<TGridSpr>(made));
    }
    // Types into a card's look-up and leaves it.
    static void Choose(QWidget* card, const char* name, const QString& text)
    {
        auto* edit = card->findChild<TLwFldRefLookup*>(QLatin1String(name));
        ASSERT_NE(edit, nullptr) << name;
        Type(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Opens the card with the key (Insert, Ctrl+Enter on the current row)
    // and goes through the user's steps.
    static void Through(TGridSpr* l, ModalSteps& user, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        user.Start();
        QTest::keyClick(l->Grid(), key, mods);
        ASSERT_EQ(user.Done(), 1);
    }
    // The text the grid shows in the row under the column caption; groups
    // of digits are set apart by a no-break space, read here as a blank.
    static QString CellText(TGridSpr* l, int row, const QString& caption)
    {
        QAbstractItemModel* model = l->Grid()->model();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString().trimmed() == caption)
                return model->data(model->index(row, c))
                    .toString()
                    .replace(QChar(0xA0), u' ')
                    .replace(QChar(0x202F), u' ')
                    .trimmed();
        ADD_FAILURE() << "no column " << caption.toStdString();
        return QString();
    }
    QString Row(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0).toString(); }
};
