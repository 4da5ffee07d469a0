/*
 * Offers the accrual and deduction codes as a reference book in which the Code column serves as
 * both key and shifr. Callers narrow it by setting preset fields, and GetBaseWhere turns
 * PresetCodes and ExcludeNoTaskInput into SQL conditions. The presets stay on the book object
 * until ClearSelection.
 */
#include "payroll/refs/nuref.h"

#include "libmain/refs/reflist.h"
#include "libmain/refs/refreglist.h"
#include "libmain/util/sqltext.h"
#include "payroll/refs/zpnurec.h"

TNURef::TNURef(TRefListClass* list) : TRefClass(list)
{
    ListFormClass = QStringLiteral("TNUGrid");
    CardFormClass = QStringLiteral("TFormNU");
    // Reports and filters take lists of codes ("12,23,40").
    MultiSelect = true;
}

void TNURef::ClearSelection()
{
    PresetTypes = 0;
    PresetCodes.clear();
    ExcludeNoTaskInput = false;
}

// The code list remains set after the call, so later lookups through this object are narrowed too
// until ClearSelection is called.
bool TNURef::ResolveInList(const QString& codes, QVariant& code, QString& shifrText, QString& nameText)
{
    PresetCodes = codes;
    return ResolveValue(code, shifrText, nameText, false, false, false, false, 0, nullptr, false, nullptr);
}

TTableRec* TNURef::CreateRec()
{
    return new TZpNuRec(GetDatabaseName());
}

void TNURef::SetupColumns()
{
    TRefClass::SetupColumns();
    MapColumn(QStringLiteral("code"), QStringLiteral("Code"));
    MapColumn(QStringLiteral("shifr"), QStringLiteral("Code"));
    MapColumn(QStringLiteral("name"), QStringLiteral("Name"));
    MapColumn(QStringLiteral("del"), QStringLiteral("Del"));
    SetColumnCaption(QStringLiteral("shifr"), QStringLiteral("Код"));
    Alias = QStringLiteral("Nu");
}

int TNURef::FindByShifr(const QString& text, bool withDeleted)
{
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    return TRefClass::FindByShifr(QString::number(ok ? code : 0), withDeleted);
}

void TNURef::GetBaseWhere(QString& text) const
{
    TRefClass::GetBaseWhere(text);
    const QString p = AliasPrefix();
    if (!PresetCodes.trimmed().isEmpty()) {
        // The list comes from callers' settings: only numbers reach the SQL.
        QStringList codes;
        for (const QString& part : PresetCodes.split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const int code = part.trimmed().toInt(&ok);
            if (ok)
                codes << QString::number(code);
        }
        // "12,x,40" becomes IN (12,40). A list without a single number becomes IN (0), which keeps
        // the SQL valid and does not open up the whole book.
        AppendAnd(text, p + ColumnName(QStringLiteral("code")) + QStringLiteral(" IN (")
                            + (codes.isEmpty() ? QStringLiteral("0") : codes.join(u',')) + u')');
    }
    // Keeps the rows whose Prz has the NoTaskInput bit clear.
    if (ExcludeNoTaskInput)
        AppendAnd(text,
                  u'(' + p + QStringLiteral("Prz & ") + QString::number(NuFlag::NoTaskInput) + QStringLiteral(")=0"));
}

void RegisterNuRef()
{
    TRefRegList& registry = RefRegList();
    // The number is registered once, while the class is set again on every call.
    if (!registry.FindByNumber(TNURef::kNumber))
        registry.Register(TNURef::kNumber, QStringLiteral("zpnu"), QStringLiteral("Виды начислений/удержаний"));
    registry.SetRefClass(RefClassOf<TNURef>(), TNURef::kNumber);
}

TNURef* GetNURef()
{
    return dynamic_cast<TNURef*>(RefByNumber(TNURef::kNumber));
}
