/*
 * Builds a record's field list by cloning another record's, matches fields between records by name
 * and not by position when copying or comparing values, and frees the list at the end. Changes in
 * the fields come back through FieldChanged and set the modified flag, which EndUpdate reads
 * together with the calculated flag to decide whether Placeholder runs.
 */
#include "libmain/records/fldsrec.h"

#include "libmain/records/fldrec.h"
#include "platform/exception.h"

namespace {

// A new field of the same kind and shape as source, without its value.
TFldRec* CloneStructure(TFldsRec* owner, const TFldRec& source)
{
    TFldRec* f = CreateFldRec(owner, source.DataType(), source.FieldName());
    f->DisplayLabel = source.DisplayLabel;
    f->ServerMaintained = source.ServerMaintained;
    f->Clearable = source.Clearable;
    f->SetCalculated(source.Calculated());
    // The casts on f rely on CreateFldRec giving the same class for the same data type. A float
    // field passes two of these tests: it takes its decimals as a float and its DisplayFormat as a
    // numeric field.
    if (auto* s = dynamic_cast<const TFldString*>(&source))
        static_cast<TFldString*>(f)->SetSize(s->Size());
    if (auto* s = dynamic_cast<const TFldFloat*>(&source))
        static_cast<TFldFloat*>(f)->SetDecimals(s->Decimals());
    if (auto* s = dynamic_cast<const TFldNumeric*>(&source))
        static_cast<TFldNumeric*>(f)->DisplayFormat = s->DisplayFormat;
    if (auto* s = dynamic_cast<const TFldBlob*>(&source))
        static_cast<TFldBlob*>(f)->SetPacked(s->Packed());
    return f;
}

} // namespace

TFldsRec::TFldsRec(const TFldsRec& source)
{
    tableName_ = source.tableName_;
    CopyStructure(source);
    for (TFldRec* f : fields_)
        f->CopyFrom(*source.FindField(f->FieldName()));
    // Copying values may report changes through FieldChanged; the new record starts unmodified,
    // whatever the state of source.
    modified_ = false;
}

TFldsRec::~TFldsRec()
{
    ClearFields();
}

TFldRec* TFldsRec::FindField(const QString& name) const
{
    for (TFldRec* f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TFldRec* TFldsRec::FieldByName(const QString& name) const
{
    if (TFldRec* f = FindField(name))
        return f;
    throw Exception(QStringLiteral("Нет поля \"%1\" в таблице \"%2\"!").arg(name, tableName_));
}

void TFldsRec::ClearFields()
{
    // A field leaves the list before it is deleted, so its own removal from the owner finds
    // nothing there, and no iterator is held over the shrinking list.
    while (!fields_.isEmpty())
        delete fields_.takeLast();
    hasCalculated_ = false;
}

void TFldsRec::CopyStructure(const TFldsRec& source)
{
    for (TFldRec* f : source.fields_)
        CloneStructure(this, *f);
    UpdateHasCalculated();
}

void TFldsRec::AssignValues(const TFldsRec& source)
{
    for (TFldRec* s : source.fields_)
        if (TFldRec* f = FindField(s->FieldName()))
            f->CopyFrom(*s);
}

void TFldsRec::AssignField(const TFldsRec& source, const QString& name)
{
    TFldRec* s = source.FindField(name);
    TFldRec* f = FindField(name);
    if (s && f)
        f->CopyFrom(*s);
}

int TFldsRec::CompareField(const TFldsRec& other, const QString& name) const
{
    TFldRec* a = FindField(name);
    TFldRec* b = other.FindField(name);
    if (!a || !b)
        return 0;
    return a->CompareWith(*b);
}

void TFldsRec::Clear()
{
    for (TFldRec* f : fields_)
        if (f->Clearable)
            f->SetEmpty();
}

bool TFldsRec::LoadFromIni(const IniFile& ini, const QString& section)
{
    bool all = true;
    for (TFldRec* f : fields_)
        if (!f->LoadFromIni(ini, section))
            all = false;
    return all;
}

void TFldsRec::SaveToIni(IniFile& ini, const QString& section) const
{
    for (TFldRec* f : fields_)
        f->SaveToIni(ini, section);
}

void TFldsRec::BeginUpdate()
{
    ++updateCount_;
}

void TFldsRec::EndUpdate()
{
    if (updateCount_ > 0)
        --updateCount_;
    // Two nested updates count 1, 2, 1, 0 and recalculate once, at the last call. modified_ stays
    // set here, so a later outermost EndUpdate recalculates again until SetModified(false).
    if (updateCount_ == 0 && modified_ && hasCalculated_)
        Placeholder();
}

void TFldsRec::FieldChanged(TFldRec* field)
{
    // Results written into calculated fields by a recalculation therefore do not make the record
    // modified.
    if (!field->Calculated())
        modified_ = true;
}

void TFldsRec::UpdateHasCalculated()
{
    hasCalculated_ = false;
    for (TFldRec* f : fields_)
        if (f->Calculated())
            hasCalculated_ = true;
}
