#pragma once

#include "libmain/arm/virtualarm.h"
#include "libmain/books/budgetref.h"
#include "libmain/books/sbdref.h"
#include "libmain/refs/refreglist.h"
#include "payroll/refs/nuref.h"
#include "payroll/refs/rankrefs.h"
#include "payroll/refs/simplebooks.h"
#include "payroll/refs/zpcalcsref.h"
#include "payroll/refs/zpplace.h"
#include "tests/payroll/refs/registryguard.h"

// The payroll's books the filter groups choose from, registered for the
// test's time, for window tests whose process does not install the program
// as its main does.
struct PayrollFilterBooks {
    PayrollFilterBooks()
    {
        RegisterNuRef();
        RegisterSimpleBooks();
        if (!RefRegList().FindByNumber(kZpCalcsRefNumber))
            RegisterZpCalcsRef();
        if (!RefRegList().FindByNumber(kSbdRefNumber))
            RegisterSbdRef();
        if (!RefRegList().FindByNumber(kBudgetRefNumber))
            RegisterBudgetRef();
        if (!RefRegList().FindByNumber(kKatRefNumber))
            RegisterRankRefs();
        if (!RefRegList().FindByNumber(kZpPlaceRefNumber))
            RegisterPlaceRefs();
        arm.SetCurrent();
    }
    RegistryGuard guard;
    TVirtualArm arm{QStringList{QStringLiteral("wagebook")}};
};
