/*
 * Calls each shared book's own registration function in turn; the employee one, for example,
 * enters two books, employees and materially responsible persons, in the registry RefRegList
 * returns.
 */
#include "libmain/refs/books/commonbooks.h"

#include "libmain/refs/books/addressrefs.h"
#include "libmain/refs/books/budgetref.h"
#include "libmain/refs/books/cbcref.h"
#include "libmain/refs/books/empref.h"
#include "libmain/refs/books/firmref.h"
#include "libmain/refs/books/flatref.h"
#include "libmain/refs/books/sbdref.h"
#include "libmain/refs/books/usrref.h"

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
