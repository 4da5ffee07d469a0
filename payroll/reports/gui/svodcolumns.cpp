/*
 * Lists the sum columns of one summary sheet and edits them on a card. The grid reads the ZpLSvod
 * rows whose hCode is the master value and stamps the same hCode on a new row. A column's code
 * types are one bit set in NuTypes: the grid's SQL turns it into text, while the card splits it
 * over four check boxes and joins it again when the card is checked. The codes themselves pass
 * through SelectNuCodes before the record takes them, both when chosen by button and when the card
 * is accepted.
 */
#include "payroll/reports/gui/svodcolumns.h"

#include "libmain/comp/fldcontrols.h"
#include "libmain/comp/listoperations.h"
#include "libmain/comp/lweditcustom.h"
#include "libmain/comp/lwfldlookup.h"
#include "libmain/db/lwquery.h"
#include "libmain/db/lwvirtualdatabase.h"
#include "libmain/records/fldrec.h"
#include "libmain/records/tablerec.h"
#include "libmain/util/sqltext.h"
#include "payroll/core/zpnutypes.h"
#include "payroll/defs/gui/selectnucodes.h"
#include "payroll/reports/svoddefs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>

TGridLSvod::TGridLSvod(QWidget* parent) : TGridTools(parent)
{
    setObjectName(QStringLiteral("GridLSvod"));
    SetBaseCaption(QStringLiteral("Колонки сумм"));
    SetKeyFieldName(QStringLiteral("ID"));
    CardClass = CardClassOf<TFormLSvod>();
}

std::unique_ptr<TTableRec> TGridLSvod::CreateDataRecord()
{
    TLwVirtualDatabase* database = GetDatabase();
    return std::make_unique<TTableRec>(database ? database->DatabaseName() : QString(), QStringLiteral("ZpLSvod"),
                                       QStringLiteral("ID"));
}

// Four type bits give 15 non-empty sets, and each gets its own WHEN branch with a ready caption;
// set 5, for example, is bits 1 and 4. NULL and 0 match no branch and fall to the ELSE text, so a
// column without types reads as one for all of them.
void TGridLSvod::PrepareQuery()
{
    TGridTools::PrepareQuery();
    QStringList types;
    for (int set = 1; set <= 15; ++set)
        types << QStringLiteral("WHEN ") + QString::number(set) + QStringLiteral(" THEN ")
                     + SqlStr(SvodNuTypesCaption(set));
    qSelect()->SetSql(
        {QStringLiteral("SELECT ID, hCode, Name,"),
         QStringLiteral("CASE COALESCE(NuCodes,'') WHEN '' THEN 'все' ELSE NuCodes END NuCodes,"),
         QStringLiteral("CASE COALESCE(NuTypes,0) ") + types.join(u' ') + QStringLiteral(" ELSE 'все' END NuTypes"),
         QStringLiteral("FROM ZpLSvod WHERE hCode=") + SqlInt(GetMasterValue().toInt()),
         QStringLiteral("ORDER BY Name")});
}

void TGridLSvod::GetColumnDefs(QStringList& lines)
{
    lines = QStringList{QStringLiteral("Наименование;Name;14"), QStringLiteral("Коды Н/У;NuCodes;14"),
                        QStringLiteral("Типы Н/У;NuTypes;30")};
}

// The card has no control for hCode, so a new record gets it here; without it the row would not
// match the grid's own WHERE. The inherited step runs first and takes the code by reference, so
// the test sees the operation as that step left it.
void TGridLSvod::BeforeOperation(int& code, QVariant& key)
{
    TGridTools::BeforeOperation(code, key);
    if (code == kOpAdd)
        if (TTableRec* rec = DataRec())
            rec->FieldByName(QStringLiteral("hCode"))->SetAsInteger(GetMasterValue().toInt());
}

TFormLSvod::TFormLSvod(QWidget* parent) : TChildFormAvto(parent)
{
    setObjectName(QStringLiteral("FormLSvod"));
    SetBaseCaption(QStringLiteral("Суммируемое поле"));
    NoBeginEdit = true;
    auto* form = new QFormLayout(Body());
    eName_ = new TFldEdit(Body());
    eName_->setObjectName(QStringLiteral("EName"));
    eName_->SetFieldName(QStringLiteral("Name"));
    eCodes_ = new TLwFldLookup(Body());
    eCodes_->setObjectName(QStringLiteral("ENuCodes"));
    eCodes_->SetFieldName(QStringLiteral("NuCodes"));
    // Both drop-down ways are off because the codes are picked in the ChooseCodes dialog, which
    // the button opens.
    eCodes_->DropDownOnButton = false;
    eCodes_->DropDownOnKey = false;
    eCodes_->OnButtonClick = [this](QObject*) { ChooseCodes(); };
    form->addRow(QStringLiteral("Наименование"), eName_);
    form->addRow(QStringLiteral("Коды Н/У"), eCodes_);
    auto* boxes = new QHBoxLayout;
    const char* names[] = {"CBNach", "CBUder", "CBPer", "CBProch"};
    const QString captions[] = {QStringLiteral("Начисления"), QStringLiteral("Удержания"),
                                QStringLiteral("Перечисления"), QStringLiteral("Прочее")};
    // A box's index is its bit number, so the order of names and captions is part of the stored
    // format: moving a box would change the meaning of the saved NuTypes.
    for (int i = 0; i < 4; ++i) {
        types_[i] = new QCheckBox(captions[i], Body());
        types_[i]->setObjectName(QLatin1String(names[i]));
        boxes->addWidget(types_[i]);
    }
    form->addRow(QString(), boxes);
    resize(520, 170);
}

// Joins the boxes into the NuTypes value: the first and third checked give 1 + 4 = 5, none checked
// gives 0.
int TFormLSvod::CheckedTypes() const
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        if (types_[i]->isChecked())
            bits |= 1 << i;
    return bits;
}

// The check boxes are not bound to a field, so they are set by hand from the NuTypes bits; with no
// record they are all cleared.
void TFormLSvod::BindControls()
{
    TChildFormAvto::BindControls();
    TTableRec* rec = GetRec();
    const int bits = rec ? rec->FieldByName(QStringLiteral("NuTypes"))->GetAsInteger() : 0;
    for (int i = 0; i < 4; ++i)
        types_[i]->setChecked(bits & (1 << i));
}

// NuTypes goes into the record before the codes are looked at, so it is set even when the codes
// are then refused. An empty code list needs no check and is accepted; a refused one keeps the
// card from passing.
bool TFormLSvod::CheckAll()
{
    if (!TChildFormAvto::CheckAll())
        return false;
    TTableRec* rec = GetRec();
    if (!rec)
        return true;
    rec->FieldByName(QStringLiteral("NuTypes"))->SetAsInteger(CheckedTypes());
    // Only a list of whole numbers reaches the sheet's SQL.
    QString codes = rec->FieldByName(QStringLiteral("NuCodes"))->GetAsString().trimmed();
    if (codes.isEmpty())
        return true;
    // The column's type bits are the code types' own (1 << (type - 1)).
    const TNuTypeSet types = TNuTypeSet(CheckedTypes());
    if (!SelectNuCodes(QStringLiteral("Настройка кодов Н/У для включения в колонку: ")
                           + rec->FieldByName(QStringLiteral("Name"))->GetAsString(),
                       false, codes, QString(), types))
        return false;
    rec->FieldByName(QStringLiteral("NuCodes"))->SetAsString(codes);
    return true;
}

// Nothing is opened until the field controls pass validation, since the name and codes are then
// read from the record. The closing call is the global BindControls, not the form's method: that
// one would reset the boxes from the record's NuTypes, which only CheckAll writes, and lose ticks
// made since.
void TFormLSvod::ChooseCodes()
{
    TTableRec* rec = GetRec();
    if (!rec || !ValidateFieldControls(this))
        return;
    QString codes = rec->FieldByName(QStringLiteral("NuCodes"))->GetAsString().trimmed();
    // The column's type bits are the code types' own (1 << (type - 1)).
    const TNuTypeSet types = TNuTypeSet(CheckedTypes());
    if (SelectNuCodes(QStringLiteral("Настройка кодов Н/У для включения в колонку: ")
                          + rec->FieldByName(QStringLiteral("Name"))->GetAsString(),
                      true, codes, QString(), types))
        rec->FieldByName(QStringLiteral("NuCodes"))->SetAsString(codes);
    ::BindControls(this, rec);
}
