/*
 * Checks how a service packet is turned into SQL lines. A block opens with a header that names a
 * table and its columns, and the value lines up to the closing line become INSERT statements;
 * other lines pass unchanged. ParseServicePacketLines works on lines in memory and carries the
 * rules, while ParseServicePacket reads a file in code page 1251 and gives the same kind of
 * result.
 */
#include "admin/admpacket.h"

#include "platform/codepage.h"
#include "platform/exception.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ServicePacket, value_lines_of_a_block_become_inserts_and_every_other_line_passes)
{
    // A header or closing line counts as such only when its mark starts at the first character; a
    // header must also end with >. Otherwise the line is ordinary: outside a block it passes as it
    // is, inside one it becomes values, as ' </t>' does. GO in either case passes inside a block
    // without closing it, so the value line after it still becomes an insert.
    const struct {
        const char* what;
        QStringList in;
        QStringList out;
    } cases[] = {
        {"a plain block",
         {"DELETE FROM t", "<#t a,b>", "1,'x'", "</t>", "GO"},
         {"DELETE FROM t", "INSERT INTO t(a,b) VALUES (1,'x');", "GO"}},
        {"a leading blank makes the header a plain line", {" <#t a>", "1"}, {" <#t a>", "1"}},
        {"a blank after the end makes the header a plain line", {"<#t a> ", "1"}, {"<#t a> ", "1"}},
        {"go in lower case inside a block passes",
         {"<#t a>", "1", "go", "2", "</t>"},
         {"INSERT INTO t(a) VALUES (1);", "go", "INSERT INTO t(a) VALUES (2);"}},
        {"an empty line inside a block gives empty values", {"<#t a>", "", "</t>"}, {"INSERT INTO t(a) VALUES ();"}},
        {"an end line of another case closes the block",
         {"<#Usr a>", "1", "</USR>", "2"},
         {"INSERT INTO Usr(a) VALUES (1);", "2"}},
        {"an end line with a leading blank does not",
         {"<#t a>", " </t>", "</t>"},
         {"INSERT INTO t(a) VALUES ( </t>);"}},
        {"</> outside a block disappears", {"SELECT 1", "</>", "SELECT 2"}, {"SELECT 1", "SELECT 2"}},
        {"a blank right after <# gives an empty table name",
         {"<# a, b >", "1,2", "</>"},
         {"INSERT INTO (a, b) VALUES (1,2);"}},
        {"a header without a column list gives inserts without one",
         {"<#t>", "1,'a'", "</t>"},
         {"INSERT INTO t VALUES (1,'a');"}},
        {"a header inside a block starts a new one",
         {"<#t a>", "<#u b>", "1", "</u>"},
         {"INSERT INTO u(b) VALUES (1);"}},
        {"values are copied as they stand",
         {"<#t a>", "'O''Brien; --', 'Ёж'", "</t>"},
         {"INSERT INTO t(a) VALUES ('O''Brien; --', 'Ёж');"}},
    };
    // The texts are not parsed as SQL: an empty line gives VALUES (), and quotes or comment marks
    // are copied untouched. A failure names its case and the others still run.
    for (const auto& c : cases)
        EXPECT_EQ(ParseServicePacketLines(c.in), c.out) << c.what;
}

TEST(ServicePacket, a_file_in_code_page_1251_with_crlf_lines_is_read)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("packet.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines end with CR and LF. A CR left on the header would stand after its > and make it an
    // ordinary line, so the inserts would be lost.
    file.write(ToCp1251(QStringLiteral("<#Spr Code,Name>\r\n1,'Касса'\r\n</Spr>\r\nGO\r\n")));
    // The file is closed before it is read, so that its buffered bytes are on the disk.
    file.close();
    EXPECT_EQ(ParseServicePacket(file.fileName()),
              (QStringList{QStringLiteral("INSERT INTO Spr(Code,Name) VALUES (1,'Касса');"), QStringLiteral("GO")}));
    // A missing file is an error and is not taken for an empty packet.
    EXPECT_THROW(ParseServicePacket(dir.filePath(QStringLiteral("missing.sql"))), Exception);
}
