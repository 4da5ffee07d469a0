/*
 * Resolves the names formulas use and answers with neutral defaults where a derived class has no
 * data to give. TTaskParamNames maps names to slots of the task values, and Refresh compares
 * change numbers to reload the globals and have compiled formulas read again. A thread-local
 * pointer, set by scoped TCallingParseData objects, tells handlers whose formula is calling.
 */
#include "payroll/calc/parsedata.h"

#include "payroll/calc/zpparser.h"

namespace {

struct NameSlot {
    const char16_t* name;
    int slot;
};

// Names bound to fixed slots of the task value array; they cannot be
// catalogue names.
constexpr NameSlot kSystemNames[] = {
    {u"ПБ", 3}, {u"ПО", 1}, {u"ПУ", 2}, {u"ПТ", 5}, {u"ПЦ", 4}, {u"ПВ", 6}, {u"ПР", 7}, {u"ПФ", 8},
};

// The names of the default catalogue, with the parameter each reads.
constexpr NameSlot kDefaultCatalogue[] = {
    {u"ПП", 0}, {u"ПК", 0}, {u"ПД", 1}, {u"ПЧ", 1}, {u"ПС", 2},
};

} // namespace

TTaskParamNames::TTaskParamNames()
{
    std::vector<Entry> defaults;
    for (const NameSlot& n : kDefaultCatalogue)
        defaults.push_back({QString::fromUtf16(n.name), n.slot});
    SetCatalogue(defaults);
}

void TTaskParamNames::SetCatalogue(const std::vector<Entry>& names)
{
    names_.clear();
    ++version_;
    // System names go in first because FindName takes the first match: a catalogue entry named ПБ
    // cannot hide slot 3.
    for (const NameSlot& n : kSystemNames)
        names_.push_back({QString::fromUtf16(n.name), n.slot});
    for (const Entry& e : names) {
        if (!e.Name.isEmpty())
            names_.push_back(e);
    }
}

int TTaskParamNames::FindName(QStringView name) const
{
    for (const Entry& e : names_) {
        if (SameFormulaName(name, e.Name))
            return e.Slot;
    }
    return -1;
}

TParseData::TParseData() = default;

TParseData::~TParseData()
{
    // The parser may outlive this object, so its back pointer is cleared rather than left
    // dangling.
    if (parser_)
        parser_->parseData_ = nullptr;
}

double TParseData::CodeValue(int)
{
    return 0;
}

const TZpPrzItem* TParseData::FindCharacteristic(QStringView)
{
    return nullptr;
}

double TParseData::CharacteristicValue(const TZpPrzItem&, const double*, int)
{
    return 0;
}

const TNuList* TParseData::FindSumList(QStringView name)
{
    if (name.compare(u"НАЧИСЛЕНИЯ", Qt::CaseInsensitive) == 0)
        return &accruals_;
    if (name.compare(u"УДЕРЖАНИЯ", Qt::CaseInsensitive) == 0)
        return &deductions_;
    if (name.compare(u"ПЕРЕЧИСЛЕНИЯ", Qt::CaseInsensitive) == 0)
        return &transfers_;
    return nullptr;
}

const TGradeTable* TParseData::FindGradeTable(QStringView)
{
    return nullptr;
}

void TParseData::Refresh()
{
    const int number = DictionaryChangeNumber();
    // DataVersion starts at -1, so the first call reloads even when the change number is the
    // base's constant 0.
    if (number != DataVersion || DataVersion == -1) {
        if (parser_)
            parser_->Globals().Load(GlobalVariableSource());
        NamesChanged();
    }
    DataVersion = number;
}

namespace {
thread_local TParseData* callingParseData = nullptr;
}

TParseData* CallingParseData()
{
    return callingParseData;
}

TCallingParseData::TCallingParseData(TParseData& data) : saved_(callingParseData)
{
    callingParseData = &data;
}

TCallingParseData::~TCallingParseData()
{
    // Putting back the saved pointer, not null, keeps the outer call intact when a nested one
    // ends; the objects must therefore end in reverse order.
    callingParseData = saved_;
}
