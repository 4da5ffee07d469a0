-- The accounting reports leave out the postings of the accounts marked to
-- stay out of reports (RptDel), reading the few marked accounts of a chart
-- once before the postings. Without an index that read went through the
-- whole chart twice a report (once per side), which cost more than reading
-- a week's postings.
CREATE INDEX IF NOT EXISTS buhplan_RptDel ON buhplan (Plan_Id) WHERE COALESCE(RptDel,0)<>0;
