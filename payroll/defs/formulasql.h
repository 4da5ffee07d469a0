#pragma once

#include <QString>
#include <QStringList>

// The joins that name a formula's selectors, for a query over ZpFrms under
// the given alias: categories (k), groups (g) and payment systems (VO) from
// the coded books, calculations (c), subdivisions (p).
QStringList FormulaSelectorJoins(const QString& alias);
// The name columns over those joins, "все" where the selector is empty or
// 0: nKat, nClc, nPodr, nGrp, nVidOpl, separated by ",".
QString FormulaSelectorNameColumns();
