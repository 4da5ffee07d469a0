#pragma once

#include <QStringList>

// The names that have an export action (RegisterBankExportAction), in no
// order: what a registry window can run.
QStringList BankExportActionNames();
