/*
 * Calls the registering function of each group of common books in turn, so a new group joins the
 * common set by one more call here.
 */
#include "libmain/books/commonbooks.h"

#include "libmain/books/addressrefs.h"
#include "libmain/books/budgetref.h"
#include "libmain/books/cbcref.h"
#include "libmain/books/empref.h"
#include "libmain/books/firmref.h"
#include "libmain/books/flatref.h"
#include "libmain/books/sbdref.h"
#include "libmain/books/usrref.h"

void RegisterCommonBooks()
{
    RegisterSbdRef();
    RegisterEmpRefs();
    RegisterFlatRef();
    RegisterAddressRefs();
    RegisterFirmRefs();
    RegisterUsrRef();
    RegisterBudgetRef();
    RegisterCbcRefs();
}
