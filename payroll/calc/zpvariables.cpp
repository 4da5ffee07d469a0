/*
 * Holds the variables that formulas read and write: a list for one formula that starts with its
 * result, and a global list of four system variables followed by the user's. Names are matched
 * through SameFormulaName, searching from the front. Local variables sit by value in a vector, so
 * Add can invalidate earlier pointers and references to them. Global ones are allocated one by
 * one, so pointers to them hold until Load rebuilds the list.
 */
#include "payroll/calc/zpvariables.h"

#include "libmain/util/strutils.h"

const char16_t kResultName[] = u"РЕЗ";

namespace {

struct SystemVariable {
    const char16_t* name;
    const char16_t* description;
};

constexpr SystemVariable kSystemVariables[] = {
    {u"ТипОтпуска",
     u"Системная переменная. Используется в определении количества отработанных дней при расчете отпуска"},
    {u"НРДОтп", u"Системная переменная. Используется в определении количества рабочих дней при расчете отпуска"},
    {u"ТекГрп", u"Системная переменная - текущая группа. Если не равна нулю, то учитывается при суммировании"},
    {u"ТекКат", u"Системная переменная - текущая категория. Если не равна нулю, то учитывается при суммировании"},
};

} // namespace

TLocVarList::TLocVarList()
{
    Clear();
}

void TLocVarList::Clear()
{
    items_.clear();
    Add(QString::fromUtf16(kResultName));
}

TLocVariable& TLocVarList::Add(const QString& name)
{
    items_.emplace_back(UpperChars(name));
    return items_.back();
}

int TLocVarList::IndexOf(QStringView name) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (SameFormulaName(name, items_[i].Name))
            return int(i);
    }
    return -1;
}

TLocVariable* TLocVarList::Find(QStringView name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : &items_[size_t(i)];
}

void TGlbVariable::Assign(double value)
{
    // The old value is kept so that OnChange can run after the new one is stored. Assigning 5 over
    // 5 sets HasValue but notifies nobody.
    const double old = Value;
    TLocVariable::Assign(value);
    if (old != value && IsSystem && OnChange)
        OnChange(*this);
}

TGlbVarList::TGlbVarList()
{
    Load();
}

void TGlbVarList::Load(TGlbVarSource* source)
{
    // Without a source the number is 0, which never counts as unchanged, so the list is rebuilt
    // and the generation grows.
    const int number = source ? source->ChangeId() : 0;
    if (number == changeId_ && number != 0)
        return;
    changeId_ = number;
    items_.clear();
    ++generation_;
    for (const SystemVariable& v : kSystemVariables) {
        TGlbVariable* added = AddIfAbsent(QString::fromUtf16(v.name));
        added->IsSystem = true;
        added->Description = QString::fromUtf16(v.description);
    }
    if (!source)
        return;
    for (const TGlbVarDef& def : source->UserVariables()) {
        if (def.Name.isEmpty())
            continue;
        // A user definition that repeats a system name or an earlier user name gets null here and
        // is dropped; the first one keeps its description.
        if (TGlbVariable* added = AddIfAbsent(def.Name))
            added->Description = def.Description;
    }
}

void TGlbVarList::ResetValues()
{
    for (auto& v : items_) {
        v->Assign(0);
        // Must follow Assign, which sets the flag.
        v->HasValue = false;
    }
}

TGlbVariable* TGlbVarList::AddIfAbsent(const QString& name)
{
    if (IndexOf(name) >= 0)
        return nullptr;
    items_.push_back(std::make_unique<TGlbVariable>(name));
    return items_.back().get();
}

int TGlbVarList::IndexOf(QStringView name) const
{
    for (size_t i = 0; i < items_.size(); ++i) {
        if (SameFormulaName(name, items_[i]->Name))
            return int(i);
    }
    return -1;
}

TGlbVariable* TGlbVarList::Find(QStringView name)
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : items_[size_t(i)].get();
}
