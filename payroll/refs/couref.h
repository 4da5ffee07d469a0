#pragma once

#include "libmain/refs/refclass.h"

#include <QList>
#include <QPair>

inline constexpr int kCouRefNumber = 799;

// The book of branches (RUZ, number 799) through which every branch field
// is looked up. Over the branch table LwReg where the database has it: the
// card edits the stored row itself, so what another user changed meanwhile
// is neither hidden nor overwritten. Without the table, a session table of
// the installation's built-in branches serves. Branches are neither added
// nor deleted here.
class TCouRef : public TRefClass {
public:
    explicit TCouRef(TRefListClass* list);
    void GetSupportedActions(TActionSet& actions) const override;
    int GetDefaultAccess() const override { return kAccessView; }
    TTableRec* CreateRec() override;
    void SetupColumns() override;
    QObject* CreateEventer(QObject* editor) override;
    // Whether the book works over LwReg (asked when the book is made).
    bool OverBranchTable() const { return overTable_; }

private:
    bool overTable_ = false;
};

// The installation's built-in branches: code and name, in code order.
const QList<QPair<int, QString>>& BuiltInCouNames();

// The branch look-ups' behaviour object is made by the windows layer.
using TCouEventerMaker = std::function<QObject*(QObject* editor)>;
void SetCouEventerMaker(TCouEventerMaker maker);

// Registers book 799 with its class.
void RegisterCouRef();
