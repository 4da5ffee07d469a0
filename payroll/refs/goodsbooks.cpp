/*
 * Defines the books of units, nomenclature, precious metals and taxes and registers each under its
 * number. The classes name their windows by string, create the records for their tables and map
 * columns to roles. A nomenclature book takes its type from its own name and uses it twice: to
 * narrow the list and to mark the rows it writes. Tax records fill in the user and place just
 * before the base class writes them.
 */
#include "payroll/refs/goodsbooks.h"

#include "libmain/db/lwdatabaselist.h"
#include "libmain/records/fldrec.h"
#include "libmain/refs/reflist.h"
#include "libmain/refs/refregister.h"
#include "libmain/util/sqltext.h"
#include "libmain/util/strutils.h"

namespace {

const QString kNomBookName = QStringLiteral("Nomenclature");

// A column the record lacks is passed over, so callers need not know which tables have it.
void SetTextIfPresent(TTableRec& rec, const QString& column, const QString& value)
{
    if (TFldRec* field = rec.FindField(column))
        field->SetAsString(value);
}

} // namespace

TEdIzmRef::TEdIzmRef(TRefListClass* list) : TSprRef(list)
{
    ListFormClass = QStringLiteral("TGridEdIzm");
    CardFormClass = QStringLiteral("TFormEdIzm");
}

TCustomRef* EdIzmRef()
{
    static TCustomRef* book = nullptr;
    CachedRef(CurRefList(), book, kEdIzmRefNumber);
    return book;
}

int NomTypeOfBookName(const QString& name)
{
    bool ok = false;
    // "Nomenclature 3" loses its first 12 characters, " 3" is trimmed to "3", and the type is 3. A
    // shorter name leaves an empty string and one ending in "3a" is not a number; both give 0.
    const int type = name.mid(kNomBookName.size()).trimmed().toInt(&ok);
    return ok ? type : 0;
}

TNomRefClass::TNomRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    ListFormClass = QStringLiteral("TGridNom");
    CardFormClass = QStringLiteral("TFormNom");
    MultiSelect = true;
}

TTableRec* TNomRefClass::CreateRec()
{
    // Books of different types share this table, so the number in a book's name does not reach the
    // table name.
    return new TTableRec(GetDatabaseName(), QStringLiteral("Nomenclature"), QStringLiteral("keyNom"));
}

void TNomRefClass::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    // Init gives every book its default first.
    SetAllowDuplicates(false);
    for (const char* role : {"shifr", "name", "del"})
        MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
    Alias = QStringLiteral("nom");
}

void TNomRefClass::ActiveCond(QString& text) const
{
    TGrpRefClass::ActiveCond(text);
    // The column is looked for first: a table without nomType is listed whole instead of failing
    // on an unknown column.
    if (NomType() != 0 && Rec && Rec->FindField(QStringLiteral("nomType")))
        AppendAnd(text, AliasPrefix() + QStringLiteral("nomType=") + SqlInt(NomType()));
}

void TNomRefClass::BeforeWrite(TTableRec* rec, int mode)
{
    TGrpRefClass::BeforeWrite(rec, mode);
    // Only modes 1 and 8 set the type; in other modes, and in a book of type 0, the row keeps the
    // type it has.
    if (!rec || NomType() == 0 || (mode != 1 && mode != 8))
        return;
    if (TFldRec* type = rec->FindField(QStringLiteral("nomType")))
        type->SetAsInteger(NomType());
}

TTaxRec::TTaxRec(const QString& databaseName) : TTableRec(databaseName, QStringLiteral("Tax"), QStringLiteral("keyTax"))
{}

// Must run before the base class writes, so that the values go out with the row. It replaces
// whatever the caller had put in the two fields.
void TTaxRec::Stamp()
{
    SetTextIfPresent(*this, QStringLiteral("Shuser"), CurLoginName());
    SetTextIfPresent(*this, QStringLiteral("Place"), GetCurPlace());
}

bool TTaxRec::DoInsert()
{
    Stamp();
    return TTableRec::DoInsert();
}

bool TTaxRec::DoUpdate()
{
    Stamp();
    return TTableRec::DoUpdate();
}

TTaxRefClass::TTaxRefClass(TRefListClass* list) : TGrpRefClass(list)
{
    TreeFormClass = QStringLiteral("TGridTreePath");
    ListFormClass = QStringLiteral("TGridRefTax");
    CardFormClass = QStringLiteral("TFormTax");
    MultiSelect = true;
}

TTableRec* TTaxRefClass::CreateRec()
{
    // The stamping lives in this record class; a plain TTableRec on the same table would write
    // rows without it.
    return new TTaxRec(GetDatabaseName());
}

void TTaxRefClass::SetupColumns()
{
    TGrpRefClass::SetupColumns();
    SetAllowDuplicates(false);
    for (const char* role : {"shifr", "name", "del"})
        MapColumn(QString::fromLatin1(role), QString::fromLatin1(role));
}

bool TaxDividesByZero(const QString& operation, double argument)
{
    // Spaces around the sign do not matter, so " / " with argument 0 counts as a division by zero.
    return operation.trimmed() == u'/' && argument == 0.0;
}

void RegisterGoodsBooks()
{
    RegisterRefWithClass(kEdIzmRefNumber, QStringLiteral("ед.изм."), QStringLiteral("Единицы измерения"),
                         RefClassOf<TEdIzmRef>());
    RegisterRefWithClass(kNomRefNumber, QStringLiteral("Nomenclature"), QStringLiteral("Номенклатура"),
                         RefClassOf<TNomRefClass>());
    RegisterRefWithClass(kDragMetRefNumber, QStringLiteral("DragMet"), QStringLiteral("Драгоценные металлы"),
                         RefClassOf<TSprRef>());
    RegisterRefWithClass(kTaxRefNumber, QStringLiteral("Tax"), QStringLiteral("Налоги"), RefClassOf<TTaxRefClass>());
}
