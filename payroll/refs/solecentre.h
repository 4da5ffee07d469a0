#pragma once

#include <QString>

// The code of the one row of RkcRegion, when the database names exactly one
// accounting centre (it has no head branch above it); 0 otherwise.
int SoleAccountingCentre(const QString& databaseName = QString());
