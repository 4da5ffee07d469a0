-- The branch (RUZ) each person of the employee book belongs to: lists and
-- look-ups of a branch user keep to his branch.
ALTER TABLE Employee ADD COLUMN IF NOT EXISTS Reg integer NULL;
CREATE INDEX IF NOT EXISTS Employee_Reg ON Employee (Reg);
