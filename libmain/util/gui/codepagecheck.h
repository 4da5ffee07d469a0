#pragma once

#include <QString>

// Text about to be written to a file in code page 1251: when the page cannot
// hold some of its characters, the user is told which ones and asked
// whether to write the file with "?" in their place. True when nothing is
// lost or the user agrees.
bool ConfirmCp1251Losses(const QString& text);
