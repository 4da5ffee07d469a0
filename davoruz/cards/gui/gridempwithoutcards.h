#pragma once

#include "davoruz/cards/payrollimport.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// "Импорт данных из "Вагебука"": the persons whose results found no tax
// card of the year, one row per payroll account. "Создать карточку" makes
// the current row's person a card from his latest one; "Выбрать" lets the
// import go on (with the persons who have a card by then), "Закрыть",
// Escape or the close box stop it.
class TGridEmpWithoutCards : public QDialog {
    Q_OBJECT
public:
    explicit TGridEmpWithoutCards(const QList<TCardlessPerson>& persons, QWidget* parent = nullptr);

    QTableWidget* Grid() const { return grid_; }
    QPushButton* BtnCreate() const { return btnCreate_; }
    QPushButton* BtnSelect() const { return btnSelect_; }
    QPushButton* BtnClose() const { return btnClose_; }
    // True once "Выбрать" was pressed.
    bool Answer() const { return answer_; }

    void BtnCreateClick();

private:
    void Fill(const QList<TCardlessPerson>& persons);

    QTableWidget* grid_;
    QPushButton* btnCreate_;
    QPushButton* btnSelect_;
    QPushButton* btnClose_;
    bool answer_ = false;
};

// The list shown modally; its answer.
bool ShowEmployeesWithoutCards(const QList<TCardlessPerson>& persons, QWidget* parent = nullptr);
