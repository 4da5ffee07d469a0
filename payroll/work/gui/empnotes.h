#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class TDateEdit;
class TFltField;
class TFldMemoEdit;

// A note on an employee (ZpEmpAdd): its date, required, and its text.
class TFormEmpAdd : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormEmpAdd(QWidget* parent = nullptr);

    TDateEdit* ERegDate() const { return eRegDate_; }
    TFldMemoEdit* EComm() const { return eComm_; }

private:
    TDateEdit* eRegDate_;
    TFldMemoEdit* eComm_;
};

// The card's page "Заметки": the notes of the card's employee by date. A
// new note belongs to the employee and is dated today.
class TGridEmpAdd : public TGridTools {
    Q_OBJECT

public:
    explicit TGridEmpAdd(QWidget* parent = nullptr);

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// "Список заметок": the notes of all employees of the current place, to
// filter and sort only.
class TGridZam : public TGridTools {
    Q_OBJECT

public:
    explicit TGridZam(QWidget* parent = nullptr);

    int Execute() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void UpdateCaption() override;

private:
    TFltField* fltPlace_ = nullptr;
};
