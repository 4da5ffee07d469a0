-- Summary sheets run with their own result and grouping choices and an
-- optional short filter: the sheet keeps them beside its layout.
ALTER TABLE ZpHSvod
    ADD COLUMN IF NOT EXISTS IsShortFlt smallint NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS MYType smallint NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS GrpType smallint NULL DEFAULT 0;
