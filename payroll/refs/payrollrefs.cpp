/*
 * Runs the registration of one group of payroll books after another; the codes book, number 210,
 * is not among them and needs its own RegisterNuRef call.
 */
#include "payroll/refs/payrollrefs.h"

#include "payroll/refs/couref.h"
#include "payroll/refs/kladrrefs.h"
#include "payroll/refs/przrefs.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/userrefs.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zpplace.h"
#include "payroll/refs/zptabref.h"

void RegisterPayrollRefs()
{
    RegisterPlaceRefs();
    RegisterRankRefs();
    RegisterZpCalcsRef();
    RegisterPrzRefs();
    RegisterKlAdrRefs();
    RegisterCouRef();
    RegisterTabRef();
    RegisterUserRef();
}
