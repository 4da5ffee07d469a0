-- The pension-fund individual records as their generation writes them: the
-- later form keeps its base and totals of the period and of the year, its
-- month lines keep the payments of certified workplaces, and the periods
-- and month lines of a record go with it when it is deleted.
ALTER TABLE IncIndSved4
    ADD COLUMN IF NOT EXISTS BaseSum numeric(19,4) NULL,
    ADD COLUMN IF NOT EXISTS AllSum numeric(19,4) NULL,
    ADD COLUMN IF NOT EXISTS BaseSumGod numeric(19,4) NULL,
    ADD COLUMN IF NOT EXISTS AllSumGod numeric(19,4) NULL;
ALTER TABLE IncIndSvedLst4
    ADD COLUMN IF NOT EXISTS AttSum numeric(19,4) NULL;

CREATE INDEX IF NOT EXISTS IncIndSved_YearPack ON IncIndSved (iYear, PackNum);
CREATE INDEX IF NOT EXISTS IncIndSved4_YearPack ON IncIndSved4 (iYear, PackNum);
CREATE INDEX IF NOT EXISTS IncISStag_Hdr ON IncISStag (HdrCode);
CREATE INDEX IF NOT EXISTS IncISStag4_Hdr ON IncISStag4 (HdrCode);
CREATE INDEX IF NOT EXISTS IncIndSvedLst4_Hdr ON IncIndSvedLst4 (HdrCode);

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'incisstag_hdr_fk') THEN
        ALTER TABLE IncISStag ADD CONSTRAINT IncISStag_Hdr_Fk FOREIGN KEY (HdrCode)
            REFERENCES IncIndSved (ID) ON DELETE CASCADE NOT VALID;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'incisstag4_hdr_fk') THEN
        ALTER TABLE IncISStag4 ADD CONSTRAINT IncISStag4_Hdr_Fk FOREIGN KEY (HdrCode)
            REFERENCES IncIndSved4 (ID) ON DELETE CASCADE NOT VALID;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'incindsvedlst4_hdr_fk') THEN
        ALTER TABLE IncIndSvedLst4 ADD CONSTRAINT IncIndSvedLst4_Hdr_Fk FOREIGN KEY (HdrCode)
            REFERENCES IncIndSved4 (ID) ON DELETE CASCADE NOT VALID;
    END IF;
END
$$;

-- The yearly statement's month lines keep the payments of certified
-- workplaces beside the base and the payments.
ALTER TABLE IncIndSvedLst3
    ADD COLUMN IF NOT EXISTS AttSum numeric(19,4) NULL;
CREATE INDEX IF NOT EXISTS IncIndSvedLst3_Hdr ON IncIndSvedLst3 (HdrCode);
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'incindsvedlst3_hdr_fk') THEN
        ALTER TABLE IncIndSvedLst3 ADD CONSTRAINT IncIndSvedLst3_Hdr_Fk FOREIGN KEY (HdrCode)
            REFERENCES IncIndSved3 (ID) ON DELETE CASCADE NOT VALID;
    END IF;
END
$$;
