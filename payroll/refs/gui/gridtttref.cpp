/*
 * Lists, adds and deletes the TblToTbl links of one master record, with the listed book joined as
 * Prp and the links as Tbl. Whether SrcRef is set decides the direction everywhere: it selects the
 * listed book and the side of the link that holds the master's key. The query, AddLinks and
 * DeleteLink must agree on that, or links would be written that the list does not show. The
 * default link is kept as a key in a field of the master record, not in TblToTbl, so the
 * operations that change it write that field and then reopen the list.
 */
#include "payroll/refs/gui/gridtttref.h"

#include "libmain/comp/listoperations.h"
#include "libmain/data/dataset.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/runquery.h"
#include "libmain/memtable/lwmultiselect.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/refroles.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/tbltotbl.h"
#include "platform/dialogs.h"
#include "platform/exception.h"

#include <QAction>
#include <QToolBar>

TGridTTTRef::TGridTTTRef(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridTTTRef"));
    setWindowTitle(QStringLiteral("Связи"));
    btnDef_ = new QAction(QStringLiteral("По умолчанию"), this);
    btnDef_->setObjectName(QStringLiteral("BtnDef"));
    btnDef_->setToolTip(QStringLiteral("Установить по умолчанию"));
    // Stays hidden until UpdateToolBar finds both the default switch and the right to add.
    btnDef_->setVisible(false);
    ButtonBar()->addAction(btnDef_);
    connect(btnDef_, &QAction::triggered, this, &TGridTTTRef::BtnDefClick);
    // What the page may do is what its card hands it.
    TActionSet all;
    all.set();
    SetRights(all);
}

TCustomRef* TGridTTTRef::CheckedDst() const
{
    if (!DstRef)
        throw Exception(QStringLiteral("Справочник не определен"));
    return DstRef;
}

TCustomRef* TGridTTTRef::ListedRef() const
{
    // The destination is checked even when a source book is listed, since every link statement
    // needs its table name as well.
    CheckedDst();
    return SrcRef ? SrcRef : DstRef;
}

QString TGridTTTRef::SourceTable() const
{
    return SrcRef ? SrcRef->GetTableName() : SrcTable;
}

QString TGridTTTRef::DestinationTable() const
{
    return CheckedDst()->GetTableName();
}

bool TGridTTTRef::DefaultMode() const
{
    // The switch alone is not enough: the master record must exist and contain the named field.
    // Callers rely on this check before they use FindField's result without testing it.
    return DefLink && !DefField.isEmpty() && MasterRec() && MasterRec()->FindField(DefField);
}

int TGridTTTRef::MasterKey() const
{
    return GetMasterValue().toInt();
}

int TGridTTTRef::DefaultKey() const
{
    // Zero stands for no default, both outside default mode and when the field itself holds 0.
    return DefaultMode() ? MasterRec()->FindField(DefField)->GetAsInteger() : 0;
}

int TGridTTTRef::Execute()
{
    TCustomRef* listed = ListedRef();
    // The subtype follows the columns the page may have: "Shifr_1" with a cipher column and the
    // default switch, "Shifr" or "1" with just one of them, empty with neither. It looks at the
    // switch, not at DefaultMode, so it does not depend on the master's fields.
    QString subType = listed->HasColumn(kRoleShifr) ? QStringLiteral("Shifr") : QString();
    if (DefLink)
        subType += subType.isEmpty() ? QStringLiteral("1") : QStringLiteral("_1");
    SetSubType(subType);
    SetKeyFieldName(QStringLiteral("PrpCode"));
    DefaultOrderBy = QStringLiteral("Prp.") + listed->ColumnName(kRoleName);
    UpdateToolBar();
    return TGridTools::Execute();
}

void TGridTTTRef::SetOperations(const TActionSet& operations)
{
    // Starts empty, so whatever else the card offers is dropped and only adding and deleting can
    // get through.
    TActionSet kept;
    kept.set(kOpAdd, operations.test(kOpAdd));
    kept.set(kOpDelete, operations.test(kOpDelete));
    TGridTools::SetOperations(kept);
    UpdateToolBar();
}

void TGridTTTRef::UpdateToolBar()
{
    // Reads the set back from the base class instead of taking the one passed to SetOperations, so
    // the buttons follow what the base reports as allowed.
    const TActionSet ops = GetOperations();
    btnDef_->setVisible(DefLink && ops.test(kOpAdd));
    ButtonBar()->setVisible(ops.test(kOpAdd) || ops.test(kOpDelete));
}

void TGridTTTRef::PrepareQuery()
{
    TGridTools::PrepareQuery();
    TCustomRef* listed = ListedRef();
    const QString code = QStringLiteral("Prp.") + listed->ColumnName(kRoleCode);
    // The code and cipher lines end in a comma because the name always follows them; the optional
    // IsDef column brings its own comma in front.
    QStringList lines{QStringLiteral("SELECT"), code + QStringLiteral(" PrpCode,")};
    if (listed->HasColumn(kRoleShifr))
        lines.append(QStringLiteral("Prp.") + listed->ColumnName(kRoleShifr) + QStringLiteral(" PrpShifr,"));
    lines.append(QStringLiteral("Prp.") + listed->ColumnName(kRoleName) + QStringLiteral(" PrpName"));
    if (DefaultMode())
        lines.append(QStringLiteral(",CASE WHEN %1=%2 THEN '*' ELSE '' END IsDef").arg(code).arg(DefaultKey()));
    // The listed side is qualified: TblToTbl has columns of its own that a
    // book's code column may share the name of.
    const QString source = SrcRef ? code : QString::number(MasterKey());
    const QString destination = SrcRef ? QString::number(MasterKey()) : code;
    lines << QStringLiteral("FROM ") + listed->GetTableName() + QStringLiteral(" Prp,TblToTbl Tbl")
          << QStringLiteral("WHERE Tbl.SrcTbl=") + SqlQuoteStr(SourceTable())
          << QStringLiteral("AND Tbl.SrcId=") + source
          << QStringLiteral("AND Tbl.DstTbl=") + SqlQuoteStr(DestinationTable())
          << QStringLiteral("AND Tbl.DstId=") + destination;
    const QString order = GetOrderByClause();
    if (!order.isEmpty())
        lines.append(order);
    qSelect()->SetDatabaseName(listed->GetDatabaseName());
    qSelect()->SetSql(lines);
}

void TGridTTTRef::GetColumnDefs(QStringList& lines)
{
    lines.clear();
    TCustomRef* listed = ListedRef();
    // Must be the same condition as in PrepareQuery: the IsDef column is selected only in default
    // mode, and a column defined here without it would have no field to show.
    if (DefaultMode())
        lines.append(QStringLiteral(" ;IsDef;2"));
    if (listed->HasColumn(kRoleShifr))
        lines.append(listed->GetColumnCaption(kRoleShifr) + QStringLiteral(";PrpShifr;10"));
    lines.append(listed->GetColumnCaption(kRoleName) + QStringLiteral(";PrpName;30"));
}

QString TGridTTTRef::GetOrderBy()
{
    const QString order = TGridTools::GetOrderBy();
    return order.isEmpty() ? QStringLiteral("Prp.") + ListedRef()->ColumnName(kRoleName) : order;
}

bool TGridTTTRef::ExecuteOperation(int code)
{
    switch (code) {
    case kOpAdd:
        return AddLinks();
    case kOpDelete:
        return DeleteLink();
    default:
        return false;
    }
}

bool TGridTTTRef::AddLinks()
{
    TCustomRef* dst = CheckedDst();
    TCustomRef* picker = SrcRef ? SrcRef : dst;
    QVariant picked;
    QString shifr;
    QString name;
    QList<int> keys;
    TLwMultiSelect selection;
    // Several rows can be picked only when the destination book is listed; with a source book
    // PrepareSelection is not even called.
    const bool many = !SrcRef && picker->PrepareSelection(&selection);
    if (!picker->Select(picked, shifr, many ? &selection : nullptr, 0, false, true, name))
        return false;
    if (many && selection.Active()) {
        // If the code column is not found the loop does not run, and the single picked value below
        // is used instead.
        const int column = selection.FieldIndex(picker->ColumnName(kRoleCode));
        for (int row = 0; column >= 0 && row < selection.RowCount(); ++row)
            keys.append(selection.RowValue(row, column).toInt());
    }
    // Falls back to the single pick when the selection gave no keys. A value of 0 counts as
    // nothing picked.
    if (keys.isEmpty() && picked.isValid() && picked.toInt() != 0)
        keys.append(picked.toInt());
    if (keys.isEmpty())
        return false;
    QStringList statements;
    // With master 17 and picks 4 and 9, this gives links 17 to 4 and 17 to 9; with a source book
    // and pick 4, the link runs from 4 to 17.
    for (int key : keys)
        statements.append(SrcRef ? TblLinkStatement(SourceTable(), key, DestinationTable(), MasterKey())
                                 : TblLinkStatement(SourceTable(), MasterKey(), DestinationTable(), key));
    // On the master's connection, so that the card's transaction sees them.
    TLwQuery* query = MasterRec() ? &MasterRec()->Query() : qSelect();
    RunQueryLines(query, false, statements);
    // An existing default is never replaced by adding. When there is none, the first of the new
    // keys takes its place.
    if (DefaultMode() && DefaultKey() == 0) {
        MasterRec()->FindField(DefField)->SetAsInteger(keys.first());
    }
    SetKeyValue(keys.first());
    Reopen();
    return true;
}

bool TGridTTTRef::DeleteLink()
{
    TLwDataSet* data = GetDataSet();
    if (!data || data->RowCount() == 0)
        return false;
    // Taken before the question and the deletion, because it is still needed afterwards to tell
    // whether the deleted link was the default.
    const int key = GetRowRecordKey().toInt();
    if (Dialogs().MessageDlg(QStringLiteral("Удалить позицию?"), TMsgDlgType::Confirmation, mbYes | mbNo,
                             QStringLiteral("Удаление"))
        != mrYes)
        return false;
    const QStringList statement = SrcRef ? TblUnlinkStatement(SourceTable(), key, DestinationTable(), MasterKey())
                                         : TblUnlinkStatement(SourceTable(), MasterKey(), DestinationTable(), key);
    TLwQuery* query = MasterRec() ? &MasterRec()->Query() : qSelect();
    RunQueryLines(query, false, statement);
    if (DefaultMode() && DefaultKey() == key) {
        MasterRec()->FindField(DefField)->SetAsInteger(0);
    }
    Reopen();
    return true;
}

void TGridTTTRef::BtnDefClick()
{
    if (!DefaultMode() || !GetDataSet() || GetDataSet()->RowCount() == 0)
        return;
    const int key = GetRowRecordKey().toInt();
    if (key == DefaultKey())
        return;
    // The "*" is computed in the query from the default's value, so the list has to be reopened
    // below before the mark can move to the new row.
    MasterRec()->FindField(DefField)->SetAsInteger(key);
    DoChange();
    SetKeyValue(key);
    Reopen();
}
