-- The monthly list's packs are read by year and month (the pack list, the
-- file of a pack), and the next pack number of a year is its largest one
-- plus one, taken under the year's pack lock: both want the records by year.
CREATE INDEX IF NOT EXISTS IncSvedM_YearMonthPack ON IncSvedM (iYear, iMonth, PackNum);
