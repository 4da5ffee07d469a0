#pragma once

#include <QString>

// The names of a reference book's standard column roles (customref.h says
// what each holds), as the book's role lookups take them.
inline const QString kRoleCode = QStringLiteral("code");
inline const QString kRoleShifr = QStringLiteral("shifr");
inline const QString kRoleName = QStringLiteral("name");
inline const QString kRoleDel = QStringLiteral("del");
inline const QString kRolePath = QStringLiteral("path");
inline const QString kRoleFlgGrp = QStringLiteral("flggrp");
