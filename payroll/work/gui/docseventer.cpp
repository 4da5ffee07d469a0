#include "payroll/work/gui/docseventer.h"

#include "libmain/db/lwquery.h"
#include "payroll/work/orderdocs.h"

void TDocsEventer::GetTexts(int code, QString& text, QString& displayText)
{
    TLwQuery query;
    DocDisplayTexts(query, code, text, displayText);
}
