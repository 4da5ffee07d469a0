/*
 * A process-wide registry of prepared filter fields: Add stores a definition, FindDef looks it up,
 * and the definition's CreateField builds a field in a filter, filling empty arguments from its
 * own values.
 */
#include "libmain/print/xlreports/fltdefs.h"

#include "libmain/filter/fltreglist.h"

TFltDefItem::TFltDefItem(TFltDefList& list) : list_(list)
{
    Section = list.Section;
}

TFltField* TFltDefItem::CreateField(TDBFlt* filter, TFltField* group, const QString& fieldName, const QString& prefix,
                                    const QString& title, const QString& componentName, int position)
{
    TFltField* field = AddFltField(FieldClass, filter, group, fieldName.isEmpty() ? FieldName : fieldName, prefix,
                                   title.isEmpty() ? GetTitle() : title, componentName, position);
    // Set before the callback runs, so OnFieldCreated can already read LastField; a failed
    // creation puts nullptr over the earlier field.
    list_.LastField = field;
    if (field)
        DoFieldCreated(field);
    return field;
}

void TFltDefItem::DoFieldCreated(TFltField* field)
{
    if (OnFieldCreated)
        OnFieldCreated(field);
}

TFltDefItem& TFltDefList::Add()
{
    // The list holds pointers, so a returned reference stays valid while later items are added,
    // until Clear.
    items_.push_back(std::make_unique<TFltDefItem>(*this));
    return *items_.back();
}

TFltDefItem* TFltDefList::FindDef(const QString& section, const QString& name) const
{
    for (const auto& item : items_) {
        if (item->Section.compare(section, Qt::CaseInsensitive) == 0
            && item->Name.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    }
    return nullptr;
}

TFltDefList& FltDefs()
{
    static TFltDefList list;
    return list;
}
