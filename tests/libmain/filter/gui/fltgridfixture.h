/*
 * Builds a fresh filter with fields of several kinds before a test and shows it in an active grid
 * window, so that tests work it with keys and clicks. The fixture owns the filter and the grid;
 * the field pointers beside them are plain views that it does not delete, and they are good only
 * while the filter lives. A test picks a line with GoTo first, since Type and Key send their keys
 * to the grid's value editor.
 */
#pragma once

#include "libmain/filter/dbflt.h"
#include "libmain/filter/fltbits.h"
#include "libmain/filter/fltboolean.h"
#include "libmain/filter/fltlook.h"
#include "libmain/filter/fltnumeric.h"
#include "libmain/filter/fltreglist.h"
#include "libmain/filter/fltstring.h"
#include "libmain/filter/gui/fltgrid.h"
#include "libmain/filter/gui/fltinplace.h"
#include "libmain/settings/programsettings.h"
#include "tests/libmain/filter/gui/fltgridlines.h"
#include "tests/libmain/forms/listwindow.h"
#include "tests/support/recordingdialogs.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A filter of the usual kinds in a shown grid:
//   Фамилия (text), Сумма (integer range), Работает (yes/no),
//   Признаки (bit set of three), Адрес (a group with its own line holding
//   Город and Улица).
class FltGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The option is program-wide, so its value is kept here and TearDown puts it back; a test
        // may change it without affecting the next one.
        booleanAsCombo = GlbOptions().VarFltBooleanAsCombo;
        filter = std::make_unique<TDBFlt>();
        name = AddFltString(filter.get(), nullptr, 99, fsoSubLStr, QStringLiteral("FIO"), QString(),
                            QStringLiteral("Фамилия"), QStringLiteral("FltFIO"));
        name->SetSeparator(QStringLiteral(";"));
        sum = Place(new TFltInteger(filter.get()), QStringLiteral("Summa"), QStringLiteral("Сумма"),
                    QStringLiteral("FltSumma"));
        works = Place(new TFltBoolean(filter.get()), QStringLiteral("Flag"), QStringLiteral("Работает"),
                      QStringLiteral("FltFlag"));
        bits = Place(new TFltBits(filter.get()), QStringLiteral("Prz"), QStringLiteral("Признаки"),
                     QStringLiteral("FltPrz"));
        bits->SetChoiceList({QStringLiteral("Первый;1"), QStringLiteral("Второй;2"), QStringLiteral("Третий;4")});
        // The group has to exist before Город and Улица, which receive it as their parent.
        address =
            Place(new TFltLook(filter.get()), QStringLiteral("Id"), QStringLiteral("Адрес"), QStringLiteral("FltAddr"));
        address->SetVisible(true);
        address->SetRelTab(QStringLiteral("A"));
        city = AddFltString(filter.get(), address, 99, fsoSubLStr, QStringLiteral("City"), QString(),
                            QStringLiteral("Город"), QStringLiteral("FltCity"));
        street = AddFltString(filter.get(), address, 99, fsoSubLStr, QStringLiteral("Street"), QString(),
                              QStringLiteral("Улица"), QStringLiteral("FltStreet"));
        grid = ShowFltGrid(filter.get(), QSize(500, 400));
    }
    void TearDown() override
    {
        // The grid holds a plain pointer to the filter, so it goes first; the other order would
        // leave it pointing at a destroyed filter.
        grid.reset();
        filter.reset();
        GlbOptions().VarFltBooleanAsCombo = booleanAsCombo;
    }
    template <class T>
    T* Place(T* field, const QString& column, const QString& title, const QString& componentName)
    {
        PlaceFltField(field, filter.get(), nullptr, column, QString(), title, componentName, 99);
        return field;
    }

    QStringList Titles() const { return GridTitles(*grid); }
    // GoToTitle uses ASSERT macros, which return from that helper alone. A test that must not go
    // on after a failure wraps this call in ASSERT_NO_FATAL_FAILURE.
    void GoTo(const QString& title) { GoToTitle(*grid, title); }
    // Replaces the editor's text by typing.
    void Type(const QString& text)
    {
        TFltInplace* editor = grid->Editor();
        editor->setFocus();
        // Delete empties the editor even when the new text is empty. No Enter is sent, so a test
        // that wants the value taken presses it itself.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(grid->Editor(), Qt::Key(key), mods);
    }

    RecordingDialogs dialogs;
    // Built from dialogs, so it has to stay declared after it: members are made in this order and
    // destroyed in reverse.
    ScopedDialogs seam{dialogs};
    bool booleanAsCombo = true;
    std::unique_ptr<TDBFlt> filter;
    TFltString* name = nullptr;
    TFltInteger* sum = nullptr;
    TFltBoolean* works = nullptr;
    TFltBits* bits = nullptr;
    TFltLook* address = nullptr;
    TFltString* city = nullptr;
    TFltString* street = nullptr;
    std::unique_ptr<TFltGrid> grid;
};
