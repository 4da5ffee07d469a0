#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// Whether two names of a formula are one in any letter case. Reading the
// formulas looks names up by the thousand, so the common cases are told
// apart cheaply: folding keeps a name's length, and a character of printable
// ASCII or the basic Cyrillic letters folds to none but its own pair; any
// other character is left to the full folding of the whole names.
inline bool SameFormulaName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const auto fold = [](char16_t c) -> char16_t {
        if (c >= u'A' && c <= u'Z')
            return char16_t(c + (u'a' - u'A'));
        if (c >= u' ' && c <= u'~')
            return c;
        if (c >= u'А' && c <= u'Я')
            return char16_t(c + (u'а' - u'А'));
        return c >= u'а' && c <= u'я' ? c : 0;
    };
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        const char16_t fx = fold(x), fy = fold(y);
        if (fx == 0 || fy == 0)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        if (fx != fy)
            return false;
    }
    return true;
}

// A variable of a formula. It has a value once assigned, or once read
// without one (the reader is told so once and reads 0).
class TLocVariable {
public:
    explicit TLocVariable(QString name) : Name(std::move(name)) {}

    void Assign(double value)
    {
        Value = value;
        HasValue = true;
    }

    bool HasValue = false;
    double Value = 0;
    // Upper case for local variables; as written for global ones.
    QString Name;
};

// The local variables of one formula. Item 0 is always РЕЗ, the result.
class TLocVarList {
public:
    TLocVarList();

    // Frees every variable but a fresh РЕЗ.
    void Clear();
    // Appends a variable named Name in upper case; no check for doubles.
    TLocVariable& Add(const QString& name);
    int Count() const { return int(items_.size()); }
    TLocVariable& Items(int index) { return items_[size_t(index)]; }
    const TLocVariable& Items(int index) const { return items_[size_t(index)]; }
    // Index of the first variable of that name in any letter case; -1 when none.
    int IndexOf(QStringView name) const;
    TLocVariable* Find(QStringView name);

private:
    std::vector<TLocVariable> items_;
};

// A variable that keeps its value from one formula to the next. The four
// system variables tell their owner of every change of value.
class TGlbVariable : public TLocVariable {
public:
    using TLocVariable::TLocVariable;

    // Assigns; calls OnChange of a system variable whose value changed.
    void Assign(double value);

    std::function<void(TGlbVariable&)> OnChange;
    bool IsSystem = false;
    QString Description;
};

// A user global variable as the payroll settings define it.
struct TGlbVarDef {
    QString Name;
    QString Description;
};

// Where the definitions of the user's global variables come from, with the
// change number that tells when they were last changed (0: unknown).
class TGlbVarSource {
public:
    virtual ~TGlbVarSource() = default;
    virtual int ChangeId() = 0;
    virtual QList<TGlbVarDef> UserVariables() = 0;
};

// The global variables: the four system ones, then the user's.
class TGlbVarList {
public:
    TGlbVarList();

    // Reloads the definitions when their change number moved (or is 0);
    // values are lost then. Without a source only the system variables stay.
    void Load(TGlbVarSource* source = nullptr);
    // Every variable becomes 0 (a changed system variable notifies) and
    // without value.
    void ResetValues();
    // The new variable, or null when one of that name exists.
    TGlbVariable* AddIfAbsent(const QString& name);

    int Count() const { return int(items_.size()); }
    TGlbVariable& Items(int index) { return *items_[size_t(index)]; }
    const TGlbVariable& Items(int index) const { return *items_[size_t(index)]; }
    int IndexOf(QStringView name) const;
    TGlbVariable* Find(QStringView name);

    int ChangeId() const { return changeId_; }
    // Grows with every reload, so compiled formulas that refer to the
    // variables by index know when they must be read again.
    int Generation() const { return generation_; }

private:
    std::vector<std::unique_ptr<TGlbVariable>> items_;
    int changeId_ = 0;
    int generation_ = 0;
};

extern const char16_t kResultName[]; // РЕЗ
