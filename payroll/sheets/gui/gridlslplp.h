#pragma once

#include "libmain/forms/childformavto.h"
#include "libmain/forms/gridtools.h"

class TDateEdit;
class TLwEditCustom;

// "Платежные поручения": the payment orders by which the income tax of one
// payment sheet was paid. A new order belongs to the sheet; a card another
// clerk holds opens for viewing only, with his name.
class TGridLslPlp : public TGridTools {
    Q_OBJECT

public:
    explicit TGridLslPlp(int sheet, QWidget* parent = nullptr);

    int Sheet() const { return sheet_; }
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    void BeforeOperation(int& code, QVariant& key) override;

private:
    int sheet_;
};

// "Платежное поручение": its number and date.
class TFormLslPlp : public TChildFormAvto {
    Q_OBJECT

public:
    explicit TFormLslPlp(QWidget* parent = nullptr);

    TLwEditCustom* EPlp() const { return ePlp_; }
    TDateEdit* EDatePlp() const { return eDatePlp_; }

private:
    TLwEditCustom* ePlp_;
    TDateEdit* eDatePlp_;
};

// The payment orders of the sheet, in a window of their own until it is
// closed.
void ShowSheetPaymentOrders(int sheet);
