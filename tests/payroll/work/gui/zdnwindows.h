/*
 * Drives a task list window with simulated clicks and keys, so that a test can check the rows
 * shown, the dialogs opened and the stored data. A test registers steps for the dialogs it
 * expects, calls Open to build and show one list, then acts through the helpers. These work on the
 * list that Open stored, so Open has to come first. Rows are named by their KeyZdn value, which
 * Shown reads from the dataset and RowOf turns into a position.
 */
#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwdbgridmodel.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/work/gui/gridzdn.h"
#include "payroll/work/zdnstore.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/taskdata.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// The task lists of March 2024 opened by a clerk of place 1, with the
// modal dialogs played by the test: each dialog that opens runs the step
// registered for its object name (none: cancelled).
class TaskWindowsTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        // This choice outlives a single test, so it is reset here and again in TearDown to keep
        // one test from affecting the next.
        LastTaskChoice() = TLastTaskChoice();
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            // Taking the step removes it, so a registration serves one opening; a second dialog of
            // that name is rejected unless Step is called again.
            auto step = steps.take(dialog.objectName());
            if (step)
                step(dialog);
            else
                dialog.reject();
        });
    }
    void TearDown() override
    {
        // The window goes first, while the driver and the settings it may use still exist. The
        // settings pointer is cleared before its object is freed, so it never dangles.
        list.reset();
        driver.reset();
        LastTaskChoice() = TLastTaskChoice();
        SetUserSettings(nullptr);
        settings.reset();
        TaskDataTest::TearDown();
    }
    template <class T>
    T* Open(int empKey = 0)
    {
        auto* grid = new T();
        // The fixture owns the window, and the returned pointer is valid until the next Open or
        // TearDown.
        list.reset(grid);
        list->IsChild = true;
        if (empKey)
            list->SetMasterValue(empKey);
        // A list that asks its filter first is taken with the filter as it
        // stands, unless the test typed into it.
        const bool asks = list->Filtered;
        if (asks && !steps.contains(QStringLiteral("FltForm")))
            Step(QStringLiteral("FltForm"), [](QDialog& dialog) {
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ButOk")), Qt::LeftButton);
            });
        list->Execute();
        if (asks) {
            // Removes the filter dialog from the record, leaving in opened the dialogs the test
            // itself has to account for.
            EXPECT_EQ(opened.isEmpty() ? QString() : opened.takeLast(), QStringLiteral("FltForm"));
        }
        list->show();
        QApplication::processEvents();
        return grid;
    }
    // The keys of the rows the grid shows, top to bottom.
    QList<int> Shown()
    {
        QList<int> keys;
        TLwDataSet* rows = list->GetDataSet();
        if (!rows || !rows->Active())
            return keys;
        const int column = rows->FieldIndex(QStringLiteral("KeyZdn"));
        for (int row = 0; row < rows->RowCount(); ++row)
            keys.append(rows->RowValue(row, column).toInt());
        return keys;
    }
    // Gives -1 when the key is not shown.
    int RowOf(int key) { return Shown().indexOf(key); }
    // Clicks the row's first cell, as the user picks a row.
    void ClickRow(int key)
    {
        const int row = RowOf(key);
        ASSERT_GE(row, 0) << key;
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(row, 1);
        // The click lands at the cell's place in the viewport, so the row must be scrolled into
        // view before visualRect is read.
        grid->scrollTo(index);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    // Ctrl+click marks a row.
    void MarkRow(int key)
    {
        ClickRow(key);
        list->Grid()->SetCurrentRowMarked(true);
    }
    int ColumnOf(const char* field)
    {
        // Dataset field numbers and grid columns are separate orders, so the column is found by
        // the field number it carries.
        const int index = list->GetDataSet()->FieldIndex(QString::fromLatin1(field));
        TLwDBGridModel* model = list->Grid()->GridModel();
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->Column(c)->field == index)
                return c;
        ADD_FAILURE() << field;
        return 0;
    }
    // Clicks the cell and types the text, Enter ending it.
    void TypeInto(int key, const char* field, const QString& text)
    {
        ClickRow(key);
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(RowOf(key), ColumnOf(field));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        // The first character typed opens the cell's editor with it.
        TypeText(grid, text.left(1));
        QWidget* editor = QApplication::focusWidget();
        if (editor && editor != grid) {
            TypeText(editor, text.mid(1));
            QTest::keyClick(editor, Qt::Key_Return);
        }
        QApplication::processEvents();
        QApplication::processEvents();
    }
    bool Enabled(const char* button) { return list->Button(QString::fromLatin1(button))->isEnabled(); }
    void Press(const char* button)
    {
        QAction* action = list->Button(QString::fromLatin1(button));
        if (QWidget* tool = list->ButtonBar()->widgetForAction(action); tool && tool->isVisible())
            QTest::mouseClick(tool, Qt::LeftButton);
        else
            action->trigger();
        QApplication::processEvents();
    }
    // A later step for the same dialog name replaces the earlier one.
    void Step(const QString& dialog, std::function<void(QDialog&)> step) { steps.insert(dialog, std::move(step)); }
    QString Row(const QString& columns, int key)
    {
        // concat_ws skips NULLs: values 1, NULL and 3 give "1|3", with no empty place between
        // them.
        return Scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM ZpZdn WHERE KeyZdn=%2").arg(columns).arg(key));
    }
    template <class T>
    static T* Child(QWidget& parent, const char* name)
    {
        T* child = parent.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TGridZdnCustom> list;
    QHash<QString, std::function<void(QDialog&)>> steps;
    QStringList opened;
};
