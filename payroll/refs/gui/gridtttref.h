#pragma once

#include "libmain/forms/gridtools.h"

class TCustomRef;

// The links of one master record to the rows of a book, kept in TblToTbl,
// shown as a page of the master's card. Without a source book the master is
// the source and the page lists the destination book's rows linked to it;
// with a source book the master is the destination and the page lists the
// source book's rows linking to it. Only adding and deleting links are
// offered. In default mode (the switch on and the master record has the
// default field) one link is the default: it is marked "*", the first link
// added becomes it, "По умолчанию" makes the current row it, and deleting
// it clears the master's default field.
class TGridTTTRef : public TGridTools {
    Q_OBJECT

public:
    explicit TGridTTTRef(QWidget* parent = nullptr);

    // Set by the hosting card before the page runs.
    TCustomRef* DstRef = nullptr;
    TCustomRef* SrcRef = nullptr;
    QString SrcTable;
    bool DefLink = false;
    QString DefField;

    QAction* BtnDef() const { return btnDef_; }
    bool DefaultMode() const;
    // The source book when set, else the destination book. Throws
    // Exception "Справочник не определен" without a destination book.
    TCustomRef* ListedRef() const;
    QString SourceTable() const;
    QString DestinationTable() const;

    int Execute() override;
    void SetOperations(const TActionSet& operations) override;
    void PrepareQuery() override;
    void GetColumnDefs(QStringList& lines) override;
    QString GetOrderBy() override;
    bool ExecuteOperation(int code) override;
    void BtnDefClick();

private:
    TCustomRef* CheckedDst() const;
    int MasterKey() const;
    int DefaultKey() const;
    // Links the picked rows; false when nothing was picked.
    bool AddLinks();
    bool DeleteLink();
    void UpdateToolBar();
    QAction* btnDef_;
};
