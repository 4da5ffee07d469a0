/*
 * Turns a type or a flag into readable text; the demangled name is malloc memory, hence released
 * with free.
 */
#include "libmain/util/typenames.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

QString DemangledTypeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

QString YesNoText(bool on)
{
    return on ? QStringLiteral("Да") : QStringLiteral("Нет");
}
