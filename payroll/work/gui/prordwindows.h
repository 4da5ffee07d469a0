#pragma once

#include "libmain/refs/gui/formref.h"
#include "libmain/refs/gui/gridspr.h"

class TDateEdit;

// The list of the transfer documents: number, note and date; a document
// added here is of the transfer documents' kind.
class TGridPrOrd : public TGridSpr {
    Q_OBJECT

public:
    explicit TGridPrOrd(QWidget* parent = nullptr);

    QString GetSelectSql() override;
    void GetColumnDefs(QStringList& lines) override;
    void GetOrderItems(QStringList& items) override;
    void BeforeOperation(int& code, QVariant& key) override;
};

// "Документ по перечислению": number, date and note.
class TFormPrOrd : public TFormRef {
    Q_OBJECT

public:
    explicit TFormPrOrd(QWidget* parent = nullptr);

    TDateEdit* ERegDate() const { return eRegDate_; }

private:
    TDateEdit* eRegDate_;
};

void RegisterPrOrdWindows();
