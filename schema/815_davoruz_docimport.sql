-- Certificates read from other employers' files keep the territory code
-- (OKTMO) of the tax agent that issued them: the file names it per
-- certificate, and the summary of a packet may need it.

ALTER TABLE IncDocs
    ADD COLUMN IF NOT EXISTS OKATO varchar(11) COLLATE ci NULL;
