/*
 * Holds one program-wide maker that the setter replaces and the getter returns by reference.
 */
#include "libmain/print/xlreports/xlreporteditor.h"

namespace {

TXLReportEditorMaker& Maker()
{
    static TXLReportEditorMaker maker;
    return maker;
}

} // namespace

void SetXLReportEditor(TXLReportEditorMaker maker)
{
    Maker() = std::move(maker);
}

const TXLReportEditorMaker& XLReportEditor()
{
    return Maker();
}
