#pragma once

#include "platform/codepage.h"

#include <QString>

// The script and result files of the SQL console. With dos the file is in
// the OEM code page 866 with CR LF line ends; otherwise it is read as UTF-8
// or code page 1251 (whichever it is, see DecodeTextAuto) and written in the
// encoding given, with LF line ends. Line ends read as LF whatever they were.
// False when the file cannot be read or written (the text stays as it was).
bool ReadSqlFile(const QString& fileName, bool dos, QString& text, TextEncoding* encoding = nullptr);
bool WriteSqlFile(const QString& fileName, const QString& text, bool dos, TextEncoding encoding = TextEncoding::Utf8);
