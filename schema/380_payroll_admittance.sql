-- What hiring writes besides the employee card: the tax card's number and
-- place, and the format and book of a characteristic value written with
-- its order. Other files may have added some of these columns first.

ALTER TABLE IncCards
    ADD COLUMN IF NOT EXISTS CardNum int NULL,
    ADD COLUMN IF NOT EXISTS Place int NULL;
-- The next card number is looked up per year.
CREATE INDEX IF NOT EXISTS IncCards_YearNum ON IncCards (iYear, CardNum);

ALTER TABLE ZpValPrz
    ADD COLUMN IF NOT EXISTS Fmt int NULL,
    ADD COLUMN IF NOT EXISTS SysNo int NULL;
CREATE INDEX IF NOT EXISTS ZpValPrz_Ord ON ZpValPrz (OrdCode);

-- Templates are looked up by kind; their lines by template and kind.
CREATE INDEX IF NOT EXISTS ZpDocsTemplateHdr_Kind ON ZpDocsTemplateHdr (Kind, Podr, Kat);

-- A template's card writes its row before the clerk names it, so that its
-- lines can refer to it; the card itself requires the name.
ALTER TABLE ZpDocsTemplateHdr ALTER COLUMN Name DROP NOT NULL;
