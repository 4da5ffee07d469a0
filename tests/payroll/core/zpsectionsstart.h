/*
 * Adds three sections to the virtual workstation, under the names "ZpRep", "Prz" and "NU", and
 * brings them up against one database. SetDatabase goes before Init and LoadUnmodified. A failed
 * step ends just this function, so the caller runs on with the remaining sections missing.
 */
#pragma once

#include "libmain/arm/virtualarm.h"
#include "payroll/core/zpsections.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

// The three payroll sections as a workstation makes them on the database:
// created, initialised, loaded.
inline void StartZpSections(TVirtualArm& arm, TLwDatabase& database)
{
    for (const auto& [name, factory] : std::initializer_list<std::pair<const char*, TArmSectionFactory>>{
             {"ZpRep", [] { return std::unique_ptr<TCustomArmSection>(new TZpRepSection()); }},
             {"Prz", [] { return std::unique_ptr<TCustomArmSection>(new TPrzSection()); }},
             {"NU", [] { return std::unique_ptr<TCustomArmSection>(new TNUSection()); }}}) {
        TCustomArmSection* s = arm.AddSection(factory, QString::fromLatin1(name));
        s->SetDatabase(&database);
        ASSERT_TRUE(s->Init());
        ASSERT_TRUE(s->LoadUnmodified());
    }
}
