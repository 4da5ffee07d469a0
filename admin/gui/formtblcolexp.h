#pragma once

#include "libmain/forms/childformavto.h"

class QComboBox;
class QLineEdit;
class TLwQuery;
class TSqlColumn;
class TSqlTable;

// "Расширения поля таблицы <table>": one CHAR or VARCHAR column of the
// table ("Расширяемое поле") and its new size ("Размер"). "Сохранить" puts
// the script that changes the column into an SQL console on the query's
// database; the dialog never runs it itself.
class TFormTblColExp : public TChildFormAvto {
    Q_OBJECT

public:
    TFormTblColExp(TLwQuery& query, TSqlTable& table, QWidget* parent = nullptr);

    QComboBox* EField() const { return eField_; }
    QLineEdit* ESize() const { return eSize_; }
    // The column chosen in EField; nullptr without one.
    const TSqlColumn* ChosenColumn() const;
    // Whether any column can be widened.
    bool HasColumns() const;

    QString GetBaseCaption() const override;
    bool CanSave() override;

private:
    void FieldChanged();

    TLwQuery& query_;
    TSqlTable& table_;
    QComboBox* eField_;
    QLineEdit* eSize_;
};

// Shows the dialog modally over the table that was read ("Нет расширяемых
// полей" and nothing else without a CHAR or VARCHAR column); true when it
// closed with "Сохранить".
bool ShowTblColExp(TLwQuery& query, TSqlTable& table);
