/*
 * Builds the branch list, the branch card and the branch look-up helper, and registers them under
 * their class names so that they can be created from a string. The list is put together in two
 * stages: the constructor adds the "closed" column and the two marking buttons, and PrepareQuery
 * adds the organisation once the database can be asked for it. The buttons change no data, they
 * only mark rows through MarkCodes. The card adds its own controls in the constructor and binds
 * the check box to the record later, in SetupControls.
 */
#include "payroll/refs/gui/couwindows.h"

#include "libmain/books/firmref.h"
#include "libmain/comp/dmbmp.h"
#include "libmain/comp/fldcheckbox.h"
#include "libmain/comp/lwdbgrid.h"
#include "libmain/comp/lwfldreflookup.h"
#include "libmain/data/dataset.h"
#include "libmain/db/queryutils.h"
#include "libmain/records/tablerec.h"
#include "libmain/refs/customref.h"
#include "libmain/refs/gui/refwindows.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/coubranches.h"
#include "payroll/refs/couref.h"

#include <QAction>
#include <QBoxLayout>
#include <QToolBar>

TGridCouRef::TGridCouRef(QWidget* parent) : TGridBookExtras(QStringLiteral("GridCouRef"), parent)
{
    UseStandardOrder = true;
    // Only the value 1 reads as closed: 0 and NULL both fall to ELSE and leave the cell empty.
    Columns = {{QStringLiteral("Закрыт"),
                {},
                QStringLiteral("CASE cou.IsClose WHEN 1 THEN 'Закрыт' ELSE '' END IsClose"),
                QStringLiteral("IsClose"),
                10,
                {},
                true,
                {}}};
    btnRegion_ = new QAction(QStringLiteral("Область"), this);
    btnRegion_->setObjectName(QStringLiteral("BtnRegion"));
    btnRegion_->setToolTip(QStringLiteral("Отметить область"));
    btnCity_ = new QAction(QStringLiteral("Город"), this);
    btnCity_->setObjectName(QStringLiteral("BtnCity"));
    btnCity_->setToolTip(QStringLiteral("Отметить город"));
    // Both mark rows, as "Выделение" does.
    DMBmp().SetItemImage(btnRegion_, 0);
    DMBmp().SetItemImage(btnCity_, 0);
    // Both buttons go in front of "Фильтр". On a bar without that action `before` stays null, and
    // insertAction then appends them at the end.
    if (QToolBar* bar = ButtonBar()) {
        QAction* before = nullptr;
        for (QAction* a : bar->actions())
            if (a->text() == QStringLiteral("Фильтр"))
                before = a;
        bar->insertAction(before, btnRegion_);
        bar->insertAction(before, btnCity_);
    }
    // The ranges meet without overlapping: code 20 is marked by "Город", 21 by "Область", and code
    // 0 by neither.
    connect(btnRegion_, &QAction::triggered, this, [this] { MarkCodes(21, kLastCou); });
    connect(btnCity_, &QAction::triggered, this, [this] { MarkCodes(1, 20); });
    qSelect()->SetOnGetText(QStringLiteral("Id"), [](const TLwField& field, QString& text, bool) {
        // Codes are padded to three digits, so 7 shows as "007"; a longer code such as 1234 is not
        // cut.
        text = field.IsNull() ? QString() : QStringLiteral("%1").arg(field.AsInteger(), 3, 10, QLatin1Char('0'));
    });
}

void TGridCouRef::PrepareQuery()
{
    // The organisation's name where the database keeps legal entities.
    const bool firms = TableExists(QStringLiteral("Firm"), GetRef()->GetDatabaseName());
    // The constructor leaves exactly one column, so the size test keeps a second PrepareQuery from
    // adding the organisation again. Column and join are set together and before the base call, as
    // the column's expression needs the Frm alias.
    if (firms && Columns.size() == 1) {
        Columns.append({QStringLiteral("Организация"),
                        {},
                        QStringLiteral("Frm.name FirmName"),
                        QStringLiteral("FirmName"),
                        40,
                        {},
                        true,
                        {}});
        Joins = {SqlLeftJoin(QStringLiteral("Firm Frm"), QStringLiteral("Frm.code=cou.FirmCode"))};
    }
    TGridBookExtras::PrepareQuery();
}

void TGridCouRef::MarkCodes(int from, int to)
{
    TLwDataSet* data = GetDataSet();
    const int index = data ? data->FieldIndex(QStringLiteral("Id")) : -1;
    if (index < 0)
        return;
    for (int row = 0; row < data->RowCount(); ++row) {
        // An Id that is not a number converts to 0 and so falls outside both buttons' ranges.
        const int code = data->RowValue(row, index).toInt();
        // ToggleRowMark flips the mark, so a row already marked has to be skipped or it would lose
        // it. Marks therefore add up: pressing both buttons leaves the city and the regional
        // branches marked together.
        if (code >= from && code <= to && !Grid()->IsRowMarked(row))
            Grid()->ToggleRowMark(row);
    }
}

TFormCouRef::TFormCouRef(QWidget* parent) : TFormBookExtras(QStringLiteral("FormCouRef"), parent)
{
    setWindowTitle(QStringLiteral("Филиалы"));
    eIsClose_ = new TFldCheckBox(Body());
    eIsClose_->setObjectName(QStringLiteral("EIsClose"));
    eIsClose_->setText(QStringLiteral("Закрыт"));
    eIsClose_->SetFieldName(QStringLiteral("IsClose"));
    auto* body = qobject_cast<QBoxLayout*>(Body()->layout());
    body->insertWidget(body->indexOf(PName()) + 1, eIsClose_);
    AddLookup("EFirmCode", QStringLiteral("Организация"), QStringLiteral("FirmCode"), kFirmRefNumber);
}

void TFormCouRef::SetupControls()
{
    TFormBookExtras::SetupControls();
    // The code is the branch's identity, given outside the program.
    EShifr()->setEnabled(false);
    // The record is there only when the card is set up, not in the constructor, so the check box
    // is bound here.
    eIsClose_->SetTableRecord(GetRec());
}

void TCouEventer::SetControl(QObject* control)
{
    TLwFldRefEventer::SetControl(control);
    if (auto* lookup = qobject_cast<TLwFldRefLookupCustom*>(control))
        lookup->AutoShow = true;
}

void RegisterCouWindows()
{
    RegisterRefListClass(QStringLiteral("TGridCouRef"), [](QWidget* o) -> TFormDataSet* { return new TGridCouRef(o); });
    RegisterRefCardClass(QStringLiteral("TFormCouRef"), [](QWidget* o) -> TFormRef* { return new TFormCouRef(o); });
    SetCouEventerMaker([](QObject* editor) -> QObject* {
        auto* eventer = new TCouEventer(editor);
        return eventer;
    });
}
