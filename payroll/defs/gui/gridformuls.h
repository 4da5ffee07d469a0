#pragma once

#include "libmain/forms/gridtools.h"

// The formulas of one owner: a code's calculation formulas (kind 0) on the
// code card's page, or a batch's formulas (kind 11). Each row names the
// selectors that pick the formula ("все" for any) and its dates; a row is
// added, changed and deleted through the formula card.
class TGridFormuls : public TGridTools {
    Q_OBJECT

public:
    explicit TGridFormuls(QWidget* parent = nullptr);

    // The owner when the list sits on no card; on a card the master value.
    int OwnerKey = 0;
    int Kind = 0;
    int Owner() const;

    std::unique_ptr<TTableRec> CreateDataRecord() override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetWhere() override;
    void BeforeOperation(int& code, QVariant& key) override;
    bool RunCard(int code, QDialog* card) override;
};

// Opens the formulas of the owner and kind (modal); with the right to set
// up calculations every operation, else viewing only.
void ShowFormulas(int owner, int kind, const QString& caption, QWidget* parent = nullptr);
