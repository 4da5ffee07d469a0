/*
 * Opens the document list of one kind as a child window over a temporary settings file and lets a
 * test click its rows and toolbar buttons as a clerk would. SetUp installs the driver for modal
 * dialogs, so a card opened by a click is handed to cardStep, and its object name is added to
 * opened. A test sets cardStep before the click that opens a card. Open has to come before the
 * helpers that read or click the list, since they dereference the pointer it fills.
 */
#pragma once

#include "libmain/comp/lwdbgrid.h"
#include "libmain/data/dataset.h"
#include "libmain/settings/lwinifile.h"
#include "payroll/work/gui/griddocs.h"
#include "tests/libmain/forms/modaldriver.h"
#include "tests/payroll/work/taskdata.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

// The orders and input documents of place 1 in March 2024 (the tasks of
// taskdata.h) as a clerk sees them: their list of one kind, opened as a
// free window, and the cards it opens, which each test plays through
// cardStep (a card left without one is cancelled).
class DocWindowsTest : public TaskDataTest {
protected:
    void SetUp() override
    {
        TaskDataTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<TLwIniFile>(dir.filePath(QStringLiteral("user.usr")));
        SetUserSettings(settings.get());
        driver = std::make_unique<ModalDriver>([this](QDialog& dialog) {
            opened.append(dialog.objectName());
            if (cardStep)
                cardStep(dialog);
            else
                dialog.reject();
        });
    }
    void TearDown() override
    {
        // The list goes while the driver and the settings still exist, and the global settings
        // pointer is cleared before the object behind it is destroyed.
        list.reset();
        driver.reset();
        SetUserSettings(nullptr);
        settings.reset();
        TaskDataTest::TearDown();
    }
    TGridDocs* Open(int kind, int itemCode = 0)
    {
        // A second call destroys the list of the first one, so a pointer kept from an earlier Open
        // is no longer valid.
        list = std::make_unique<TGridDocs>();
        list->IsChild = true;
        list->ItemCode = itemCode;
        list->SetKind(kind);
        list->Execute();
        list->show();
        QApplication::processEvents();
        return list.get();
    }
    QList<int> Shown()
    {
        QList<int> keys;
        TLwDataSet* rows = list->GetDataSet();
        const int column = rows->FieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < rows->RowCount(); ++row)
            keys.append(rows->RowValue(row, column).toInt());
        return keys;
    }
    void ClickRow(int key)
    {
        // The position in the data set is used as the row of the grid's model, so both must keep
        // the same order.
        const int row = Shown().indexOf(key);
        ASSERT_GE(row, 0) << key;
        TLwDBGrid* grid = list->Grid();
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(index).center());
        QApplication::processEvents();
    }
    bool Shows(const char* button)
    {
        // An action that has no widget on the bar gives null here, which counts as not shown.
        QWidget* tool = list->ButtonBar()->widgetForAction(list->Button(QString::fromLatin1(button)));
        return tool && tool->isVisible();
    }
    bool Enabled(const char* button) { return list->Button(QString::fromLatin1(button))->isEnabled(); }
    void Press(const char* button)
    {
        QAction* action = list->Button(QString::fromLatin1(button));
        QWidget* tool = list->ButtonBar()->widgetForAction(action);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(tool && tool->isVisible()) << button;
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
    }
    static void Retype(QDialog& card, const char* editor, const QString& text)
    {
        ModalDriver::Retype(card.findChild<QLineEdit*>(QString::fromLatin1(editor)), text);
    }
    static void Save(QDialog& card)
    {
        QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("BtnOk")), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString Doc(const QString& columns, const QString& where)
    {
        // concat_ws skips NULL, so a NULL column vanishes from the text together with its
        // separator.
        return Scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM ZpDocs WHERE %2").arg(columns, where));
    }

    QTemporaryDir dir;
    std::unique_ptr<TLwIniFile> settings;
    std::unique_ptr<ModalDriver> driver;
    std::unique_ptr<TGridDocs> list;
    std::function<void(QDialog&)> cardStep;
    QStringList opened;
};
