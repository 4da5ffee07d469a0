-- A record of the later quarterly form has one month line per month: two
-- clerks adding the same month to one record at once cannot both succeed,
-- the second is told that the month is already there.
CREATE UNIQUE INDEX IF NOT EXISTS IncIndSvedLst4_HdrMonth ON IncIndSvedLst4 (HdrCode, iMonth);
