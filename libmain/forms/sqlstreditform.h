#pragma once

#include "libmain/forms/childformavto.h"

#include <QTableWidget>

#include <functional>

class TSqlTStrings;

// A settings list as two columns, the names fixed and the values
// editable: row i + 1 shows entry i. A list whose integers are yes/no marks
// shows the integer 0 as " (Нет)" and 1 as " (Да)" after the name.
class TSqlStrEditGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TSqlStrEditGrid(QWidget* parent = nullptr);

    void LoadFrom(const TSqlTStrings& list);
    // Every entry of the list gets the value of its row; the integers stay.
    void WriteTo(TSqlTStrings& list) const;
    void SetEditable(bool on);
    bool Editable() const { return editable_; }
    // The width the grid needs to show every name whole beside a value
    // column of the default width.
    int WidthForNames() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyEditable();

    // The widest name with the cell's margins.
    int NamesWidth() const;

    bool editable_ = false;
    bool empty_ = true;
};

// The window of the editor: the grid over the card's button panel.
class TSqlStrEditForm : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TSqlStrEditForm(QWidget* parent = nullptr);
    TSqlStrEditGrid* Grid() const { return grid_; }

private:
    TSqlStrEditGrid* grid_;
};

// Shows the list under the caption (the list's section when empty), its
// size kept under the settings sub-key; OK only when editable. On OK the
// values are written back, whole however long, and the list saves itself;
// true then. OK on an empty list writes nothing (false).
bool EditSqlStrings(TSqlTStrings& list, const QString& caption, bool editable, const QString& subKey,
                    QWidget* parent = nullptr);

// EditSqlStrings for a list saved whole that several users may open: with
// editable the document lockId of the settings table is locked first; when
// another user holds it, the user is told who and may only read it. reload
// reads the list again once the lock is taken, so the window shows what
// another user saved meanwhile. The lock is released when the window closes.
bool EditSqlStringsLocked(TSqlTStrings& list, const QString& lockId, const QString& caption, bool editable,
                          const QString& subKey, const std::function<void()>& reload, QWidget* parent = nullptr);
