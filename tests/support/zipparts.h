/*
 * Builds zip archives, and the parts of a small workbook, wholly in memory, so a test needs no
 * archive file on disk. A list of name and bytes pairs links the two functions: a caller can take
 * the workbook's parts, replace or add some, and then pack the list. Packing goes through libzip,
 * which writes into a growing memory buffer that is read back at the end.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include <stdexcept>

// A zip archive of the parts, in memory, in the order given: stored (no
// compression) by default, so that a test can find a part's bytes in the
// archive and change them; deflated with compress.
using TZipParts = QList<QPair<QString, QByteArray>>;

inline QByteArray ZipParts(const TZipParts& parts, bool compress = false)
{
    zip_error_t error;
    zip_error_init(&error);
    // The buffer starts with no data and libzip allocates what it writes. It serves as the
    // archive's file, so no path is involved.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive)
        throw std::runtime_error("no zip archive in memory");
    // An opened archive owns its source and zip_close releases it. This extra reference keeps the
    // buffer alive for reading the result afterwards.
    zip_source_keep(buffer);
    for (const auto& [name, data] : parts) {
        // The last argument 0 leaves the bytes with the caller: libzip neither copies nor frees
        // them, and reads them only in zip_close, so the parts must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        // Without the overwrite flag a name already in the archive is refused, so a list with a
        // duplicate name ends in the exception below.
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0
            || zip_set_file_compression(archive, zip_uint64_t(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0)
            throw std::runtime_error("zip part not added");
    }
    // Only here are the parts read, compressed if asked, and written to the buffer with the
    // directory.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip not written");
    QByteArray bytes;
    if (zip_source_open(buffer) == 0) {
        char piece[4096];
        // Reads until nothing is left: 10000 bytes arrive as 4096, 4096 and 1808.
        for (zip_int64_t n; (n = zip_source_read(buffer, piece, sizeof piece)) > 0;)
            bytes.append(piece, qsizetype(n));
        zip_source_close(buffer);
    }
    // Gives back the reference taken by zip_source_keep, which frees the buffer.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// The parts of the smallest workbook a spreadsheet program opens: one sheet
// "Лист1" with the rows given (the inside of sheetData) and the defined
// names given (the inside of definedNames).
inline TZipParts MinimalWorkbookParts(const QByteArray& rows = QByteArray(), const QByteArray& names = QByteArray())
{
    // A reader goes from _rels/.rels to the workbook, then through the sheet's r:id to sheet1.xml;
    // rId1 can occur twice because ids count per relationships part. The rows and names go in
    // unescaped, so they must be valid XML already. There is no shared strings or styles part, so
    // text cells have to carry their text inline.
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "</Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
             + (names.isEmpty() ? QByteArray() : "<definedNames>" + names + "</definedNames>") + "</workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" "
         "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
         "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
             + rows + "</sheetData></worksheet>"},
    };
}
