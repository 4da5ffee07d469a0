#pragma once

#include "platform/currency.h"

#include <QString>

class PgConnection;
class QAction;
class TGridTools;

// What the registry windows share.

// The connection of the current database; nullptr without one.
PgConnection* RegistryConnection();
// A button of the window's own on its tool bar, before "Закрыть", showing
// the common image numbered image beside its caption, as the bar's other
// buttons do.
QAction* RegistryToolButton(TGridTools* grid, const char* name, const QString& caption, const QString& hint, int image);
// A sum as the registry windows show it: two decimals after a comma,
// thousands apart ("1 700,50"), without any process-wide locale.
QString RegistryMoneyText(Currency sum);
