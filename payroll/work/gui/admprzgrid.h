#pragma once

#include "payroll/work/admittance.h"

#include <QTableWidget>

// The characteristics a hiring gives, one row each: the name (read-only),
// the day the value holds from and the value, both typed in place. Numbers
// take "," or "."; a yes/no value toggles on a double click or takes "Да"
// and "Нет"; a length of service or a book entry is not typed here. A text
// that does not read is refused with "Ошибка сохранения значения." and the
// previous value stays.
class TAdmPrzGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TAdmPrzGrid(QWidget* parent = nullptr);

    // Shows the lines (not owned; they take what the user types).
    void SetLines(QList<TPrzLine>* lines);

private:
    void Fill();
    void Store(QTableWidgetItem* item);
    void Toggle(int row, int column);

    QList<TPrzLine>* lines_ = nullptr;
    bool filling_ = false;
};
