-- A yearly statement has one line per month: two clerks adding the same
-- month to one statement at once cannot both succeed, the second is told
-- that the month is already there.
CREATE UNIQUE INDEX IF NOT EXISTS IncIndSvedLst3_HdrMonth ON IncIndSvedLst3 (HdrCode, iMonth);
