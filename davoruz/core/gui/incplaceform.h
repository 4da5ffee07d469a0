#pragma once

#include <QDialog>

class QTableWidget;

// "Выбор расчетного места": the calculation places open to the user (those
// of the condition), each with its code, name, kind and period; Enter or a
// double click chooses, Escape cancels.
class TIncPlaceForm : public QDialog {
    Q_OBJECT
public:
    TIncPlaceForm(const QString& userPlacesCond, int current, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    // The key of the row chosen; 0 when there is none.
    int ChosenPlace() const;

private:
    QTableWidget* grid_;
};

// Installs the dialog as the program's place chooser.
void InstallIncPlaceChooser();
