#pragma once

#include "payroll/work/inputdocs.h"

#include <QWidget>

class QTableWidget;

// The table of a document by template: one row per employee, one column
// per template line, each filled cell a task of the document. The employee
// is typed (the first name that begins with the text is taken) in the
// first column; a row is written when the clerk leaves it, Tab on its last
// cell writes it and opens a new one, Ctrl+Delete deletes it with its
// tasks. Rows whose calculation is closed are only viewed.
class TGridDocInp : public QWidget {
    Q_OBJECT

public:
    explicit TGridDocInp(QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    const TInpDocument& Document() const { return doc_; }
    const QList<TInpEmployee>& Employees() const { return employees_; }

    // Reads the document and its template; editable rows only with edit.
    void Load(int docId, int itemCode, int place, TDateTime calcMY, bool edit);
    // The calculation of the tasks and the employees offered for it.
    int CalcId() const { return doc_.ClcID; }
    void SetCalc(int clcId, const QString& calcName, const QString& hostWhere);
    // Whether a row has a task written (then the calculation stays).
    bool HasTasks() const;
    // Writes every row changed and not yet written; false (the row
    // current, the refusal said) at the first refusal.
    bool SaveAll();
    // Writes the row when it changed; false after the refusal.
    bool SaveRow(int row);
    bool DeleteRow(int row);

signals:
    // Tasks of the document were written or deleted.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void AppendRow();
    // Enter and Tab: the next cell is edited; after the last cell of the
    // last row the row is written and a new one begun.
    void MoveOn();
    void ShowRow(int row);
    void CellChanged(int row, int column);
    void CurrentChanged(int row, int column, int previousRow, int previousColumn);
    // The employee whose name with his number, or name, is the text, else
    // the first whose name begins with it.
    const TInpEmployee* FindEmployee(const QString& text) const;
    bool RowEmpty(int row) const;

    QTableWidget* grid_;
    TInpDocument doc_;
    QList<TInpEmployee> employees_;
    QList<bool> dirty_;
    QString calcName_;
    bool edit_ = false;
    bool filling_ = false;
    bool returning_ = false;
};
