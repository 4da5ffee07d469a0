#pragma once

#include <QString>

#include <functional>

// Statements kept in the database (Excel report definitions, the payroll's
// stored utility statements) run with the rights of whoever runs them. The
// server answers who changed them since the runner last agreed to them
// (who; empty when nobody did or he changed them himself). Then the runner
// is asked the question (through the dialog seam, "Нет" the default), and
// his "Да" is recorded on the server by trust(), where it holds until the
// next change. True when nothing had to be asked or he said "Да"; false
// when he said "Нет" (nothing is recorded then).
bool ConfirmChangedStatements(const QString& who, const QString& question, const QString& caption,
                              const std::function<void()>& trust);
