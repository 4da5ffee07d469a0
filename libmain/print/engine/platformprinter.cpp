#include "libmain/print/engine/platformprinter.h"

namespace {

TPlatformPrinter* installed = nullptr;

} // namespace

TPlatformPrinter* SetPlatformPrinter(TPlatformPrinter* printer)
{
    TPlatformPrinter* previous = installed;
    installed = printer;
    return previous;
}

TPlatformPrinter& PlatformPrinter()
{
    static TPlatformPrinter none;
    return installed ? *installed : none;
}
