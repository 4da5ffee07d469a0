-- What the employee card reads and writes besides ZpEmp.

-- The transfer history keeps the sex as the card does, a letter.
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM information_schema.columns
               WHERE table_name = 'zpempmove' AND column_name = 'sex' AND data_type = 'smallint') THEN
        ALTER TABLE ZpEmpMove ALTER COLUMN Sex TYPE varchar(1) COLLATE ci
            USING CASE Sex WHEN 1 THEN 'М' WHEN 2 THEN 'Ж' END;
    END IF;
END $$;
ALTER TABLE ZpEmpMove
    ADD COLUMN IF NOT EXISTS Account varchar(20) COLLATE ci NULL;

-- A tax card names the employee card it was opened for and carries the
-- card's number and dates.
ALTER TABLE IncCards
    ADD COLUMN IF NOT EXISTS EmpCode int NULL,
    ADD COLUMN IF NOT EXISTS TabNum varchar(10) COLLATE ci NULL,
    ADD COLUMN IF NOT EXISTS BegDate date NULL,
    ADD COLUMN IF NOT EXISTS EndDate date NULL;
CREATE INDEX IF NOT EXISTS IncCards_EmpCode ON IncCards (EmpCode, iYear);

GRANT SELECT, INSERT, UPDATE, DELETE ON ZpEmpAdd, IncCards, ZpEmpMove TO lw_users;
