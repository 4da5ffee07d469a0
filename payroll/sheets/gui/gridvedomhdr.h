#pragma once

#include "libmain/forms/gridtools.h"
#include "payroll/sheets/transferlists.h"

#include <functional>

class TFltCou;
class TGridVedomLst;

// "Список ведомостей": the headers of the saved transfer lists of one family
// (prefix). Adding numbers a new header (the family's largest number plus
// one, under a lock) and opens its list window to generate it; changing and
// deleting open the list window on the saved list, holding the header's
// document lock so that a second clerk is refused with the holder's name.
// No card is shown: the list window is the card. A new list abandoned in
// its window leaves no header.
class TGridVedomHdr : public TGridTools {
    Q_OBJECT

public:
    explicit TGridVedomHdr(QWidget* parent = nullptr);

    void SetFamily(TTransferKind kind);
    TTransferKind Kind() const { return kind_; }
    // The lines window made for an operation (tests drive it); the
    // statements list runs it modally.
    std::function<void(TGridVedomLst& lines)> OnLinesCreated;

    void PrepareQuery() override;
    QString GetWhere() override;
    void GetColumnDefs(QStringList& lines) override;
    std::unique_ptr<TTableRec> CreateDataRecord() override;
    QDialog* CreateCardForm(int code) override;
    bool RunCard(int code, QDialog* card) override;
    void UpdateCaption() override;

private:
    TTransferKind kind_ = TTransferKind::Post;
    TFltCou* fltCou_ = nullptr;
    QString menuCaption_;
};

// The lines window of a family.
TGridVedomLst* CreateTransferListWindow(TTransferKind kind, QWidget* parent = nullptr);
// Opens the statements list of the family modally (the menu's caption in its
// title) and frees it afterwards.
void ShowVedomHdrList(TTransferKind kind, const QString& menuCaption);
// The three menu items of "Отчеты → Алименты".
void RegisterTransferListCommands();
