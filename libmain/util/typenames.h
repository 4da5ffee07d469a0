#pragma once

#include <QString>

#include <typeinfo>

// The name of a type as its source spells it, namespaces included (the
// compiler's own name when it cannot be read back).
QString DemangledTypeName(const std::type_info& type);

// "Да" or "Нет".
QString YesNoText(bool on);
