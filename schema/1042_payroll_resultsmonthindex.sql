-- The results of one month, found by the month. A month's return removes
-- the results of the month being left, which were written by its last
-- calculation and are not yet in the statistics: the server takes them for
-- a row or two. With only the employee's index to find them it then walked
-- that whole index for the month and, for each of the tens of thousands of
-- results it met, every one of the place's employees again (twenty seconds
-- for a place of 3 000, where the same deletion by each employee takes a
-- tenth of one). Along this index the month's results are one short walk,
-- and each meets its employee by his key, whatever the statistics say.
CREATE INDEX IF NOT EXISTS ZpRez_Month_Emp ON ZpRez (CalcMY, EmpCode);
