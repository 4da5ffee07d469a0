#pragma once

#include <initializer_list>

class QString;
class TFormDataSet;
class TGridTools;
class TFltField;

// The filter fields of the administrator's lists, declared as a table.
enum class TAdmFlt { String, Date, Integer, Boolean };

struct TAdmFltDef {
    TAdmFlt Kind;
    const char* Field; // the column or expression the condition is on
    const char16_t* Title;
    const char* Name; // the state key ("FltHost")
};

// Adds the fields to the list's filter, in order; answers the last one.
TFltField* AddAdmFilterFields(TFormDataSet& list, std::initializer_list<TAdmFltDef> fields);

// The list window's standard rights (everything but its operations decides).
void GrantAllRights(TFormDataSet& list);

// The cells of the list's column of that field stand to the right.
void AlignFieldRight(TGridTools& list, const QString& field);
