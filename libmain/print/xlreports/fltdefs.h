#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDBFlt;
class TFltField;
class TFltDefList;

// A prepared filter field that a module registers for the users' reports:
// its section and name, the table field, the filter field class and title.
class TFltDefItem {
public:
    explicit TFltDefItem(TFltDefList& list);
    virtual ~TFltDefItem() = default;

    QString Section;
    QString Name;
    QString FieldName;
    // A class of the filter field registry (TFltString, TFltDate, ...).
    QString FieldClass;
    QString Title;
    std::function<void(TFltField* field)> OnFieldCreated;

    virtual void SetFieldName(const QString& value) { FieldName = value; }
    virtual QString GetTitle() const { return Title.isEmpty() ? Name : Title; }
    // Creates the field in the filter (under group when given) at position;
    // an empty fieldName or title takes the definition's own. The list's
    // LastField is the new field (nullptr when the class is not registered).
    virtual TFltField* CreateField(TDBFlt* filter, TFltField* group, const QString& fieldName, const QString& prefix,
                                   const QString& title, const QString& componentName, int position);

protected:
    virtual void DoFieldCreated(TFltField* field);

private:
    TFltDefList& list_;
};

// The registry of prepared filter fields. The programs of the suite register
// none, so it stays empty; a stored report field that names a definition
// then gets no field.
class TFltDefList {
public:
    // The section new items take.
    QString Section;
    // The field created last by one of the items.
    TFltField* LastField = nullptr;

    TFltDefItem& Add();
    int Count() const { return int(items_.size()); }
    TFltDefItem& Item(int index) const { return *items_[size_t(index)]; }
    // The definition of section and name, case ignored; nullptr when none.
    TFltDefItem* FindDef(const QString& section, const QString& name) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TFltDefItem>> items_;
};

TFltDefList& FltDefs();
