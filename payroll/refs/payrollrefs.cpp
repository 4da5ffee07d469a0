#include "payroll/refs/payrollrefs.h"

#include "payroll/refs/couref.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/zpplace.h"

void RegisterPayrollRefs()
{
    RegisterPlaceRefs();
    RegisterRankRefs();
    RegisterCouRef();
}
