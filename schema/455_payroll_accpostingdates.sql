-- The accounting reports and the balance calculator read the postings of a
-- period: the opening balances those between the stored balances' date and
-- the report's start (often none at all), the day and week sheets a few
-- days of a year. Without an index on the date each such read went through
-- every posting of the chart.
CREATE INDEX IF NOT EXISTS BuhProvByDate ON BUHPROV (Plan_Id, DateReg);
