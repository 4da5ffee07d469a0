#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/forms/childformavto.h"
#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/settings/lwinifile.h"
#include "tests/libmain/forms/listwindow.h"
#include "tests/libmain/refs/refsupport.h"
#include "tests/support/modalsteps.h"
#include "tests/support/typetext.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

// Reference-book windows over the real server: books of session A, a
// settings file of their own, the books' choice going through the list
// window the process has (a program's own, in a process that installed it
// as its main does).
class RefListWindows : public RefsTest {
protected:
    RefListWindows() : RefsTest(RefsTest::kProcessChoiceWindow) {}
    void SetUp() override
    {
        RefsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
    }
    void TearDown() override
    {
        list.reset();
        books.clear();
        SetUserSettings(nullptr);
        RefsTest::TearDown();
    }

    template <class T>
    T* Book(const QString& name, const QString& caption)
    {
        auto* book = CreateRef<T>(a->RefList, name, caption);
        books.emplace_back(book);
        return book;
    }
    // The book's list as a window of its own, shown.
    TGridSpr* OpenList(TCustomRef* book, const std::function<void(TGridSpr&)>& setup = nullptr,
                       std::unique_ptr<TGridSpr> made = nullptr)
    {
        list = made ? std::move(made) : std::make_unique<TGridSpr>();
        list->IsChild = true;
        list->SetRef(book);
        if (setup)
            setup(*list);
        list->Execute();
        QApplication::processEvents();
        list->Grid()->setFocus();
        return list.get();
    }
    // The values of a role's column in the rows the list shows, in order.
    static QStringList Shown(TGridSpr* l, const QString& column = QStringLiteral("shifr"))
    {
        QStringList values;
        TLwDataSet* data = l->GetDataSet();
        EXPECT_EQ(l->Grid()->model()->rowCount(), data->RowCount());
        const int index = data->FieldIndex(column);
        for (int row = 0; row < data->RowCount(); ++row)
            values << data->RowValue(row, index).toString().trimmed();
        return values;
    }
    static int RowOf(TGridSpr* l, const QString& shifr, const QString& column = QStringLiteral("shifr"))
    {
        return int(Shown(l, column).indexOf(shifr));
    }
    // Clicks the row showing the shifr.
    static void ClickRow(TGridSpr* l, const QString& shifr, const QString& column = QStringLiteral("shifr"))
    {
        const int row = RowOf(l, shifr, column);
        ASSERT_GE(row, 0) << shifr.toStdString();
        int shown = 0;
        while (l->Grid()->isColumnHidden(shown))
            ++shown;
        const QRect cell = l->Grid()->visualRect(l->Grid()->model()->index(row, shown));
        QTest::mouseClick(l->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        ASSERT_EQ(l->GetDataSet()->CurrentRow(), row);
    }
    static QString CurrentShifr(TGridSpr* l, const QString& column = QStringLiteral("shifr"))
    {
        TLwDataSet* data = l->GetDataSet();
        return data->RowValue(data->CurrentRow(), data->FieldIndex(column)).toString().trimmed();
    }
    // Types into a card's editor, replacing its text.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        TypeText(edit, text);
    }
    static void PressOk(QWidget* card) { QTest::keyClick(card, Qt::Key_F2); }
    // Picks an item of the choice dialog and presses "Выбрать".
    static ModalSteps::Action Choose(int index, QStringList* offered = nullptr)
    {
        return [index, offered](QWidget* w) {
            auto* items = w->findChild<QComboBox*>(QStringLiteral("Items"));
            if (offered)
                for (int i = 0; i < items->count(); ++i)
                    offered->append(items->itemText(i));
            items->setCurrentIndex(index);
            QTest::mouseClick(static_cast<TChildFormAvto*>(w)->BtnOk(), Qt::LeftButton);
        };
    }
    QVariant Scalar(const QString& sql) { return admin.Exec(sql).ValueAt(0, 0); }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::vector<std::unique_ptr<TCustomRef>> books;
    std::unique_ptr<TGridSpr> list;
};
