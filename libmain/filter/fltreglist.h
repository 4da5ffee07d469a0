#pragma once

#include "libmain/filter/fltstring.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;
class TDBFlt;
class TFltField;
class TFltSelect;

// Creates a field of one kind with the given owner.
using TFltFieldFactory = std::function<TFltField*(QObject* owner)>;

// One kind of field that users may pick when they build fields.
struct TFltRegItem {
    QString Caption;
    QString ClassName;
    TFltFieldFactory Create;
};

// The program-wide registry of field kinds, in the order users see them.
// Filled by RegisterFltFields at the program's start.
class TFltRegList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TFltRegItem& Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    // An empty caption takes the class name. A class already registered
    // keeps its place and takes the new caption and factory.
    void Add(const QString& caption, const QString& className, TFltFieldFactory create);
    // The item of a class name (compared ignoring case), or null.
    const TFltRegItem* Find(const QString& className) const;
    // A new field of the class; null for a class not registered.
    TFltField* Create(const QString& className, QObject* owner) const;
    void Clear() { items_.clear(); }

private:
    std::vector<TFltRegItem> items_;
};

TFltRegList& FltRegList();

// Registers the field kinds of the framework; running it again changes
// nothing.
void RegisterFltFields();

// Sets the field's name (when not empty), title, field name and prefix,
// attaches it to the filter or, when a group is given, to the group, and
// moves it to position: a position at or past the end means the last place,
// a negative one the first. Returns the field.
TFltField* PlaceFltField(TFltField* field, TDBFlt* filter, TFltField* group, const QString& fieldName,
                         const QString& prefix, const QString& title, const QString& name, int position);
// A new field of a registered class placed as PlaceFltField does; the
// filter owns it. Null for a class not registered.
TFltField* AddFltField(const QString& className, TDBFlt* filter, TFltField* group, const QString& fieldName,
                       const QString& prefix, const QString& title, const QString& name, int position);
// A text field with the given options (and fsoAstAsLike), switched off.
TFltString* AddFltString(TDBFlt* filter, TFltField* group, int position, TFltStrOptions options,
                         const QString& fieldName, const QString& prefix, const QString& title, const QString& name);
// A selection field over book refNumber (of className when given, a
// TFltSelect otherwise), placed as PlaceFltField does; a multiple choice
// gets "..." after its title.
TFltSelect* AddFltSelect(TDBFlt* filter, TFltField* group, int position, const QString& className, bool multiSelect,
                         int refNumber, const QString& fieldName, const QString& prefix, const QString& title,
                         const QString& name);
// The group's sub-field count with a group, else the filter's field count.
int FltFieldCount(TDBFlt* filter, TFltField* group);
