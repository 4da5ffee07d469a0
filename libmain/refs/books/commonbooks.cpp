#include "libmain/refs/books/commonbooks.h"

#include "libmain/refs/books/budgetref.h"
#include "libmain/refs/books/cbcref.h"
#include "libmain/refs/books/empref.h"
#include "libmain/refs/books/sbdref.h"

void RegisterCommonBooks()
{
    RegisterSbdRef();
    RegisterEmpRefs();
    RegisterBudgetRef();
    RegisterCbcRefs();
}
